// Rebinding through the real window loop under a virtual X server: keys
// pressed at the X server (xdotool), so SDL's own keyboard state sees them
// held, as a player's do, and an SDL virtual gamepad for the pad buttons.
// Each test re-runs itself under xvfb-run and skips without it or xdotool.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/desktop/desktop.h"
#include "platform/settings/key_actions.h"
#include "platform/settings/settings.h"
#include "platform/ui/ui.h"
#include "shell/settings_panel.h"
#include "tests/desktop/window_child.h"
#include "tests/support/test_home.h"
#include "tests/vehicle/drive_scene.h"

namespace siren {
namespace {

using testing::OnPath;
using testing::RunUnderXvfb;

// Unset in the process the test runner starts, set in the copy under xvfb-run. Only the copy gets
// past the macro below, which keeps a child from starting another child.
constexpr const char* kChildFlag = "SIREN_REBINDING_CHILD";

// True in the child; in the parent, runs it and says how it went.
#define RUN_UNDER_XVFB_WITH_XDOTOOL()                                                           \
    do {                                                                                        \
        if (!std::getenv(kChildFlag)) {                                                         \
            if (!OnPath("xvfb-run") || !OnPath("xdotool"))                                      \
                GTEST_SKIP() << "xvfb-run or xdotool is not installed (Debian: xvfb, xdotool)"; \
            const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();         \
            ASSERT_EQ(RunUnderXvfb(kChildFlag,                                                  \
                                   std::string(info->test_suite_name()) + "." + info->name()),  \
                      0)                                                                        \
                << "the run under xvfb-run failed; its output is above";                        \
            return;                                                                             \
        }                                                                                       \
    } while (false)

// xdotool at the X server, waited for: "keydown Escape", "keyup i".
void X(const std::string& what) {
    // Both --sync waits matter: the first until a window of that name exists, the second until it
    // has the focus. The key goes to whichever window is focused, since no window is named for it.
    const std::string command =
        "xdotool search --sync --name 'Siren City' windowfocus --sync " + what;
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

// Stands in for the game: it counts the presses that get past the settings screen. A press adds
// one however many frames the key stays down.
class GameKeys : public Component {
public:
    // The siren is counted by its H key even in the pad test, where nobody touches the keyboard: a
    // bound pad button reaches components as that key.
    int escapes = 0, sirens = 0;
    void Update() override {
        escapes += world().input().GetKeyDown(KeyCode::Escape);
        sirens += world().input().GetKeyDown(KeyCode::H);
    }
};
SIREN_COMPONENT(GameKeys) {}

// A car on open ground and the settings screen, open.
struct Yard {
    testing::Harness h;
    // The comma puts the ground in place before the car. The harness must stay declared above the
    // members that build objects in it, as members are initialised in order of declaration.
    VehicleController& car = (testing::Ground(h), testing::Car(h));
    GameKeys& keys = h.Object("Watcher").AddComponent<GameKeys>();
    SettingsPanel* panel = nullptr;
    std::filesystem::path folder;

    // Each test its own folder: ctest runs them side by side.
    explicit Yard(const std::string& test) : folder(testing::TestOutputDir("rebinding-" + test)) {
        GameObject& cam = h.Object("Camera");
        cam.transform().SetPosition({0, 30, -20});
        cam.transform().LookAt({0, 0, 20});
        cam.AddComponent<Camera>();
        GameObject& canvas = h.Object("HUD");
        canvas.AddComponent<Canvas>();
        panel = &h.Object("Settings", &canvas).AddComponent<SettingsPanel>();
        // Bindings saved by an earlier run would otherwise be loaded by this one. A test that
        // wants its own controls.json writes it after this constructor and before RunDesktop.
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
    }
    DesktopOptions Options() const {
        DesktopOptions o;
        // Game time advances by the same step however long a frame takes, so the tests can script
        // their input by frame number: ten frames are a sixth of a game second.
        o.fixedFrameTime = 1.0f / 60;
        o.vsync = false;
        o.antialiasSamples = 0;
        o.width = 640;
        o.height = 360;
        o.controlsFile = folder / "controls.json";
        o.logFile = folder / "siren-city.log";
        return o;
    }
    SettingsService& settings() { return h.world.Service<SettingsService>(); }
    // Starts the wait that the settings screen would start: the next key or button goes to this
    // action's slot. Slots 0 and 1 are its two keys, kPadSlot its pad button.
    void Wait(std::string_view action, int slot) {
        settings().rebinding = std::string(action);
        settings().rebindingSlot = slot;
    }
    // A missing file reads as an empty string, so the searches in it fail as a plain mismatch.
    std::string File() const {
        std::ifstream in(folder / "controls.json");
        return {std::istreambuf_iterator<char>(in), {}};
    }
};

// Throttle's second key changes alone and drives; Escape held over a wait
// cancels it and reaches nothing, so the screen stays open; Escape after
// that closes it.
TEST(Rebinding, TheSecondKeyChangesAloneAndEscapeOnlyCancelsTheWait) {
    // Must come before the Yard, whose constructor empties the folder that the child works in.
    RUN_UNDER_XVFB_WITH_XDOTOOL();
    Yard y("keys");
    DesktopOptions options = y.Options();
    int frame = 0;
    std::string throttle0, throttle1, sirenAfterEscape;
    // The starting values are all wrong answers, so a sample that is never taken fails its check
    // after the loop.
    bool openAfterCancel = false, openAtEnd = true;
    int escapesAfterCancel = -1;
    float throttleHeld = 0;
    options.onFrame = [&](World& w) {
        ++frame;
        if (frame == 3) {
            y.panel->Open();
            y.Wait("throttle", 1);
        }
        // Pressed and released in one command; the result is read five frames later.
        if (frame == 5) X("key i");
        if (frame == 10) {
            throttle0 = y.settings().KeyName("throttle", 0);
            throttle1 = y.settings().KeyName("throttle", 1);
            // The wait has to be set before Escape goes down, or the press would count as an
            // ordinary one and close the screen.
            y.Wait("siren", 0);
            X("keydown Escape");
        }
        // Escape stays down for ten frames, well past the press that ends the wait, so a key still
        // held afterwards would show up in the count. Sampling at frame 24 also covers its
        // release.
        if (frame == 20) X("keyup Escape");
        if (frame == 24) {
            openAfterCancel = y.panel->isOpen();
            escapesAfterCancel = y.keys.escapes;
            sirenAfterEscape = y.settings().KeyName("siren", 0);
            y.panel->Close();  // the drive, with the new key
            X("keydown i");
        }
        if (frame == 34) {
            throttleHeld = w.input().throttle;
            X("keyup i");
            y.panel->Open();
        }
        // No wait is pending now, so this Escape goes through to the screen and to GameKeys.
        if (frame == 38) X("keydown Escape");
        if (frame == 42) X("keyup Escape");
        if (frame == 46) openAtEnd = y.panel->isOpen();
    };
    // One frame past the last sample.
    options.stop = [&](World&, int&) { return frame >= 47; };
    ASSERT_EQ(RunDesktop(y.h.world, options), kDesktopOk);
    EXPECT_EQ(throttle0, "Up") << "the first key stays";
    EXPECT_EQ(throttle1, "I");
    // Matches the saved text exactly, line breaks and indents included, with the slots in order; a
    // change to the file's layout breaks it too.
    EXPECT_NE(y.File().find("\"throttle\": [\n    \"Up\",\n    \"I\"\n  ]"), std::string::npos)
        << y.File();
    EXPECT_EQ(sirenAfterEscape, "H") << "Escape keeps the old key";
    EXPECT_TRUE(openAfterCancel) << "Escape closed the settings screen as well";
    EXPECT_EQ(escapesAfterCancel, 0) << "the game saw the Escape that cancelled";
    EXPECT_FLOAT_EQ(throttleHeld, 1) << "the new key drives";
    EXPECT_FALSE(openAtEnd) << "Escape with no wait closes the screen";
    // None from the cancelled wait and one from the last press.
    EXPECT_EQ(y.keys.escapes, 1);
}

// The siren moved to X on the pad, by the settings screen's wait: X sounds
// it, and the brake that had X has none until given one.
TEST(Rebinding, ARemappedPadButtonDrivesItsNewAction) {
    RUN_UNDER_XVFB_WITH_XDOTOOL();
    Yard y("pad");
    // Names a single action, which also shows that a partial file is accepted.
    std::ofstream(y.folder / "controls.json") << R"({"pad": {"handbrake": "dpdown"}})";
    DesktopOptions options = y.Options();
    SDL_Joystick* joystick = nullptr;
    int frame = 0, sirensBefore = -1;
    bool brakeOnX = true, handbrakeOnDown = false;
    std::string padOfSiren;
    // Holds the joystick by reference because it is plugged in only at frame 3. SDL applies a
    // virtual button at its next joystick update, so each effect is read some frames later.
    auto set = [&](SDL_GameControllerButton b, bool down) {
        SDL_JoystickSetVirtualButton(joystick, b, down ? 1 : 0);
    };
    options.onFrame = [&](World& w) {
        ++frame;
        if (frame == 3) {
            SDL_VirtualJoystickDesc desc{};
            desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
            // With this type SDL maps the pad by its standard layout, so the SDL_CONTROLLER_BUTTON
            // values serve directly as button indexes.
            desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
            desc.naxes = SDL_CONTROLLER_AXIS_MAX;
            desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
            desc.name = "Remap Pad";
            const int index = SDL_JoystickAttachVirtualEx(&desc);
            joystick = index < 0 ? nullptr : SDL_JoystickOpen(index);
            ASSERT_NE(joystick, nullptr) << SDL_GetError();
        }
        if (frame == 6) set(SDL_CONTROLLER_BUTTON_DPAD_DOWN, true);
        if (frame == 8) {
            // Read while the button is still down, two frames after the press.
            handbrakeOnDown = w.input().handbrake;
            set(SDL_CONTROLLER_BUTTON_DPAD_DOWN, false);
            y.panel->Open();
            y.Wait("siren", kPadSlot);
        }
        // This press answers the wait set one frame earlier.
        if (frame == 9) set(SDL_CONTROLLER_BUTTON_X, true);
        if (frame == 11) set(SDL_CONTROLLER_BUTTON_X, false);
        if (frame == 13) {
            padOfSiren = y.settings().KeyName("siren", kPadSlot);
            y.panel->Close();
            // Counted before X goes down again, so it covers the binding press alone; the siren's
            // one sounding must come from the second press.
            sirensBefore = y.keys.sirens;
            set(SDL_CONTROLLER_BUTTON_X, true);
        }
        if (frame == 16) {
            // X is still held here, so a brake that had kept it would read true.
            brakeOnX = w.input().brake;
            set(SDL_CONTROLLER_BUTTON_X, false);
        }
        if (frame == 20) {
            // The handle is closed before its device goes. Detaching takes a device index, not the
            // instance id.
            SDL_JoystickClose(joystick);
            SDL_JoystickDetachVirtual(0);
        }
    };
    options.stop = [&](World&, int&) { return frame >= 22; };
    ASSERT_EQ(RunDesktop(y.h.world, options), kDesktopOk);
    EXPECT_TRUE(handbrakeOnDown) << "the file's button drives";
    EXPECT_EQ(padOfSiren, "x");
    EXPECT_EQ(sirensBefore, 0) << "the press that was bound did nothing else";
    EXPECT_EQ(y.keys.sirens, 1) << "X sounds the siren";
    EXPECT_FALSE(brakeOnX) << "X left the brake";
    EXPECT_NE(y.File().find("\"siren\": \"x\""), std::string::npos) << y.File();
    // An action that lost its button is saved as an explicit null.
    EXPECT_NE(y.File().find("\"brake\": null"), std::string::npos) << y.File();
}

}  // namespace
}  // namespace siren
