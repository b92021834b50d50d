#include "platform/desktop/controls.h"

#include <gtest/gtest.h>

#include <fstream>

#include "platform/core/log.h"
#include "tests/support/temp_dir.h"

namespace siren {
namespace {

TEST(Controls, FileEntriesReplaceOnlyTheirOwnBindings) {
    std::string error;
    const auto c = ParseControls(R"({"throttle": ["I", "Keypad 8"], "brake": "Left Ctrl",
                                     "pauseOnFocusLost": false})",
                                 "controls.json", &error);
    ASSERT_TRUE(c) << error;
    EXPECT_EQ(c->of(Action::Throttle), (std::vector{SDL_SCANCODE_I, SDL_SCANCODE_KP_8}));
    EXPECT_EQ(c->of(Action::Brake), std::vector{SDL_SCANCODE_LCTRL});
    EXPECT_FALSE(c->pauseOnFocusLost);
    // Untouched entries keep the defaults.
    EXPECT_TRUE(c->Binds(Action::SteerLeft, SDL_SCANCODE_A));
    EXPECT_TRUE(c->Binds(Action::Pause, SDL_SCANCODE_ESCAPE));
    EXPECT_TRUE(Controls::Defaults().pauseOnFocusLost);
}

TEST(Controls, UnusableFilesSayWhatToFix) {
    const struct {
        const char* text;
        const char* error;
    } cases[] = {
        {"{\"throttle\": [\"W\"", "c.json: not valid JSON ("},
        {"[\"W\"]", "c.json: expected an object like {\"throttle\": [\"Up\", \"W\"]}"},
        {"{\"jump\": \"Space\"}",
         "c.json: unknown entry \"jump\"; the entries are throttle, reverse, left, right, brake, "
         "handbrake, pause, press, fullscreen, screenshot, pauseOnFocusLost"},
        {"{\"left\": 65}", "c.json: \"left\" must be a key name or a list of key names"},
        {"{\"left\": [\"A\", 3]}", "c.json: \"left\" must be a key name or a list of key names"},
        {"{\"left\": [\"Nope\"]}",
         "c.json: \"left\": unknown key \"Nope\"; use key names such as \"W\", \"Up\", \"Space\", "
         "\"Return\", \"Left Shift\""},
        {"{\"pauseOnFocusLost\": \"no\"}", "c.json: \"pauseOnFocusLost\" must be true or false"},
        // Names from the file are shortened in what the player is shown.
        {"{\"left\": [\""
         "NopeNopeNopeNopeNopeNopeNopeNopeNopeNopeNopeNope\"]}",
         "c.json: \"left\": unknown key \"NopeNopeNopeNopeNopeNopeNopeNopeNopeNope... (48 "
         "characters)\"; use"},
        {"{\"left\": [\"A\"],\n \"brake\": []}",
         "c.json:2: \"brake\" has no key; give it one or leave it out for its default"},
        {"{\n\"throttle\": \"Escape\"}",
         "c.json:2: \"throttle\": Escape is kept for pause, the way out of the game"},
        {"{\"left\": \"A\",\n\n \"brake\": \"A\"}",
         "c.json:3: the key \"A\" is bound to both \"left\" and \"brake\"; give each its own"},
        {"{\"throttle\": \"S\"}",
         "c.json:1: the key \"S\" is bound to both \"throttle\" and \"reverse\""},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(ParseControls(c.text, "c.json", &error)) << c.text;
        EXPECT_EQ(error.substr(0, std::string(c.error).size()), c.error) << c.text;
    }
}

TEST(Controls, LoadingFallsBackToTheDefaults) {
    testing::TempDir dir;
    LogCapture log;
    // No file: the defaults, and nothing to report.
    EXPECT_TRUE(LoadControls(dir / "none.json").Binds(Action::Throttle, SDL_SCANCODE_W));
    EXPECT_TRUE(log.lines().empty());
    std::ofstream(dir / "bad.json") << "{\"throttle\": [\"Nope\"]}";
    const Controls c = LoadControls(dir / "bad.json");
    EXPECT_TRUE(c.Binds(Action::Throttle, SDL_SCANCODE_UP));
    EXPECT_TRUE(log.Contains((dir / "bad.json").string() +
                             ": \"throttle\": unknown key \"Nope\"; use key names such as \"W\", "
                             "\"Up\", \"Space\", \"Return\", \"Left Shift\"; using the default "
                             "controls until the file is fixed."));
}

TEST(Controls, TheFileLivesUnderTheXdgConfigFolder) {
    const char* old = std::getenv("XDG_CONFIG_HOME");
    const std::string saved = old ? old : "";
    setenv("XDG_CONFIG_HOME", "/tmp/cfg", 1);
    EXPECT_EQ(DefaultControlsPath(), std::filesystem::path("/tmp/cfg/siren-city/controls.json"));
    if (old)
        setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
    else
        unsetenv("XDG_CONFIG_HOME");
}

}  // namespace
}  // namespace siren
