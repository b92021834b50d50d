/*
 * Feeds argument lists to ParseArguments and checks what comes back: options for a good command
 * line, an error text for a bad one, and a text for help or the version. The lists start after the
 * program name, so the first element is the command, or an option when no command is given. A
 * refused line leaves the options empty, which is why they are asserted, with the error printed,
 * before most tests read through them. Errors are compared whole, so a change of wording breaks a
 * test, while help texts are only searched for the parts that must or must not be there.
 */
#include "app/cli.h"

#include <gtest/gtest.h>

namespace siren::app {
namespace {

TEST(Cli, PlayWithEveryOption) {
    auto r = ParseArguments({"play", "--level", "6", "--bot", "crash", "--seed", "010", "--trace",
                             "-", "--data-dir", "/tmp/x", "--time-limit", "30.5"});
    ASSERT_TRUE(r.options) << r.error;
    EXPECT_EQ(r.options->command, Command::Play);
    EXPECT_EQ(r.options->level, 6);
    EXPECT_EQ(r.options->bot, "crash");
    EXPECT_EQ(r.options->seed, 10u);  // decimal, not octal
    // A lone dash is the option's value here, although it starts like an option.
    EXPECT_EQ(r.options->trace, "-");
    // Nothing creates this folder, so parsing has to take the path as plain text.
    EXPECT_EQ(r.options->dataDir, "/tmp/x");
    // 30.5 has an exact binary form, so comparing doubles with == holds.
    EXPECT_EQ(r.options->timeLimit, 30.5);
}

TEST(Cli, PlayInAWindowWithEventScreenshots) {
    auto r = ParseArguments({"play", "--level", "4", "--window", "--window-size", "960x540",
                             "--screenshot-on", "menu", "m.png", "--screenshot-on", "complete",
                             "c.png"});
    ASSERT_TRUE(r.options) << r.error;
    EXPECT_TRUE(r.options->window);
    EXPECT_EQ(r.options->windowWidth, 960);
    EXPECT_EQ(r.options->windowHeight, 540);
    // Each --screenshot-on takes two values, the event and the file. The vector also fixes the
    // order: the pairs stay as they were given.
    const std::vector<std::pair<std::string, std::string>> shots{{"menu", "m.png"},
                                                                 {"complete", "c.png"}};
    EXPECT_EQ(r.options->eventShots, shots);
}

TEST(Cli, TheWindowTakesRepeatedScreenshotsAndTheBot) {
    // There is no command word, so the first argument is already an option and the result is
    // Command::Window.
    auto r = ParseArguments(
        {"--bot", "win", "--screenshot-at", "2", "a.png", "--screenshot-at", "4.5", "b.png"});
    ASSERT_TRUE(r.options) << r.error;
    EXPECT_EQ(r.options->command, Command::Window);
    // Kept apart from the bot's name: it tells that --bot was on the command line.
    EXPECT_TRUE(r.options->botGiven);
    const std::vector<std::pair<double, std::string>> shots{{2, "a.png"}, {4.5, "b.png"}};
    EXPECT_EQ(r.options->screenshots, shots);
}

TEST(Cli, BadArgumentsNameTheOption) {
    struct Case {
        std::vector<std::string> args;
        std::string error;
    };
    // Each row breaks one rule. "2x" starts with a valid digit, so the whole value has to be read,
    // not just its start. A missing value gives the same message without the "not ..." part. "nan"
    // and "inf" are spellings the standard number parsers accept, and a test for "zero or less"
    // would let nan through, since comparisons with nan are false. The window rows show that
    // --window-size and --screenshot-on need --window even when their own values are good.
    const Case cases[] = {
        {{"play"}, "play needs --level N (a mission number from 1 to 8)"},
        {{"play", "--level", "9"}, "--level expects a mission number from 1 to 8, not \"9\""},
        {{"play", "--level", "2x"}, "--level expects a mission number from 1 to 8, not \"2x\""},
        {{"play", "--level"}, "--level expects a mission number from 1 to 8"},
        {{"play", "--level", "1", "--level", "2"}, "--level is given more than once"},
        {{"campaign", "--bot", "fly"},
         "--bot expects win, hit-citizen, crash, water, idle or pause, not \"fly\""},
        {{"campaign", "--seed", "-1"}, "--seed expects a whole number, not \"-1\""},
        {{"campaign", "--time-limit", "nan"},
         "--time-limit expects a positive number of seconds, not \"nan\""},
        {{"campaign", "--time-limit", "inf"},
         "--time-limit expects a positive number of seconds, not \"inf\""},
        {{"campaign", "--time-limit", "0"},
         "--time-limit expects a positive number of seconds, not \"0\""},
        {{"--screenshot-at", "nan", "a.png"}, "--screenshot-at expects SECONDS and FILE.png"},
        {{"fly"}, "unknown command \"fly\"; expected play, campaign, replay or validate"},
        {{"replay"}, "replay needs the replay FILE to play"},
        {{"replay", "run.replay", "--level", "2"},
         "--level does not apply to replay; it goes with play"},
        {{"play", "--level", "1", "--record"}, "--record expects a file name"},
        {{"campaign", "--faster"}, "unknown option \"--faster\"; see siren-city campaign --help"},
        // Options of another command are refused, not ignored.
        {{"campaign", "--level", "3"}, "--level does not apply to campaign; it goes with play"},
        {{"validate", "--seed", "3"},
         "--seed does not apply to validate; it goes with no command or play or campaign"},
        {{"--seed", "3", "play", "--level", "1"},
         "--seed goes after the command: siren-city play --seed ..."},
        {{"validate", "a", "b"}, "unexpected argument \"b\"; see siren-city validate --help"},
        {{"play", "--level", "1", "--window=no"}, "--window takes no value"},
        {{"play", "--level", "4", "--window", "--screenshot-on", "start", "s.png"},
         "--screenshot-on expects menu, settings, selection, drive, arrival, complete, fail, "
         "film or passes and FILE.png"},
        {{"play", "--level", "4", "--screenshot-on", "menu", "m.png"},
         "--screenshot-on works with play --window"},
        {{"play", "--level", "4", "--window-size", "960x540"},
         "--window-size works with play --window"},
        {{"play", "--level", "4", "--window", "--window-size", "960"},
         "--window-size expects WIDTHxHEIGHT, such as 960x540, not \"960\""},
        {{"play", "--level", "4", "--window", "--window-size", "10x10"},
         "--window-size expects WIDTHxHEIGHT, such as 960x540, not \"10x10\""},
    };
    for (const Case& c : cases) {
        auto r = ParseArguments(c.args);
        // EXPECT lets the rest of the table run after a failure. The label reads args[0], so a row
        // needs at least one argument.
        EXPECT_FALSE(r.options) << c.args[0];
        EXPECT_EQ(r.error, c.error);
    }
}

TEST(Cli, ReplayTakesItsFileAndATrace) {
    auto r = ParseArguments({"replay", "run.replay", "--trace", "t.jsonl", "--window"});
    ASSERT_TRUE(r.options) << r.error;
    EXPECT_EQ(r.options->command, Command::Replay);
    // The file is found by position, as the argument that belongs to no option.
    EXPECT_EQ(r.options->replayFile, "run.replay");
    EXPECT_EQ(r.options->trace, "t.jsonl");
    EXPECT_TRUE(r.options->window);
}

TEST(Cli, HelpIsPerCommandAndListsTheExitCodes) {
    const std::string main = ParseArguments({"--help"}).text;
    // The exit codes are searched with their surrounding spaces, so that a digit inside another
    // number or word does not count as a match.
    for (const char* part :
         {"play", "campaign", "validate", "--screenshot-at", "  3 ", "  5 ", "  10 "})
        EXPECT_NE(main.find(part), std::string::npos) << part;
    // --level belongs to play alone, so the main help leaves it out. --screenshot-at is listed
    // there because it also works without a command.
    EXPECT_EQ(main.find("--level"), std::string::npos);

    const std::string play = ParseArguments({"play", "--help"}).text;
    for (const char* part :
         {"siren-city play", "--level", "--window", "--scene", "--screenshot-at", "  3 ", "  10 "})
        EXPECT_NE(play.find(part), std::string::npos) << part;
    const std::string campaign = ParseArguments({"campaign", "--help"}).text;
    EXPECT_EQ(campaign.find("--scene"), std::string::npos);
    EXPECT_EQ(campaign.find("--screenshot-at"), std::string::npos);

    const std::string validate = ParseArguments({"validate", "-h"}).text;
    EXPECT_NE(validate.find("FOLDER"), std::string::npos);
    EXPECT_EQ(validate.find("--seed"), std::string::npos);
    // The string object comes first so that + joins text instead of moving a pointer. The closing
    // newline is part of the text.
    EXPECT_EQ(ParseArguments({"--version"}).text,
              std::string("siren-city ") + SIREN_VERSION + "\n");
}

TEST(Cli, ValidateTakesAnOptionalFolderAndNoArgumentsOpensTheWindow) {
    auto r = ParseArguments({"validate", "content"});
    ASSERT_TRUE(r.options);
    EXPECT_EQ(r.options->command, Command::Validate);
    // As with a replay's file, the folder is a bare argument without an option name.
    EXPECT_EQ(r.options->folder, "content");
    // An empty list is not an error: it gives the same command as a line that has options but no
    // command word.
    EXPECT_EQ(ParseArguments({}).options->command, Command::Window);
}

}  // namespace
}  // namespace siren::app
