/*
 * Checks that player settings survive a trip through their JSON file, that a faulty file is
 * refused whole, and that the log file rotates. Most service tests follow one path: Load reads a
 * file, the settings reach the Audio service and the listeners, and Change writes them back. A
 * refused file leaves the defaults in force, puts a message in the notice and on stderr, and
 * blocks later writes so the player's text is kept. The log tests depend on scope, because a
 * LogFile receives log lines only while it is alive.
 */
#include "platform/settings/settings.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "platform/audio/audio.h"
#include "tests/support/harness.h"
#include "tests/support/temp_dir.h"

namespace siren {
namespace {

using testing::Harness;
using ::testing::HasSubstr;
using testing::TempDir;

// A file that cannot be opened reads as an empty string, since the iterator of a failed stream
// equals the end at once.
std::string ReadAll(const std::filesystem::path& p) {
    std::ifstream in(p);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Replaces what the file held, and closes it before returning. The folder must already exist.
void Write(const std::filesystem::path& p, const std::string& text) {
    std::ofstream(p) << text;
}

TEST(Settings, AChangeIsAppliedAtOnceAndSurvivesARestart) {
    TempDir dir;
    // The test does not create the siren-city folder, so saving has to.
    const auto file = dir / "siren-city" / "settings.json";
    Settings changed;
    changed.masterVolume = 0.5f;
    changed.musicVolume = 0.2f;
    changed.controls = ControlScheme::Touch;
    changed.multisampling = 0;
    changed.resolutionScale = 1;  // chosen, not the machine's "auto"
    changed.fullscreen = true;
    changed.vsync = false;
    changed.frameCap = 144;
    changed.windowWidth = 1000;
    changed.windowHeight = 600;
    changed.windowX = -20;  // partly off the left of the screen
    changed.windowY = 40;
    {
        // This harness dies with the block, so the file is all that links it to the second one
        // below; that stands in for a restart.
        Harness h;
        auto& service = h.world.Service<SettingsService>();
        ASSERT_TRUE(service.Load(file));  // no file yet: the defaults
        EXPECT_EQ(service.settings(), Settings{});
        Settings heard;
        service.listeners.push_back([&](const Settings& s) { heard = s; });
        ASSERT_TRUE(service.Change(changed));
        EXPECT_EQ(heard, changed);
        // Audio receives products: master 0.5 times music 0.2 gives 0.1, while the effects come
        // out at the master's 0.5.
        EXPECT_FLOAT_EQ(h.world.Service<Audio>().musicVolume, 0.1f);
        EXPECT_FLOAT_EQ(h.world.Service<Audio>().effectsVolume, 0.5f);
    }
    // Looks at the text itself: the float must be written as 0.2, not with the digits its binary
    // value would add, because players read and edit this file.
    EXPECT_NE(ReadAll(file).find("\"musicVolume\": 0.2,"), std::string::npos) << ReadAll(file);
    Harness again;
    auto& service = again.world.Service<SettingsService>();
    ASSERT_TRUE(service.Load(file));
    EXPECT_EQ(service.settings(), changed);
    EXPECT_FLOAT_EQ(again.world.Service<Audio>().musicVolume, 0.1f);
    EXPECT_TRUE(service.notice.empty());
}

TEST(Settings, AnEntryLeftOutKeepsItsDefault) {
    std::string error;
    // The text also carries a // comment, which plain JSON forbids and this parser has to accept.
    const auto s = ParseSettings(R"({ "controls": "gamepad" // pads only
    })",
                                 "s.json", &error);
    ASSERT_TRUE(s) << error;
    Settings expected;
    expected.controls = ControlScheme::Gamepad;
    EXPECT_EQ(*s, expected);
}

TEST(Settings, TheResolutionIsTheMachinesUntilThePlayerPicksOne) {
    EXPECT_EQ(Settings{}.resolutionScale, 0) << "auto by default";
    std::string error;
    const auto picked = ParseSettings(R"({"resolutionScale": 0.8})", "s.json", &error);
    ASSERT_TRUE(picked) << error;
    EXPECT_FLOAT_EQ(picked->resolutionScale, 0.8f);
    // In memory 0 means automatic, but the file takes "auto" or a number from 0.5 to 1. The writer
    // therefore has to translate 0 into something the parser turns back into 0.
    const auto automatic = ParseSettings(SettingsJson(Settings{}), "s.json", &error);
    ASSERT_TRUE(automatic) << error;
    EXPECT_EQ(automatic->resolutionScale, 0);
}

TEST(Settings, AFileThatCannotBeUsedIsRefusedWholeWithItsPlace) {
    // The message is matched as a part of the full text, so a case may leave out the file name and
    // line.
    struct Case {
        const char* text;
        const char* message;
    };
    const Case cases[] = {
        {"{\n \"masterVolume\": 0.5,\n \"musicVolume\": 2\n}",
         "settings.json:3: \"musicVolume\" must be a number from 0 to 1, not 2"},
        {"{\n \"controls\": \"joystick\"\n}", "settings.json:2: \"controls\" must be"},
        {"{\n\n \"volume\": 1\n}", "settings.json:3: unknown entry \"volume\"; the entries are"},
        {"{\"multisampling\": 3}", "settings.json:1: \"multisampling\" must be 0, 2, 4 or 8"},
        {"{\"fullscreen\": \"yes\"}", "\"fullscreen\" must be true or false"},
        {"{\"resolutionScale\": 0.2}",
         "\"resolutionScale\" must be \"auto\" or a number from 0.5 to 1, not 0.2"},
        {"{\n \"shadows\": true,\n", "settings.json:3: not valid JSON"},
        {"{\n \"vsync\": 1\n}", "settings.json:2: \"vsync\" must be true or false, not 1"},
        {"{\"frameCap\": 5}",
         "\"frameCap\" must be 0 (no cap) or frames a second from 15 to 1000, not 5"},
        {"{\"frameCap\": 59.5}", "\"frameCap\" must be 0 (no cap) or frames a second"},
        {"{\"frameCap\": \"off\"}", "\"frameCap\" must be 0 (no cap) or frames a second"},
        {"{\n\"windowWidth\": 1280,\n\"windowHeight\": -5}",
         "settings.json:3: \"windowHeight\" must be a whole number from 0 to 16384, not -5"},
        {"{\"windowX\": 10.5}", "\"windowX\" must be a whole number of points, not 10.5"},
        {"[1]", "settings.json:1: expected an object"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        const auto file = dir / "settings.json";
        Write(file, c.text);
        Harness h;
        auto& service = h.world.Service<SettingsService>();
        ::testing::internal::CaptureStderr();
        EXPECT_FALSE(service.Load(file)) << c.text;
        // Taken straight after Load, so the captured text is what the load itself wrote.
        const std::string stderrText = ::testing::internal::GetCapturedStderr();
        // Whole: the good entry before the bad one does not apply either.
        EXPECT_EQ(service.settings(), Settings{}) << c.text;
        EXPECT_NE(service.notice.find(c.message), std::string::npos) << service.notice;
        EXPECT_NE(stderrText.find(c.message), std::string::npos) << stderrText;
        // A valid window size, so the refusal below comes from the faulty file and not from these
        // values.
        Settings placed;
        placed.windowWidth = 800;
        placed.windowHeight = 600;
        EXPECT_FALSE(service.Remember(placed)) << "the window's place waits for a fixed file";
        EXPECT_EQ(ReadAll(file), c.text) << "a refused file is left as the player wrote it";
    }
}

TEST(Settings, TheFilesLiveUnderTheXdgFolders) {
    setenv("XDG_CONFIG_HOME", "/tmp/cfg", 1);
    setenv("XDG_STATE_HOME", "/tmp/state", 1);
    EXPECT_EQ(DefaultSettingsPath(), "/tmp/cfg/siren-city/settings.json");
    EXPECT_EQ(DefaultLogPath(), "/tmp/state/siren-city/siren-city.log");
    // The XDG variables have to go before the second half, which checks the fallback to folders
    // under HOME.
    unsetenv("XDG_CONFIG_HOME");
    unsetenv("XDG_STATE_HOME");
    setenv("HOME", "/home/p", 1);
    EXPECT_EQ(DefaultSettingsPath(), "/home/p/.config/siren-city/settings.json");
    EXPECT_EQ(DefaultLogPath(), "/home/p/.local/state/siren-city/siren-city.log");
}

TEST(Settings, TheLogFileKeepsEveryLineWithItsTime) {
    TempDir dir;
    const auto file = dir / "state" / "siren-city.log";
    {
        // The block bounds the log's life: the warning falls inside it, and the line logged after
        // it must not reach the file.
        LogFile log(file);
        ASSERT_TRUE(log.open());
        Log::Warning("Audio: no sound device");
    }
    Log::Info("after it closed");
    // The pattern must match the whole content, so a second line would fail the test. The time is
    // in UTC with milliseconds.
    EXPECT_THAT(
        ReadAll(file),
        ::testing::MatchesRegex(
            "20[0-9][0-9]-[01][0-9]-[0-3][0-9]T[0-2][0-9]:[0-5][0-9]:[0-6][0-9]\\.[0-9]{3}Z "
            "warning: Audio: no sound device\n"));
}

// Each run starts a file; the last three runs stay beside it, and a run
// that writes too much rotates as well.
TEST(Settings, TheLogKeepsTheLastRunsAndRotatesWhenLarge) {
    TempDir dir;
    const auto file = dir / "siren-city.log";
    // Path of the nth older log: 1 is the most recent of them, 3 the oldest one kept.
    auto kept = [&](int n) {
        return std::filesystem::path(file.string() + "." + std::to_string(n));
    };
    // Opening a log shifts the older ones up by one. After five runs the file holds run 5, .1 to
    // .3 hold runs 4 to 2, and run 1 is gone.
    for (int run = 1; run <= 5; ++run) {
        LogFile log(file);
        Log::Info("run " + std::to_string(run));
    }
    EXPECT_THAT(ReadAll(file), HasSubstr("run 5\n"));
    EXPECT_THAT(ReadAll(kept(1)), HasSubstr("run 4\n"));
    EXPECT_THAT(ReadAll(kept(3)), HasSubstr("run 2\n"));
    EXPECT_FALSE(std::filesystem::exists(kept(4)));

    {
        // Twenty lines of at least 58 bytes, time included, make over 1100 bytes against a limit
        // of 200, so this one log rotates several times.
        LogFile log(file, 200);
        for (int line = 0; line < 20; ++line) Log::Info("a line of about forty characters");
    }
    // The bound is above 200 to leave room for the line that crosses the limit.
    EXPECT_LE(std::filesystem::file_size(file), 300u);
    EXPECT_LE(std::filesystem::file_size(kept(1)), 300u);
    EXPECT_THAT(ReadAll(kept(3)), HasSubstr("forty")) << "the earlier runs went";
}

}  // namespace
}  // namespace siren
