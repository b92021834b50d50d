// The shipped menu in a real window under a virtual X server: the promo
// icons and the test banner on the menu, the game-services screens opened by
// the menu's buttons and closed with Escape (which the game never sees), and
// a test interstitial that holds the game until its close button is clicked.
// Skips when xvfb-run is not installed.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "ads/networks/ad_sdks.h"
#include "ads/zenta_sdk.h"
#include "platform/core/app_context.h"
#include "platform/desktop/desktop.h"
#include "platform/gameservices/game_services.h"
#include "platform/prefs/prefs_store.h"
#include "platform/render/images.h"
#include "platform/scene/content.h"
#include "platform/ui/ui.h"
#include "shell/preferences.h"
#include "tests/desktop/window_child.h"
#include "tests/support/pictures.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_home.h"

extern char** environ;

namespace siren {
namespace {

using testing::Brightest;
using testing::OnPath;
using testing::PushKey;
using testing::RunUnderXvfb;

constexpr const char* kChildFlag = "SIREN_KIT_SCREENS_CHILD";

void PushClick(int x, int y) {
    SDL_Event e{};
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.x = x;
    e.button.y = y;
    SDL_PushEvent(&e);
    e.type = SDL_MOUSEBUTTONUP;
    SDL_PushEvent(&e);
}

// Counts the Escape presses that reach the game.
class BackWatcher : public Component {
public:
    static inline int downs = 0;
    void Update() override {
        if (world().input().GetKeyDown(KeyCode::Escape)) ++downs;
    }
};

SIREN_COMPONENT(BackWatcher) {}

TEST(KitScreens, MenuPromoIconsServicesScreensAndATestInterstitial) {
    if (!std::getenv(kChildFlag)) {
        if (!OnPath("xvfb-run")) GTEST_SKIP() << "xvfb-run is not installed (Debian: xvfb, xauth)";
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        ASSERT_EQ(
            RunUnderXvfb(kChildFlag, std::string(info->test_suite_name()) + "." + info->name()), 0)
            << "the run under xvfb-run failed; its output is above";
        return;
    }
    testing::TempDir dir;
    AppContext app;  // the test's prefs store, closed before its folder goes
    PrefsStore::Open(dir / "prefs.sqlite3");
    Preferences::ForgetInstanceForTests();
    const std::filesystem::path folder = testing::TestOutputDir("kit-screenshots");
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);

    World world;
    GameServicesSettings gs;
    gs.userName = "Alex";
    world.Service<GameServices>().Configure(gs);
    ASSERT_TRUE(RegisterContentScenes(world, ContentDir()));
    world.LoadScene("Splash");
    GameServices& services = world.Service<GameServices>();

    // One step per frame once the menu has settled; a step returning false
    // waits and is asked again next frame.
    std::filesystem::path shot;
    int64_t heldFrame = -1;
    bool heldStill = true;
    auto press = [&](const char* name) {
        return [&world, name] { return PressButton(world, name); };
    };
    auto screenshot = [&](const char* name) {
        return [&, name] {
            shot = folder / name;
            return true;
        };
    };
    auto wait = [](int frames) { return [frames, n = 0]() mutable { return ++n >= frames; }; };
    std::vector<std::function<bool()>> steps = {
        wait(60),  // the icons' pictures and the banner load
        screenshot("menu.png"),
        press("btnUnlockACH"),
        press("btnIncrementACH"),
        press("btnPostLB"),
        wait(3),
        press("btnShowACH"),
        wait(3),
        screenshot("achievements.png"),
        [&] {
            PushKey(SDL_SCANCODE_ESCAPE);
            return true;
        },
        wait(3),
        [&] { return !services.openScreen(); },
        press("btnShowLB"),
        wait(3),
        screenshot("leaderboard.png"),
        [&] {
            PushKey(SDL_SCANCODE_ESCAPE);
            return true;
        },
        wait(3),
        [&] {
            // The second request of sequence 2: the first is swallowed.
            ZentaSdk::Instance()->ShowSequence(2);
            ZentaSdk::Instance()->ShowSequence(2);
            heldFrame = world.time().frameCount;
            return FullScreenAdShowing(world);
        },
        wait(20),
        [&] {
            heldStill = world.time().frameCount == heldFrame;
            return true;
        },
        screenshot("interstitial.png"),
        [&] {
            PushClick(1280 - 58, 58);  // the close button, top right
            return true;
        },
        wait(3),
    };
    size_t next = 0;
    DesktopOptions options;
    options.fixedFrameTime = 1.0f / 60.0f;
    options.controlsFile = folder / "no-controls.json";
    options.onFrame = [&](World& w) {
        if (w.activeSceneName() != "MainMenu" || next >= steps.size()) return;
        if (!w.Find("BackWatcher")) w.CreateObject("BackWatcher").AddComponent<BackWatcher>();
        if (steps[next]()) ++next;
    };
    options.screenshotNow = [&](World&) { return std::exchange(shot, {}); };
    options.stop = [&](World& w, int&) {
        return next >= steps.size() || w.time().unscaledTime > 60;
    };
    DesktopStats stats;
    options.stats = &stats;
    ASSERT_EQ(RunDesktop(world, options), kDesktopOk);
    ASSERT_EQ(next, steps.size()) << "the script stopped at step " << next;
    EXPECT_EQ(stats.screenshotsWritten, 4);

    EXPECT_FALSE(services.openScreen()) << "Escape closed the leaderboard";
    EXPECT_EQ(BackWatcher::downs, 0) << "the game saw the Escape that closed a screen";
    EXPECT_EQ(services.screensShown(),
              (std::vector{GameScreen::Achievements, GameScreen::Leaderboards}));
    EXPECT_TRUE(heldStill) << "no game frame ran while the interstitial was up";
    EXPECT_FALSE(FullScreenAdShowing(world)) << "the close button closed it";

    const Picture menu = LoadPicture(folder / "menu.png");
    ASSERT_EQ(menu.width, 1280);
    // The icons' pictures sit at 170 and 1110 across, 380 up.
    EXPECT_GT(Brightest(menu, 100, 320, 240, 440), 600) << "promo icon 1 is not drawn";
    EXPECT_GT(Brightest(menu, 1040, 320, 1180, 440), 200) << "promo icon 2 is not drawn";
    const Picture achievements = LoadPicture(folder / "achievements.png");
    const Picture interstitial = LoadPicture(folder / "interstitial.png");
    // The menu's blue sky (down the street, under the title) is gone under the screens.
    auto sky = [](const Picture& p) {
        const uint8_t* px = &p.rgba[(size_t(200) * size_t(p.width) + 700) * 4];
        return px[2] > 150 && px[2] > px[0] + 40;
    };
    EXPECT_TRUE(sky(menu));
    EXPECT_FALSE(sky(achievements));
    EXPECT_FALSE(sky(interstitial));
}

}  // namespace
}  // namespace siren
