/*
 * Plays the coded shell scenes frame by frame and checks when one gives way to the next, from the
 * splash through the menu and loading screen to gameplay. Enter loads a scene with one frame, a
 * further h.Step lets its objects start, and RunUntilScene returns the unscaled time a change
 * took. The checks read the active scene, the recorded ad calls and the preferences store, which
 * Restart reopens to show what was really saved.
 */
#include <gtest/gtest.h>

#include "platform/anim/animation.h"
#include "platform/audio/audio.h"
#include "platform/prefs/prefs_store.h"
#include "shell/loading_scene.h"
#include "shell/preferences.h"
#include "tests/shell/shell_fixture.h"

namespace siren {
namespace {

using Calls = std::vector<std::string>;
constexpr double kFrame = testing::Harness::kFrame;

class SceneFlowTest : public testing::ShellFixture {};

TEST_F(SceneFlowTest, ColdStartShowsTheSplashForThreeSecondsThenCountsEveryMenuEntry) {
    ASSERT_EQ(h.world.buildList().front().name, "Splash");
    Enter("Splash");
    // Stops just short of the three seconds, so the change must come in the remaining 0.05 s plus
    // three frames, 0.1 s in all.
    h.Advance(2.95);
    EXPECT_EQ(h.world.activeSceneName(), "Splash");
    const double more = RunUntilScene("MainMenu", 1);
    EXPECT_EQ(h.world.activeSceneName(), "MainMenu");
    EXPECT_LE(more, 0.05 + 3 * kFrame);

    h.Step();  // the menu starts
    EXPECT_EQ(Preferences::Instance().RateUs(), 2);
    EXPECT_EQ(adCalls, (Calls{"ShowBanner", "HideNative"}));

    // Each later entry adds one, whatever process it happens in.
    Restart();
    EXPECT_EQ(StoredInt("rateUs"), 2);
    Enter("GamePlay");
    Enter("MainMenu");
    h.Step();
    EXPECT_EQ(Preferences::Instance().RateUs(), 3);
    Restart();
    EXPECT_EQ(StoredInt("rateUs"), 3);
}

TEST_F(SceneFlowTest, SplashWaitsOnGameTime) {
    // At half speed 5.9 unscaled seconds are only 2.95 game seconds, so the splash must still be
    // up.
    h.world.SetTimeScale(0.5f);
    Enter("Splash");
    h.Advance(5.9);
    EXPECT_EQ(h.world.activeSceneName(), "Splash");
    RunUntilScene("MainMenu", 0.2);
    EXPECT_EQ(h.world.activeSceneName(), "MainMenu");
}

TEST_F(SceneFlowTest, ChoosingMissionSixSavesItPreviewsItAndGoesThroughTheLoadingScreen) {
    // Set before the menu loads, because Press fails on a locked mission button.
    Preferences::Instance().SetLevelUnlock(8);
    Enter("MainMenu");
    h.Step();
    Press("btn_Play");
    h.Step();

    // Nothing else has happened yet when the choice is saved.
    bool savedFirst = false;
    // Runs inside Press, at the moment of the write, so it sees whether the car had already been
    // given a path.
    PrefsStore::SetObserver([&](std::string_view key, int value) {
        if (key == "level" && value == 6)
            savedFirst = !PreviewCar().moving() && PreviewCar().pathName.empty();
    });
    const Vec3 carStart = Get("Preview Police Car").transform().position();
    adCalls.clear();
    Press("Level_6");
    // The observer refers to the local savedFirst and must be gone before the test returns.
    PrefsStore::SetObserver(nullptr);
    EXPECT_TRUE(savedFirst);
    Restart();  // leaving the app now keeps the choice
    EXPECT_EQ(StoredInt("level"), 6);

    EXPECT_EQ(PreviewCar().pathName, testing::PreviewPath(6));
    EXPECT_FLOAT_EQ(PreviewCar().speed, 20);
    EXPECT_TRUE(PreviewCar().moving());
    h.Advance(1);
    EXPECT_NE(Get("Preview Police Car").transform().position(), carStart)
        << "the car drives its path while the load waits";

    // Makes 3.9 s since the press; the change is due by 4.0 s plus five frames.
    h.Advance(2.9);
    EXPECT_EQ(h.world.activeSceneName(), "MainMenu");
    const double toLoading = RunUntilScene("Loading", 1);
    ASSERT_EQ(h.world.activeSceneName(), "Loading");
    EXPECT_LE(toLoading, 0.1 + 5 * kFrame);

    h.Step();  // the loading screen starts
    EXPECT_EQ(adCalls, (Calls{"ShowNative", "HideBanner"}));
    EXPECT_TRUE(Shown("LoadingVisual"));
    EXPECT_FLOAT_EQ(Get("Spinner").GetComponent<Animator>()->speed, 2);

    const double toGamePlay = RunUntilScene("GamePlay", 10);
    ASSERT_EQ(h.world.activeSceneName(), "GamePlay");
    EXPECT_GE(toGamePlay, 5.0);
    EXPECT_EQ(adCalls, (Calls{"ShowNative", "HideBanner", "HideNative"}))
        << "leaving the loading screen takes the native ad away";
    EXPECT_EQ(std::count(scenesLoaded.begin(), scenesLoaded.end(), "Loading"), 1);
}

TEST_F(SceneFlowTest, PlainLoadingScreenGoesStraightToGamePlayAtNormalSpeed) {
    h.world.AddScene(
        {"QuickLoading", [](World& w) { w.CreateObject("Loader").AddComponent<LoadingScene>(); }});
    // Game time stands still here, so a loader that waited on it would never reach GamePlay.
    h.world.SetTimeScale(0);
    Enter("QuickLoading");
    h.Step(2);
    EXPECT_EQ(h.world.activeSceneName(), "GamePlay");
    EXPECT_EQ(h.world.timeScale(), 1);
    EXPECT_TRUE(adCalls.empty());
}

TEST_F(SceneFlowTest, LeavingAPausedMissionThroughHomeGivesAMenuAtNormalSpeed) {
    Enter("GamePlay");
    h.world.SetTimeScale(0);
    h.world.Service<Audio>().listenerPaused = true;
    // The gameplay's home button: an asynchronous load of the menu.
    ASSERT_TRUE(h.world.LoadSceneAsync("MainMenu").valid());
    // The limit counts unscaled time, so it still ends the wait while the time scale is 0.
    RunUntilScene("MainMenu", 1);
    ASSERT_EQ(h.world.activeSceneName(), "MainMenu");
    h.Step();
    EXPECT_EQ(h.world.timeScale(), 1);
    EXPECT_FALSE(h.world.Service<Audio>().listenerPaused);

    // Timed steps run again: a mission press leads to the loading screen.
    Press("btn_Play");
    h.Step();
    Press("Level_1");
    EXPECT_LE(RunUntilScene("Loading", 5), 4.1 + 5 * kFrame);
    EXPECT_EQ(h.world.activeSceneName(), "Loading");
}

}  // namespace
}  // namespace siren
