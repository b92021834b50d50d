// Touch and gamepad input end to end, under a virtual X server: finger
// events and an SDL virtual gamepad pushed through the real window loop
// drive a car on flat ground. Each test re-runs itself under xvfb-run and
// skips when xvfb-run is not installed.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/desktop/desktop.h"
#include "platform/desktop/touch_controls.h"
#include "platform/render/render.h"
#include "platform/ui/ui.h"
#include "tests/support/test_home.h"
#include "tests/vehicle/drive_scene.h"

// Declared at global scope so that it names the C library's variable; inside the namespace it
// would be a different one. It hands the child this process's environment, with the changes made
// by setenv below.
extern char** environ;

namespace siren {
namespace {

using testing::Car;
using testing::Ground;
using testing::Harness;

// Its presence marks the process that already runs under the virtual X server.
constexpr const char* kChildFlag = "SIREN_TOUCH_TEST_CHILD";

// True in the child; in the parent, runs the child and reports its status.
bool InChild(int& status) {
    if (std::getenv(kChildFlag)) return true;
    // Stands until a child has been waited for. It can't be mistaken for an exit status, which is
    // 0 to 255, or for the -1 of a child that did not exit normally.
    status = -2;
    if (access("/usr/bin/xvfb-run", X_OK) != 0) return false;
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    setenv(kChildFlag, "1", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    // Added after the options already set, so those are kept: "abort_on_error=1" becomes
    // "abort_on_error=1:detect_leaks=0". Leak checking is off in the child only for the sake of
    // its exit status.
    const char* asan = std::getenv("ASAN_OPTIONS");
    setenv("ASAN_OPTIONS", (std::string(asan ? asan : "") + ":detect_leaks=0").c_str(), 1);
    // The -a switch picks a free display number, so tests running side by side don't collide. The
    // program's path is resolved here because /proc/self in the child would mean xvfb-run. The
    // filter limits the child to this one test.
    std::vector<std::string> args{
        "xvfb-run",
        "-a",
        "-s",
        "-screen 0 1280x720x24",
        std::filesystem::read_symlink("/proc/self/exe").string(),
        std::string("--gtest_filter=") + info->test_suite_name() + "." + info->name()};
    // These pointers lead into the strings of args, which must stay unchanged until the spawn. The
    // list has to end with a null.
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, "xvfb-run", nullptr, nullptr, argv.data(), environ) != 0) return false;
    int raw = 0;
    waitpid(pid, &raw, 0);
    // Cleared once the child is done, or the next test in this process would take itself for a
    // child and open its window without the virtual server.
    unsetenv(kChildFlag);
    // xvfb-run passes on the exit status of the test program, so 0 means that the test passed
    // there.
    status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return false;
}

// A macro and not a function, because the skip, the failed assertion and the return all have to
// leave the test body itself.
#define RUN_UNDER_XVFB()                                                                  \
    do {                                                                                  \
        int status = 0;                                                                   \
        if (!InChild(status)) {                                                           \
            if (status == -2) GTEST_SKIP() << "xvfb-run is not installed (xvfb, xauth)";  \
            ASSERT_EQ(status, 0) << "the run under xvfb-run failed; its output is above"; \
            return;                                                                       \
        }                                                                                 \
    } while (false)

// Counts Escape presses as the game's components see them. The pad's Start and B both arrive this
// way.
class Escapes : public Component {
public:
    int downs = 0;
    void Update() override { downs += world().input().GetKeyDown(KeyCode::Escape); }
};
SIREN_COMPONENT(Escapes) {}

// A car on open ground, a camera, and one UI button to tap.
struct Yard {
    Harness h;
    // The ground comes first, then the car on it; both need the harness declared above.
    VehicleController& car = (Ground(h), Car(h));
    Escapes& escapes = h.Object("Watcher").AddComponent<Escapes>();
    int taps = 0;
    std::filesystem::path folder = testing::TestOutputDir("touch-pad-test");

    Yard() {
        GameObject& cam = h.Object("Camera");
        cam.transform().SetPosition({0, 30, -20});
        cam.transform().LookAt({0, 0, 20});
        cam.AddComponent<Camera>();
        GameObject& canvas = h.Object("HUD");
        canvas.AddComponent<Canvas>();
        GameObject& b = h.Object("Tap Me", &canvas);
        auto& r = b.AddComponent<RectTransform>();
        // Measured from the canvas centre, with y upwards: on a 1280 x 720 canvas the button's
        // middle is at (640, 610), where the touch test taps.
        r.anchoredPosition = {0, 250};
        r.sizeDelta = {200, 80};
        b.AddComponent<Image>();
        // The listener keeps a pointer to this Yard, so a Yard must stay where it was built.
        b.AddComponent<Button>().AddListener([this] { ++taps; });
        std::filesystem::create_directories(folder);
    }
    DesktopOptions Options() const {
        DesktopOptions o;
        // A fixed step ties frame numbers to game time: 60 frames are one second, however slowly
        // the window draws.
        o.fixedFrameTime = 1.0f / 60;
        o.vsync = false;
        o.antialiasSamples = 0;
        o.controlsFile = folder / "controls.json";
        o.logFile = folder / "siren-city.log";
        return o;
    }
};

// SDL gives finger positions as fractions of the window with y downwards, while the canvas has y
// upwards, hence the flip. On a 1280 x 720 canvas (640, 610) becomes about (0.5, 0.153). The id
// ties a finger's release to its press.
void PushFinger(Uint32 type, SDL_FingerID id, Vec2 canvasPoint) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.touchId = 1;
    e.tfinger.fingerId = id;
    e.tfinger.x = canvasPoint.x / kUiReferenceWidth;
    e.tfinger.y = 1 - canvasPoint.y / kUiReferenceHeight;
    e.tfinger.pressure = 1;
    SDL_PushEvent(&e);
}

// Asks the layout for the position, so the tests follow a button that moves.
Vec2 Centre(TouchButton b) {
    // A copy: the layout is a temporary.
    const auto r = LayoutTouchControls({kUiReferenceWidth, kUiReferenceHeight}).rects[size_t(b)];
    return {r.x + r.width / 2, r.y + r.height / 2};
}

// A virtual gamepad with every standard axis and button.
SDL_VirtualJoystickDesc PadDesc(const char* name) {
    // Zeroed first, which leaves the optional callbacks null; the rumble test fills in the one it
    // needs.
    SDL_VirtualJoystickDesc desc{};
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    desc.name = name;
    return desc;
}

// Plugs it in and opens it; null (with SDL's error set) when either fails.
SDL_Joystick* Plug(const SDL_VirtualJoystickDesc& desc) {
    // A device index, negative on failure; opening it gives the handle that the virtual axes and
    // buttons are set through.
    const int index = SDL_JoystickAttachVirtualEx(&desc);
    return index < 0 ? nullptr : SDL_JoystickOpen(index);
}

TEST(TouchControls, TwoFingersSteerAndAccelerateTheCarToACheckpoint) {
    RUN_UNDER_XVFB();
    Yard yard;
    // Ahead and to the right: reached only by steering while under power.
    const Vec3 checkpoint{12, 0, 28};
    bool reached = false;
    float throttleHeld = 0, steerHeld = 0;
    DesktopOptions options = yard.Options();
    int frame = 0;
    options.onFrame = [&](World& w) {
        ++frame;
        // Press and release are queued in the same frame and must still count as one tap.
        if (frame == 3) {  // a tap on the UI, before the drive buttons show
            PushFinger(SDL_FINGERDOWN, 9, {640, 360 + 250});
            PushFinger(SDL_FINGERUP, 9, {640, 360 + 250});
        }
        if (frame == 5) {
            // Two ids, so neither finger replaces the other. The throttle finger is never lifted;
            // the steering one goes up at frame 70 and the car runs on straight.
            PushFinger(SDL_FINGERDOWN, 1, Centre(TouchButton::Throttle));
            PushFinger(SDL_FINGERDOWN, 2, Centre(TouchButton::SteerRight));
        }
        if (frame == 30) {
            throttleHeld = w.input().throttle;
            steerHeld = w.input().steer;
        }
        if (frame == 70) PushFinger(SDL_FINGERUP, 2, Centre(TouchButton::SteerRight));
        const Vec3 at = yard.car.transform().position();
        // Height is ignored, and once reached it stays reached. A car at (8, 24) is about 5.7 from
        // the checkpoint, which is near enough.
        reached = reached || glm::length(Vec3{at.x, 0, at.z} - checkpoint) < 6;
    };
    // Gives up after 480 frames, or eight game seconds.
    options.stop = [&](World&, int&) { return reached || frame > 60 * 8; };
    // At 0.8 s, about frame 48, both fingers are still down.
    options.screenshots = {{0.8, yard.folder / "touch.png"}};
    ASSERT_EQ(RunDesktop(yard.h.world, options), kDesktopOk);
    EXPECT_EQ(yard.taps, 1) << "a tap presses a button";
    EXPECT_FLOAT_EQ(throttleHeld, 1) << "both fingers count at once";
    EXPECT_FLOAT_EQ(steerHeld, 1);
    EXPECT_TRUE(reached) << "the car ended at " << yard.car.transform().position().x << ", "
                         << yard.car.transform().position().z;
}

TEST(Gamepad, AVirtualPadPlugsInDrivesPausesBacksOutAndUnplugs) {
    RUN_UNDER_XVFB();
    Yard yard;
    DesktopOptions options = yard.Options();
    SDL_Joystick* joystick = nullptr;
    int frame = 0, escapesAfterStart = -1;
    // The -1 here and in escapesAfterStart can't pass for a real reading, so a sample that was
    // never taken fails.
    float throttle = 0, steer = 0, throttleAfterUnplug = -1;
    options.onFrame = [&](World& w) {
        ++frame;
        if (frame == 3) {
            SDL_VirtualJoystickDesc desc = PadDesc("Test Pad");
            joystick = Plug(desc);
            ASSERT_NE(joystick, nullptr) << SDL_GetError();
        }
        if (frame == 6) {
            // Trigger fully pulled and stick fully left. Neither is let go before the pad is
            // unplugged.
            SDL_JoystickSetVirtualAxis(joystick, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32767);
            SDL_JoystickSetVirtualAxis(joystick, SDL_CONTROLLER_AXIS_LEFTX, -32767);
        }
        if (frame == 40) {
            throttle = w.input().throttle;
            steer = w.input().steer;
            SDL_JoystickSetVirtualButton(joystick, SDL_CONTROLLER_BUTTON_START, 1);
        }
        if (frame == 42) SDL_JoystickSetVirtualButton(joystick, SDL_CONTROLLER_BUTTON_START, 0);
        if (frame == 44) {
            // Read before B goes down, so that Start and B are told apart: one Escape by now, two
            // at the end.
            escapesAfterStart = yard.escapes.downs;
            SDL_JoystickSetVirtualButton(joystick, SDL_CONTROLLER_BUTTON_B, 1);
        }
        if (frame == 46) SDL_JoystickSetVirtualButton(joystick, SDL_CONTROLLER_BUTTON_B, 0);
        if (frame == 50) {
            // The trigger is still pulled as the pad goes, so the zero throttle read at frame 55
            // has to come from the loop dropping the pad's input.
            SDL_JoystickClose(joystick);
            SDL_JoystickDetachVirtual(0);
        }
        if (frame == 55) throttleAfterUnplug = w.input().throttle;
    };
    options.stop = [&](World&, int&) { return frame >= 56; };
    ASSERT_EQ(RunDesktop(yard.h.world, options), kDesktopOk);
    EXPECT_TRUE(yard.h.log.Contains("Desktop: gamepad connected: Test Pad"));
    EXPECT_TRUE(yard.h.log.Contains("Desktop: gamepad disconnected"));
    EXPECT_FLOAT_EQ(throttle, 1);
    EXPECT_FLOAT_EQ(steer, -1);
    EXPECT_GT(yard.car.speedKmh(), 5) << "the pad drove the car";
    EXPECT_EQ(escapesAfterStart, 1) << "Start pauses";
    EXPECT_EQ(yard.escapes.downs, 2) << "B backs out";
    EXPECT_FLOAT_EQ(throttleAfterUnplug, 0) << "an unplugged pad lets go";
}

TEST(Tilt, HalfAGSidewaysIsFullLockAndARestingHandSteersNothing) {
    constexpr float g = SDL_STANDARD_GRAVITY;
    // Half of g is full lock and the scale is linear up to it: 0.25 g gives 0.25 / 0.5 = 0.5.
    // Beyond it the result is clamped, 0.04 g is too small to steer, and readings that are not
    // finite give 0.
    const struct {
        float accel, steer;
    } cases[] = {{0, 0},        {0.04f * g, 0},  {-0.04f * g, 0}, {0.25f * g, 0.5f},
                 {0.5f * g, 1}, {-0.5f * g, -1}, {2 * g, 1},      {-2 * g, -1},
                 {NAN, 0},      {INFINITY, 0},   {-INFINITY, 0}};
    for (const auto& c : cases) EXPECT_NEAR(SteerFromTilt(c.accel), c.steer, 1e-5f) << c.accel;
}

// A crash of the driven car shakes the pad; driving alone does not.
TEST(Gamepad, ACrashRumblesThePad) {
    RUN_UNDER_XVFB();
    Yard yard;
    // Stands straight ahead of the car, so the throttle alone brings it there.
    testing::Box(yard.h, "Wall", {0, 1.5f, 14}, {20, 3, 1}).SetTag("EnvObjs");
    DesktopOptions options = yard.Options();
    // SDL's callback writes here through a raw pointer, so this has to outlive the open joystick.
    struct Shakes {
        int calls = 0;
        Uint16 strongest = 0;
    } shakes;
    SDL_Joystick* joystick = nullptr;
    int frame = 0, shakesBeforeCrash = -1;
    options.onFrame = [&](World&) {
        ++frame;
        if (frame == 3) {
            SDL_VirtualJoystickDesc desc = PadDesc("Rumble Pad");
            desc.userdata = &shakes;
            // SDL takes a plain function pointer, which rules out captures; the counters come in
            // through userdata. A call with both strengths at zero stops the motors and is not
            // counted. Returning 0 reports success.
            desc.Rumble = [](void* data, Uint16 low, Uint16 high) {
                auto* s = static_cast<Shakes*>(data);
                if (low || high) ++s->calls;
                s->strongest = std::max({s->strongest, low, high});
                return 0;
            };
            joystick = Plug(desc);
            ASSERT_NE(joystick, nullptr) << SDL_GetError();
            SDL_JoystickSetVirtualAxis(joystick, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32767);
        }
        // Updated only until the first crash, so it ends as the count from driving alone even if
        // the crash and its rumble fall in the same frame.
        if (yard.car.crashes() == 0) shakesBeforeCrash = shakes.calls;
    };
    // Ends at the first shake, or after six game seconds without one.
    options.stop = [&](World&, int&) { return shakes.calls > 0 || frame > 60 * 6; };
    ASSERT_EQ(RunDesktop(yard.h.world, options), kDesktopOk);
    // Closed only after the loop, as the frame of the crash isn't known beforehand.
    if (joystick) SDL_JoystickClose(joystick);
    EXPECT_GE(yard.car.crashes(), 1) << "the car reached the wall";
    EXPECT_EQ(shakesBeforeCrash, 0) << "driving alone shakes nothing";
    EXPECT_GE(shakes.calls, 1) << "the crash shook the pad";
    // 0.3 of the full 16-bit range, cut to 19660; the stronger of the two motors is compared.
    EXPECT_GE(shakes.strongest, Uint16(0.3f * 65535)) << "at least the lightest crash strength";
}

}  // namespace
}  // namespace siren
