// The video settings in a real window under a virtual X server: the frame
// cap and vsync pace the frames (counted, over a second or two), the world's
// step stays the caller's, and the player's window comes back at its size,
// place and full-screen state.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/desktop/desktop.h"
#include "platform/settings/settings.h"
#include "platform/ui/ui.h"
#include "tests/desktop/window_child.h"
#include "tests/support/test_home.h"

namespace siren {
namespace {

using testing::OnPath;
using testing::PushKey;
using testing::RunUnderXvfb;

constexpr const char* kChildFlag = "SIREN_VIDEO_TEST_CHILD";

#define RUN_UNDER_XVFB()                                                                  \
    do {                                                                                  \
        if (!std::getenv(kChildFlag)) {                                                   \
            if (!OnPath("xvfb-run"))                                                      \
                GTEST_SKIP() << "xvfb-run is not installed (Debian: xvfb, xauth)";        \
            const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();   \
            const int status = RunUnderXvfb(                                              \
                kChildFlag, std::string(info->test_suite_name()) + "." + info->name());   \
            ASSERT_EQ(status, 0) << "the run under xvfb-run failed; its output is above"; \
            return;                                                                       \
        }                                                                                 \
    } while (false)

// A camera and one lit panel: frames cost next to nothing, so only pacing
// holds them back.
void BuildYard(World& w) {
    GameObject& cam = w.CreateObject("Camera");
    cam.transform().SetPosition({0, 5, -10});
    cam.transform().LookAt({0, 0, 0});
    cam.AddComponent<Camera>();
    GameObject& hud = w.CreateObject("HUD");
    hud.AddComponent<Canvas>();
    GameObject& panel = w.CreateObject("Panel", &hud);
    auto& r = panel.AddComponent<RectTransform>();
    r.sizeDelta = {300, 100};
    panel.AddComponent<Image>().color = {0.2f, 0.4f, 0.8f, 1};
}

void WriteSettings(const std::filesystem::path& file, const std::string& text) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file) << text;
}

Settings Reread(const std::filesystem::path& file) {
    std::ifstream in(file);
    const std::string text{std::istreambuf_iterator<char>(in), {}};
    std::string error;
    const auto s = ParseSettings(text, file.string(), &error);
    EXPECT_TRUE(s) << error;
    return s.value_or(Settings{});
}

struct Paced {
    int64_t frames = 0;
    double gameSeconds = 0;
};

// Frames drawn over `seconds` of the wall clock with these settings; the
// world steps a fixed 1/60 s a frame, as a seeded run does.
Paced RunFor(const std::filesystem::path& folder, const std::string& settings, double seconds) {
    WriteSettings(folder / "settings.json", settings);
    World world;
    BuildYard(world);
    DesktopOptions o;
    o.width = 320;
    o.height = 180;
    o.antialiasSamples = 0;
    o.fixedFrameTime = 1.0f / 60;
    o.controlsFile = folder / "controls.json";
    o.logFile = folder / "siren-city.log";
    using Clock = std::chrono::steady_clock;
    Clock::time_point start{};
    Paced paced;
    o.onFrame = [&](World&) {
        if (start == Clock::time_point{}) start = Clock::now();
    };
    o.stop = [&](World& w, int&) {
        if (std::chrono::duration<double>(Clock::now() - start).count() < seconds) return false;
        paced.gameSeconds = w.time().time;
        return true;
    };
    DesktopStats stats;
    o.stats = &stats;
    EXPECT_EQ(RunDesktop(world, o), kDesktopOk);
    paced.frames = stats.frames;
    return paced;
}

TEST(VideoSettings, TheCapAndVsyncPaceTheFramesButNotTheWorldsStep) {
    RUN_UNDER_XVFB();
    const std::filesystem::path folder = testing::TestOutputDir("video-pacing");
    std::filesystem::remove_all(folder);
    constexpr double kSeconds = 1.5;
    const Paced free = RunFor(folder, R"({"vsync": false, "frameCap": 0})", kSeconds);
    const Paced capped = RunFor(folder, R"({"vsync": false, "frameCap": 20})", kSeconds);
    // The virtual display's swap never waits: vsync holds the frames to its refresh.
    const Paced vsync = RunFor(folder, R"({"vsync": true, "frameCap": 0})", kSeconds);
    std::printf("frames in %.1f s: free %lld, capped at 20 %lld, vsync %lld\n", kSeconds,
                static_cast<long long>(free.frames), static_cast<long long>(capped.frames),
                static_cast<long long>(vsync.frames));
    EXPECT_LE(capped.frames, 20 * kSeconds + 3);
    EXPECT_GE(capped.frames, 20 * kSeconds * 0.6) << "the cap held the frames back too far";
    EXPECT_GT(free.frames, capped.frames * 3 / 2) << "without the cap the frames run free";
    EXPECT_LE(vsync.frames, 75 * kSeconds + 3) << "vsync let the frames run past the refresh";
    // Each frame is still one fixed step: paced frames slow the game down,
    // they never make its steps longer.
    for (const Paced* p : {&free, &capped, &vsync})
        EXPECT_NEAR(p->gameSeconds, double(p->frames) / 60, 1e-3);
}

struct WindowSeen {
    int w = 0, h = 0, x = 0, y = 0;
    bool full = false;
};

WindowSeen Look() {
    SDL_Window* window = SDL_GL_GetCurrentWindow();
    WindowSeen s;
    SDL_GetWindowSize(window, &s.w, &s.h);
    SDL_GetWindowPosition(window, &s.x, &s.y);
    s.full = (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
    return s;
}

// Runs a player's window for `frames` frames; `at(frame)` acts on it.
void RunWindow(const std::filesystem::path& folder, int frames,
               const std::function<void(int)>& at) {
    World world;
    BuildYard(world);
    DesktopOptions o;
    o.playerWindow = true;
    o.antialiasSamples = 0;
    o.vsync = false;
    o.fixedFrameTime = 1.0f / 60;
    o.controlsFile = folder / "controls.json";
    o.logFile = folder / "siren-city.log";
    int frame = 0;
    o.onFrame = [&](World&) { at(++frame); };
    o.stop = [&](World&, int&) { return frame >= frames; };
    EXPECT_EQ(RunDesktop(world, o), kDesktopOk);
}

TEST(VideoSettings, ThePlayersWindowComesBackAsItWasLeft) {
    RUN_UNDER_XVFB();
    const std::filesystem::path folder = testing::TestOutputDir("video-window");
    std::filesystem::remove_all(folder);
    const auto file = folder / "settings.json";
    WindowSeen first;
    RunWindow(folder, 8, [&](int frame) {
        if (frame == 1) first = Look();
        if (frame == 2) {
            SDL_SetWindowSize(SDL_GL_GetCurrentWindow(), 700, 400);
            SDL_SetWindowPosition(SDL_GL_GetCurrentWindow(), 90, 70);
        }
    });
    EXPECT_EQ(first.w, 1280) << "nothing remembered yet: the size asked for";
    Settings kept = Reread(file);
    EXPECT_EQ(kept.windowWidth, 700);
    EXPECT_EQ(kept.windowHeight, 400);
    EXPECT_EQ(kept.windowX, 90);
    EXPECT_EQ(kept.windowY, 70);

    // The second run opens there; F11 goes full screen, and that is kept too.
    WindowSeen opened, full;
    RunWindow(folder, 10, [&](int frame) {
        if (frame == 1) opened = Look();
        if (frame == 2) PushKey(SDL_SCANCODE_F11);
        if (frame == 6) full = Look();
    });
    EXPECT_EQ(opened.w, 700);
    EXPECT_EQ(opened.h, 400);
    EXPECT_EQ(opened.x, 90);
    EXPECT_EQ(opened.y, 70);
    EXPECT_FALSE(opened.full);
    EXPECT_TRUE(full.full) << "F11 did not go full screen";
    kept = Reread(file);
    EXPECT_TRUE(kept.fullscreen);
    EXPECT_EQ(kept.windowWidth, 700) << "full screen is not the windowed size to come back to";

    // The third opens in full screen; F11 comes back to the window as it was.
    WindowSeen reopened, back;
    RunWindow(folder, 12, [&](int frame) {
        if (frame == 1) reopened = Look();
        if (frame == 2) PushKey(SDL_SCANCODE_F11);
        if (frame == 10) back = Look();
    });
    EXPECT_TRUE(reopened.full);
    EXPECT_FALSE(back.full);
    EXPECT_EQ(back.w, 700);
    EXPECT_EQ(back.h, 400);
    EXPECT_FALSE(Reread(file).fullscreen);

    // A place on no display (a monitor since unplugged) opens centred instead.
    Settings gone = Reread(file);
    gone.windowX = 5000;
    WriteSettings(file, SettingsJson(gone));
    WindowSeen centred;
    RunWindow(folder, 3, [&](int frame) {
        if (frame == 1) centred = Look();
    });
    EXPECT_EQ(centred.w, 700);
    EXPECT_EQ(centred.x, (1280 - 700) / 2);
}

}  // namespace
}  // namespace siren
