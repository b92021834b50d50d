/*
 * Checks the key and pad bindings from file to use. ParseControls lays the entries of a JSON file
 * over the defaults and refuses the whole file with a message if one is unusable; Rebind and
 * RebindPad change single bindings, ControlsJson writes them out again, and LoadControls puts the
 * defaults in place of a bad file. The same rules hold by both ways in: a key or button belongs to
 * one action, each action keeps at least one key, and Escape stays with pause. The stick's dead
 * zone and steering factor are tested here too.
 */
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
    // The listed keys replace the action's defaults and are not added to them: Up and W no longer
    // drive. A single name, as for the brake, counts as a list of one.
    EXPECT_EQ(c->of(Action::Throttle), (std::vector{SDL_SCANCODE_I, SDL_SCANCODE_KP_8}));
    EXPECT_EQ(c->of(Action::Brake), std::vector{SDL_SCANCODE_LCTRL});
    EXPECT_FALSE(c->pauseOnFocusLost);
    // Untouched entries keep the defaults.
    EXPECT_TRUE(c->Binds(Action::SteerLeft, SDL_SCANCODE_A));
    EXPECT_TRUE(c->Binds(Action::Pause, SDL_SCANCODE_ESCAPE));
    EXPECT_TRUE(Controls::Defaults().pauseOnFocusLost);
}

TEST(Controls, UnusableFilesSayWhatToFix) {
    // Clashes are looked for after the file is laid over the defaults. So {"throttle": "S"} fails
    // although it names one action only, because reverse still has its default S. The pad row with
    // x fails likewise against the brake's default. Where a message has a line number, it is that
    // of the entry at fault; for two entries in the file, as with the key A, it is the later one.
    const struct {
        const char* text;
        const char* error;
    } cases[] = {
        {"{\"throttle\": [\"W\"", "c.json: not valid JSON ("},
        {"[\"W\"]", "c.json: expected an object like {\"throttle\": [\"Up\", \"W\"]}"},
        {"{\"jump\": \"Space\"}",
         "c.json: unknown entry \"jump\"; the entries are throttle, reverse, left, right, brake, "
         "handbrake, siren, lookBack, reset, pause, replay, press, fullscreen, screenshot, "
         "pauseOnFocusLost, pad, padDeadZone, padSteering"},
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
        {"{\"siren\": \"Space\"}",
         "c.json:1: the key \"Space\" is bound to both \"brake\" and \"siren\""},
        {"{\"brake\": [\"Space\",\n \"B\", \"N\"]}",
         "c.json:1: \"brake\" has 3 keys; an action takes two at most"},
        {"{\"left\": \"A\",\n\"pad\": [\"x\"]}",
         "c.json:2: \"pad\" must be an object like {\"siren\": \"leftshoulder\"}"},
        {"{\"pad\": {\"jump\": \"x\"}}",
         "c.json:1: \"pad\": unknown action \"jump\"; the actions are throttle, reverse"},
        {"{\"pad\": {\"siren\": \"z\"}}",
         "c.json:1: \"pad\": \"siren\": unknown button \"z\"; use names such as \"x\""},
        {"{\"pad\": {\"press\": \"y\"}}",
         "c.json:1: \"pad\": \"press\" takes keys only; leave it out"},
        {"{\"pad\": {\"siren\": 3}}", "c.json:1: \"pad\": \"siren\" must be a button name or null"},
        {"{\"pad\": {\"siren\": \"start\"}}",
         "c.json:1: \"pad\": \"siren\": a, b and start are kept for pressing and backing out"},
        {"{\"pad\": {\"siren\": \"x\"}}",
         "c.json:1: \"pad\": the button \"x\" is bound to both \"brake\" and \"siren\""},
        {"{\n\"padDeadZone\": 0.9}", "c.json:2: \"padDeadZone\" must be a number from 0 to 0.5"},
        {"{\"padSteering\": \"fast\"}", "c.json:1: \"padSteering\" must be a number from 0.5 to 2"},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(ParseControls(c.text, "c.json", &error)) << c.text;
        // Only the start of the message is compared, up to the length of the expected text. That
        // lets a row stop early, for instance where the JSON parser's own words would follow. A
        // message shorter than expected still fails.
        EXPECT_EQ(error.substr(0, std::string(c.error).size()), c.error) << c.text;
    }
}

// Two keys per action: each slot changes alone, and a key taken from
// another action leaves it there no more.
TEST(Controls, EachOfAnActionsTwoKeysRebindsAlone) {
    Controls c = Controls::Defaults();
    std::string why;
    // Slots count from 0, so slot 1 is the second key: Up and W become Up and I.
    ASSERT_TRUE(Rebind(c, Action::Throttle, 1, SDL_SCANCODE_I, &why)) << why;
    EXPECT_EQ(c.of(Action::Throttle), (std::vector{SDL_SCANCODE_UP, SDL_SCANCODE_I}));
    ASSERT_TRUE(Rebind(c, Action::Throttle, 0, SDL_SCANCODE_KP_8, &why)) << why;
    EXPECT_EQ(c.of(Action::Throttle), (std::vector{SDL_SCANCODE_KP_8, SDL_SCANCODE_I}));
    // A second key for the siren, taken from steering (which keeps Left).
    ASSERT_TRUE(Rebind(c, Action::Siren, 1, SDL_SCANCODE_A, &why)) << why;
    EXPECT_EQ(c.of(Action::Siren), (std::vector{SDL_SCANCODE_H, SDL_SCANCODE_A}));
    // Steering left had Left and A. It can give up A because a key remains.
    EXPECT_EQ(c.of(Action::SteerLeft), std::vector{SDL_SCANCODE_LEFT});
    // Refused, and nothing changed: another action's only key, and Escape.
    const Controls before = c;
    // Space is the brake's only key, and taking it would leave the brake with none, a state that
    // ParseControls refuses in a file as well.
    EXPECT_FALSE(Rebind(c, Action::Replay, 0, SDL_SCANCODE_SPACE, &why));
    EXPECT_EQ(why, "Space is the only key for Brake; give Brake another key first");
    EXPECT_FALSE(Rebind(c, Action::Siren, 0, SDL_SCANCODE_ESCAPE, &why));
    EXPECT_EQ(why, "Escape is kept for pause, the way out of the game");
    // A refused change must leave all the bindings as they were, not only those of the action
    // asked about.
    EXPECT_EQ(c.keys, before.keys);
    // What the settings screen shows, slot by slot.
    EXPECT_EQ(SlotLabel(c, Action::Siren, 1), "A");
    // The brake has one key, so its second slot is shown as empty text.
    EXPECT_EQ(SlotLabel(c, Action::Brake, 1), "");
    // kPadSlot asks for the pad button in place of a key, under the name used for it in the file.
    EXPECT_EQ(SlotLabel(c, Action::Siren, kPadSlot), "leftshoulder");
}

TEST(Controls, APadButtonMovesBetweenActionsButNotOntoTheMenuButtons) {
    Controls c = Controls::Defaults();
    std::string why;
    ASSERT_TRUE(RebindPad(c, Action::Throttle, SDL_CONTROLLER_BUTTON_X, &why)) << why;
    EXPECT_TRUE(c.PadBinds(Action::Throttle, SDL_CONTROLLER_BUTTON_X));
    // Unlike a key, a button may be taken from an action that has no other, which is then left
    // without one.
    EXPECT_EQ(c.pad[size_t(Action::Brake)], SDL_CONTROLLER_BUTTON_INVALID) << "x left the brake";
    for (const auto b :
         {SDL_CONTROLLER_BUTTON_A, SDL_CONTROLLER_BUTTON_B, SDL_CONTROLLER_BUTTON_START}) {
        // These buttons press and back out in menus. A refusal leaves the siren on its former
        // button.
        EXPECT_FALSE(RebindPad(c, Action::Siren, b, &why));
        EXPECT_TRUE(c.PadBinds(Action::Siren, SDL_CONTROLLER_BUTTON_LEFTSHOULDER));
    }
}

// What the game writes reads back as it was, and a file from before the pad
// and the second slots (keys and a flag only) still loads.
TEST(Controls, SavedBindingsReadBackAndOldFilesStillLoad) {
    Controls c = Controls::Defaults();
    std::string why;
    ASSERT_TRUE(Rebind(c, Action::Replay, 1, SDL_SCANCODE_K, &why));
    ASSERT_TRUE(RebindPad(c, Action::Brake, SDL_CONTROLLER_BUTTON_DPAD_DOWN, &why));
    // Set directly, to leave an action with no button. An entry missing from the file gets its
    // default back, so the writer has to state the empty binding for it to survive.
    c.pad[size_t(Action::ResetCar)] = SDL_CONTROLLER_BUTTON_INVALID;
    c.padDeadZone = 0.3f;
    c.padSteering = 1.5f;
    c.pauseOnFocusLost = false;
    std::string error;
    const auto back = ParseControls(ControlsJson(c), "controls.json", &error);
    ASSERT_TRUE(back) << error;
    EXPECT_EQ(back->keys, c.keys);
    EXPECT_EQ(back->pad, c.pad) << "a cleared button stays cleared";
    // The numbers pass through text on the way, so they are compared with a small tolerance.
    EXPECT_FLOAT_EQ(back->padDeadZone, 0.3f);
    EXPECT_FLOAT_EQ(back->padSteering, 1.5f);
    EXPECT_FALSE(back->pauseOnFocusLost);
    const auto old = ParseControls(R"({"throttle": ["I"], "brake": ["Left Ctrl"],
        "pause": ["Escape"], "press": ["Return", "Keypad Enter"], "pauseOnFocusLost": true})",
                                   "controls.json", &error);
    ASSERT_TRUE(old) << error;
    // The old file has no entry for the siren and none for the pad, so both come from the
    // defaults.
    EXPECT_EQ(old->of(Action::Siren), std::vector{SDL_SCANCODE_H});
    EXPECT_EQ(old->pad, Controls::Defaults().pad);
    // Every default named in the action table is a key or button SDL knows.
    const Controls defaults = Controls::Defaults();
    // The keys and pad arrays share their index with kKeyActions, so one index reaches an action's
    // name, keys and button.
    for (size_t a = 0; a < kKeyActions.size(); ++a) {
        EXPECT_FALSE(defaults.keys[a].empty()) << kKeyActions[a].name;
        for (const SDL_Scancode k : defaults.keys[a])
            EXPECT_NE(k, SDL_SCANCODE_UNKNOWN) << kKeyActions[a].name;
        // A button must be set exactly where the table names one. A misspelt name would give the
        // invalid button beside a name that is not empty, and fail here.
        EXPECT_EQ(defaults.pad[a] != SDL_CONTROLLER_BUTTON_INVALID, !kKeyActions[a].pad.empty())
            << kKeyActions[a].name;
    }
}

TEST(Controls, TheStickSteersNothingInItsDeadZoneAndFullLockAtMost) {
    // The travel left beyond the dead zone is stretched back to the full range, then multiplied by
    // the steering factor and held within -1 to 1. With dead zone 0.2 and travel 0.6 that is 0.4 /
    // 0.8 = 0.5; a factor of 2 makes it 1, and a factor of 0.5 with travel -0.6 gives -0.25.
    // Travel right at the edge of the dead zone gives 0, and so does NAN, which must not reach the
    // steering.
    const struct {
        float deadZone, steering, travel, steer;
    } cases[] = {{0.15f, 1, 0.1f, 0},         {0.15f, 1, -0.15f, 0}, {0.15f, 1, 1, 1},
                 {0.15f, 1, -1, -1},          {0.2f, 1, 0.6f, 0.5f}, {0.2f, 2, 0.6f, 1},
                 {0.2f, 0.5f, -0.6f, -0.25f}, {0, 1, 0.3f, 0.3f},    {0.15f, 1, NAN, 0}};
    for (const auto& c : cases) {
        Controls controls;
        controls.padDeadZone = c.deadZone;
        controls.padSteering = c.steering;
        EXPECT_NEAR(controls.StickSteer(c.travel), c.steer, 1e-5f)
            << c.deadZone << " " << c.steering << " " << c.travel;
    }
}

TEST(Controls, LoadingFallsBackToTheDefaults) {
    testing::TempDir dir;
    LogCapture log;
    // No file: the defaults, and nothing to report.
    EXPECT_TRUE(LoadControls(dir / "none.json").Binds(Action::Throttle, SDL_SCANCODE_W));
    EXPECT_TRUE(log.lines().empty());
    std::ofstream(dir / "bad.json") << "{\"throttle\": [\"Nope\"]}";
    // One bad entry costs the whole file: all controls are the defaults. The log gets the parser's
    // message with a note on what is used instead.
    const Controls c = LoadControls(dir / "bad.json");
    EXPECT_TRUE(c.Binds(Action::Throttle, SDL_SCANCODE_UP));
    EXPECT_TRUE(log.Contains((dir / "bad.json").string() +
                             ": \"throttle\": unknown key \"Nope\"; use key names such as \"W\", "
                             "\"Up\", \"Space\", \"Return\", \"Left Shift\"; using the default "
                             "controls until the file is fixed."));
}

TEST(Controls, TheFileLivesUnderTheXdgConfigFolder) {
    const char* old = std::getenv("XDG_CONFIG_HOME");
    // Copied because setenv may overwrite or free the text getenv pointed to. After this, old only
    // tells whether the variable was set, so that an unset one is unset again and not left empty.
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
