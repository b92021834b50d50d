#include "app/cli.h"

#include <gtest/gtest.h>

namespace siren::app {
namespace {

TEST(Cli, PlayWithEveryOption) {
    auto r = ParseArguments({"play", "--level", "6", "--bot", "crash", "--seed", "42", "--trace",
                             "-", "--data-dir", "/tmp/x"});
    ASSERT_TRUE(r.options) << r.error;
    EXPECT_EQ(r.options->command, Command::Play);
    EXPECT_EQ(r.options->level, 6);
    EXPECT_EQ(r.options->bot, "crash");
    EXPECT_EQ(r.options->seed, 42u);
    EXPECT_EQ(r.options->trace, "-");
    EXPECT_EQ(r.options->dataDir, "/tmp/x");
}

TEST(Cli, PlayInAWindowWithEventScreenshots) {
    auto r = ParseArguments({"play", "--level", "4", "--window", "--window-size", "960x540",
                             "--screenshot-on", "menu", "m.png", "--screenshot-on", "complete",
                             "c.png"});
    ASSERT_TRUE(r.options) << r.error;
    EXPECT_TRUE(r.options->window);
    EXPECT_EQ(r.options->windowWidth, 960);
    EXPECT_EQ(r.options->windowHeight, 540);
    const std::vector<std::pair<std::string, std::string>> shots{{"menu", "m.png"},
                                                                 {"complete", "c.png"}};
    EXPECT_EQ(r.options->eventShots, shots);
}

TEST(Cli, BadArgumentsNameTheFlag) {
    struct Case {
        std::vector<std::string> args;
        std::string error;
    };
    const Case cases[] = {
        {{"play"}, "play needs --level N (a mission number from 1 to 8)"},
        {{"play", "--level", "9"}, "--level expects a mission number from 1 to 8, not \"9\""},
        {{"play", "--level", "2x"}, "--level expects a mission number from 1 to 8, not \"2x\""},
        {{"play", "--level"}, "--level expects a mission number from 1 to 8"},
        {{"campaign", "--bot", "fly"},
         "--bot expects win, hit-citizen, crash, water, idle or pause, not \"fly\""},
        {{"campaign", "--seed", "-1"}, "--seed expects a whole number, not \"-1\""},
        {{"fly"}, "unknown command \"fly\"; expected play, campaign, replay or validate"},
        {{"replay"}, "replay needs the replay FILE to play"},
        {{"replay", "run.replay", "--level", "2"},
         "replay takes only --trace and --window: the rest comes from the file"},
        {{"play", "--level", "1", "--record"}, "--record expects a file name"},
        {{"campaign", "--fast"}, "unknown option \"--fast\"; see siren-city --help"},
        {{"play", "--level", "4", "--window", "--screenshot-on", "start", "s.png"},
         "--screenshot-on expects menu, drive or complete and FILE.png"},
        {{"play", "--level", "4", "--screenshot-on", "menu", "m.png"},
         "--screenshot-on works with play --window"},
        {{"play", "--level", "4", "--window-size", "960"},
         "--window-size expects WIDTHxHEIGHT, such as 960x540"},
        {{"play", "--level", "4", "--window-size", "10x10"},
         "--window-size expects WIDTHxHEIGHT, such as 960x540"},
    };
    for (const Case& c : cases) {
        auto r = ParseArguments(c.args);
        EXPECT_FALSE(r.options) << c.args[0];
        EXPECT_EQ(r.error, c.error);
    }
}

TEST(Cli, ReplayTakesItsFileAndATrace) {
    auto r = ParseArguments({"replay", "run.replay", "--trace", "t.jsonl", "--window"});
    ASSERT_TRUE(r.options) << r.error;
    EXPECT_EQ(r.options->command, Command::Replay);
    EXPECT_EQ(r.options->replayFile, "run.replay");
    EXPECT_EQ(r.options->trace, "t.jsonl");
    EXPECT_TRUE(r.options->window);
}

TEST(Cli, ValidateTakesAnOptionalFolderAndNoArgumentsOpensTheWindow) {
    auto r = ParseArguments({"validate", "content"});
    ASSERT_TRUE(r.options);
    EXPECT_EQ(r.options->command, Command::Validate);
    EXPECT_EQ(r.options->folder, "content");
    EXPECT_EQ(ParseArguments({}).options->command, Command::Window);
}

}  // namespace
}  // namespace siren::app
