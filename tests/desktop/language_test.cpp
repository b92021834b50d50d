// The shipped game in Spanish, in a real window under a virtual X server:
// with "language": "es" in the settings, the main menu's Play button and
// mission 1's first briefing line are drawn in Spanish, while the scenes and
// the briefing table stay English. Skips when xvfb-run is not installed.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ads/networks/ad_runtime.h"
#include "ads/networks/ad_sdks.h"
#include "mission/typping_text.h"
#include "platform/core/app_context.h"
#include "platform/core/messages.h"
#include "platform/desktop/desktop.h"
#include "platform/prefs/prefs_store.h"
#include "platform/render/images.h"
#include "platform/scene/content.h"
#include "platform/ui/ui.h"
#include "shell/preferences.h"
#include "tests/desktop/window_child.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_home.h"

namespace siren {
namespace {

using testing::OnPath;
using testing::RunUnderXvfb;

constexpr const char* kChildFlag = "SIREN_LANGUAGE_CHILD";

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

bool Has(const std::vector<std::string>& texts, const std::string& text) {
    return std::find(texts.begin(), texts.end(), text) != texts.end();
}

TEST(Language, SpanishShowsOnTheMenuAndInTheBriefing) {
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
    const std::filesystem::path folder = testing::TestOutputDir("language");
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "settings.json") << R"({"language": "es"})";

    World world;
    std::string why;
    ASSERT_TRUE(ParseAdSdkSettings("fill=never", world.Service<AdSdks>().settings(), why)) << why;
    ASSERT_TRUE(RegisterContentScenes(world, ContentDir()));
    world.LoadScene("Splash");

    std::vector<std::string> menuTexts, briefingTexts;
    std::string typedLine;  // the briefing's English, as the game chose it
    std::filesystem::path shot;
    bool pressedPlay = false, pressedLevel = false;
    DesktopOptions options;
    // Large steps: the frames, not the game seconds, are what software GL pays for.
    options.fixedFrameTime = 1.0f / 20.0f;
    options.width = 640;  // a quarter of the pixels: software GL draws it in time
    options.height = 360;
    options.settingsFile = folder / "settings.json";
    options.controlsFile = folder / "controls.json";
    std::vector<std::string> lastTexts;
    options.onTextsDrawn = [&](World& w, const std::vector<std::string>& texts) {
        const double t = w.time().unscaledTime;
        lastTexts = texts;
        // The house ad over the mission: its close button, (160, -270) from
        // the centre of the 1280 x 720 canvas.
        if (FullScreenAdShowing(w) && w.time().frameCount % 30 == 0) PushClick(400, 315);
        if (w.activeSceneName() == "MainMenu" && menuTexts.empty() && Has(texts, "Jugar")) {
            menuTexts = texts;
            shot = folder / "menu.png";
        }
        if (w.activeSceneName() == "MainMenu" && !menuTexts.empty() && t > 1) {
            if (!pressedPlay)
                pressedPlay = PressButton(w, "btn_Play");
            else if (!pressedLevel)
                pressedLevel = PressButton(w, "Level_1");
        }
        if (w.activeSceneName() != "GamePlay" || !briefingTexts.empty()) return;
        // The mission's description and the tutorial's pages, read and closed.
        if (w.time().frameCount % 30 == 0)
            for (const char* name : {"Mission Close", "OK"})
                if (Button* b = FindButton(w, name); b && b->gameObject().activeInHierarchy())
                    (void)b->Press();
        for (TyppingText* typing : w.FindObjectsOfType<TyppingText>())
            if (!typing->text.empty()) typedLine = typing->text;
        if (Has(texts, "Todo parece tranquilo en la comisaría....!!!")) {
            briefingTexts = texts;
            shot = folder / "briefing.png";
        }
    };
    options.screenshotNow = [&](World&) { return std::exchange(shot, {}); };
    options.stop = [&](World& w, int&) {
        return !briefingTexts.empty() || w.time().unscaledTime > 90;
    };
    ASSERT_EQ(RunDesktop(world, options), kDesktopOk);

    std::string last;
    for (const std::string& t : lastTexts) last += "\n  " + t;
    ASSERT_FALSE(menuTexts.empty())
        << "the menu never showed \"Jugar\"; the last frame's texts:" << last;
    EXPECT_TRUE(Has(menuTexts, "Ajustes")) << "the settings button";
    EXPECT_FALSE(Has(menuTexts, "Play"));
    EXPECT_EQ(world.Service<Messages>().language(), "es");
    ASSERT_FALSE(briefingTexts.empty())
        << "mission 1's first briefing never showed in Spanish; the last frame's texts:" << last;
    EXPECT_EQ(typedLine, "Everything looks fine inside police station....!!!")
        << "the game's own line stays English";
    // A text the catalog lacks shows as written, never empty.
    EXPECT_EQ(world.Service<Messages>().Translate("No such text in any catalog"),
              "No such text in any catalog");
    EXPECT_TRUE(std::filesystem::exists(folder / "menu.png"));
    EXPECT_TRUE(std::filesystem::exists(folder / "briefing.png"));
}

}  // namespace
}  // namespace siren
