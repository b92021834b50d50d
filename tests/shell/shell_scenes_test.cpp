// The shell's own scene files, played through by button names as the bot
// does: splash, menu panels, a mission choice, the loading screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <nlohmann/json.hpp>

#include "ads/zenta_sdk.h"
#include "platform/anim/animation.h"
#include "platform/audio/audio.h"
#include "platform/core/app_context.h"
#include "platform/core/trace_events.h"
#include "platform/prefs/prefs_store.h"
#include "platform/scene/content.h"
#include "platform/spline/spline.h"
#include "platform/ui/ui.h"
#include "shell/mission_results.h"
#include "shell/preferences.h"
#include "tests/support/harness.h"
#include "tests/support/temp_dir.h"
#include "tests/support/url_recorder.h"

namespace siren {
namespace {

using Calls = std::vector<std::string>;

class ShellScenesTest : public ::testing::Test {
protected:
    // Opens the store in the temporary folder before anything reads Preferences, then registers
    // the scenes from the content folder. GamePlay is added after them, and the ad listener comes
    // last.
    void SetUp() override {
        PrefsStore::Open(dir / "prefs.sqlite3");
        Preferences::ForgetInstanceForTests();
        ASSERT_TRUE(RegisterContentScenes(h.world, ContentDir()));
        // The mission itself is not the shell's; a stand-in ends the trip.
        h.world.AddScene({"GamePlay", [](World& w) { w.CreateObject("Game Manager"); }});
        h.world.Service<TraceEvents>().Listen<AdCalled>(
            [this](const AdCalled& e) { adCalls.emplace_back(e.op); });
    }
    void TearDown() override {
        // The listener holds a pointer to this test object, so it goes before the object does.
        h.world.Service<TraceEvents>().Clear();
        Preferences::ForgetInstanceForTests();
        std::vector<std::string> errors;
        // Stricter than an error check: any line that is not Info, warnings included, fails the
        // test.
        for (const LogLine& line : h.log.lines())
            if (line.level != LogLevel::Info) errors.push_back(line.text);
        EXPECT_EQ(errors, std::vector<std::string>{}) << "the scene files play without warnings";
    }

    // Checks that the press was accepted and added exactly one menu click sound, then runs one
    // frame so that the effects can be read by the next line. A failed ASSERT ends this helper,
    // not the test that called it.
    void Press(std::string_view name) {
        const size_t clicks = Clicks();
        ASSERT_TRUE(PressButton(h.world, name)) << name;
        EXPECT_EQ(Clicks(), clicks + 1) << name << " clicks once";
        h.Step();
    }
    // Fails if the scene has not arrived when the time is up, and returns the unscaled time spent,
    // which lets callers also check that it did not arrive too early.
    double RunUntilScene(std::string_view scene, double seconds) {
        const double start = h.world.time().unscaledTime;
        while (h.world.activeSceneName() != scene && h.world.time().unscaledTime - start < seconds)
            h.Step();
        EXPECT_EQ(h.world.activeSceneName(), scene);
        return h.world.time().unscaledTime - start;
    }
    size_t Clicks() {
        // Counts over the whole list of played sounds, so a single press shows as the difference
        // between two calls. Filtering by source leaves out the same clip played by other objects.
        const auto& played = h.world.Service<Audio>().played();
        return size_t(std::count_if(played.begin(), played.end(), [](const PlayedSound& s) {
            return s.clip == "button_click" && s.source == "MainMenuUI";
        }));
    }
    // An object that does not exist counts as not shown, so a false result alone does not prove
    // that the object is there but hidden.
    bool Shown(std::string_view name) const {
        GameObject* o = h.world.Find(name);
        return o && o->activeInHierarchy();
    }

    // Members are destroyed in reverse order: the world goes first, then the context with the
    // store, and the folder last.
    testing::TempDir dir;
    AppContext app;  // the test's prefs store, closed before its folder goes
    testing::Harness h;
    testing::UrlRecorder links;
    Calls adCalls;
};

std::string CardText(const World& world, std::string_view card) {
    // A missing label gives an empty string, so a comparison with the expected text fails instead
    // of dereferencing null.
    const GameObject* label = world.Find(std::string(card) + "/Label");
    return label ? label->GetComponent<Text>()->text : "";
}

// The cards name their missions and the best time kept in the results; a
// tap on a locked one says which mission opens it.
TEST_F(ShellScenesTest, CardsShowNamesAndBestTimesAndALockedTapSaysHowToOpenIt) {
    // The time 41.46 is chosen to show rounding to one decimal: the card is expected to read 41.5.
    MissionResults::Instance().RecordCompletion(1, 41.46, 90, 800);
    // With the unlock at 2, mission 2 is open and mission 3 is the first locked one, which the
    // checks below rely on.
    Preferences::Instance().SetLevelUnlock(2);
    h.world.LoadScene("MainMenu");
    h.Step(2);
    Press("btn_Play");
    h.Step(2);
    EXPECT_EQ(CardText(h.world, "Level_1"), "1. Bank Robbery\nBest 41.5 s");
    EXPECT_EQ(CardText(h.world, "Level_3"), "3. Bridge Convoy\nNot yet completed");
    const GameObject* hint = h.world.Find("Locked Hint");
    ASSERT_NE(hint, nullptr);
    EXPECT_EQ(hint->GetComponent<Text>()->text, "");
    EXPECT_FALSE(Shown("Level_2/Locked Tap")) << "an open mission has a locked tap";
    // Pressed directly, not through Press, so no menu click is demanded and no frame runs: the
    // hint must change during the press itself.
    ASSERT_TRUE(PressButton(h.world, "Level_3/Locked Tap"));
    EXPECT_EQ(hint->GetComponent<Text>()->text, "Mission 3 opens when you complete mission 2.");
    // Longer than the roughly 4 seconds a mission choice takes to reach the loading screen, so a
    // wrongly started mission would show up here.
    h.Advance(5);
    EXPECT_EQ(h.world.activeSceneName(), "MainMenu") << "a locked tap started a mission";
}

TEST_F(ShellScenesTest, FromTheSplashThroughTheMenuToTheMission) {
    const std::string first = h.world.buildList().front().name;
    EXPECT_EQ(first, "Splash");
    h.world.LoadScene(first);
    h.Step();
    // The limit and the lower bound together place the change to the menu between 3 and 4 seconds.
    EXPECT_GE(RunUntilScene("MainMenu", 4), 3.0);
    h.Step();
    ASSERT_NE(ZentaSdk::Instance(), nullptr) << "the splash brings the ad kit";
    EXPECT_EQ(h.world.application().sleepTimeout, -1);
    EXPECT_EQ(adCalls, (Calls{"ShowBanner", "HideNative"}));
    EXPECT_EQ(Preferences::Instance().RateUs(), 2);
    EXPECT_FALSE(Shown("rate_Us_Panel"));

    Press("btn_help");
    EXPECT_TRUE(Shown("helpScreen"));
    Press("btn_help_Back");
    Press("btn_Exit");
    EXPECT_TRUE(Shown("exit_Panel"));
    Press("btn_Exit_No");
    EXPECT_FALSE(Shown("exit_Panel"));
    Press("btn_More_Fun");
    Press("btn_Play");
    ASSERT_TRUE(Shown("panelLevel"));
    EXPECT_FALSE(Shown("MainMenu"));
    EXPECT_FALSE(Shown("pleaseWait"));
    // Going back and pressing play again shows that the menu's button is usable after the round
    // trip, since Press fails on a button that cannot be pressed.
    Press("btn_back");
    Press("btn_Play");

    // A first run: only mission 1 is open.
    for (int mission = 2; mission <= 8; ++mission) {
        // A locked card's button must still be found; it is CanPress that tells it from an open
        // one.
        Button* button = FindButton(h.world, "Level_" + std::to_string(mission));
        ASSERT_NE(button, nullptr);
        EXPECT_FALSE(button->CanPress()) << mission;
        GameObject* lock = button->gameObject().FindChild("lock");
        ASSERT_NE(lock, nullptr);
        EXPECT_TRUE(lock->activeInHierarchy());
    }
    // activeSelf shows that the lock itself was switched off, whereas activeInHierarchy could also
    // be false because of a hidden parent.
    EXPECT_FALSE(FindButton(h.world, "Level_1")->gameObject().FindChild("lock")->activeSelf());

    // Drops the calls made by the menu so that the later comparison covers just those from the
    // mission choice onward.
    adCalls.clear();
    Press("Level_1");
    EXPECT_EQ(Preferences::Instance().Level(), 1);
    SplineMover* car = h.world.Find("Preview Police Car")->GetComponent<SplineMover>();
    EXPECT_EQ(car->pathName, "MenuPath_Level1");
    EXPECT_FLOAT_EQ(car->speed, 40);
    EXPECT_TRUE(car->moving());

    // Press has already run one frame of the wait, so the bound allows two frames of slack: 4 -
    // 2/60, about 3.97 seconds.
    EXPECT_GE(RunUntilScene("Loading", 5), 4.0 - 2 * testing::Harness::kFrame);
    h.Step();
    EXPECT_EQ(adCalls, (Calls{"ShowNative", "HideBanner"}));
    EXPECT_TRUE(Shown("LoadingVisual"));
    GameObject* spinner = h.world.Find("Canvas/LoadingVisual/Spinner");
    ASSERT_NE(spinner, nullptr);
    const float angle = spinner->transform().localEulerAngles().z;
    h.Advance(0.25);
    EXPECT_NE(spinner->transform().localEulerAngles().z, angle) << "the spinner turns";

    // One step and a quarter second have already run on the loading screen, so this measures the
    // remainder, not the whole wait.
    EXPECT_GE(RunUntilScene("GamePlay", 7), 4.7);
    EXPECT_EQ(adCalls.back(), "HideNative");
}

// On a road of the city's graph (content/roads.json), kerb to kerb.
bool OnRoad(const nlohmann::json& roads, Vec3 p) {
    // Each edge holds two node indices and each node its x and z. The box around both ends is
    // widened by half the road width on every side, which matches the road for edges running along
    // x or z. With width 10, an edge from (0, 0) to (100, 0) covers x from -5 to 105 and z from -5
    // to 5. Height is ignored, and the borders count as road.
    const float half = roads["roadWidth"].get<float>() / 2;
    for (const auto& e : roads["edges"]) {
        const auto& a = roads["nodes"][e[0].get<size_t>()];
        const auto& b = roads["nodes"][e[1].get<size_t>()];
        const float x0 = std::min(a[0].get<float>(), b[0].get<float>()) - half;
        const float x1 = std::max(a[0].get<float>(), b[0].get<float>()) + half;
        const float z0 = std::min(a[1].get<float>(), b[1].get<float>()) - half;
        const float z1 = std::max(a[1].get<float>(), b[1].get<float>()) + half;
        if (p.x >= x0 && p.x <= x1 && p.z >= z0 && p.z <= z1) return true;
    }
    return false;
}

// The menu stands in the city: its streets and buildings, the preview car
// and every mission's path on the roads, and a camera that glides slowly
// above the street.
TEST_F(ShellScenesTest, TheMenuStandsInTheCityWithTheCarOnAStreet) {
    h.world.LoadScene("MainMenu");
    h.Step(2);
    ASSERT_TRUE(Shown("City Streets/Buildings"));
    EXPECT_GT(h.world.Find("City Streets/Buildings")->transform().childCount(), 5);
    std::ifstream in(ContentDir() / "roads.json");
    const nlohmann::json roads = nlohmann::json::parse(in);
    const Vec3 car = h.world.Find("Preview Police Car")->transform().position();
    EXPECT_TRUE(OnRoad(roads, car)) << car.x << ", " << car.z;
    for (int mission = 1; mission <= 8; ++mission) {
        const std::string name = "Preview Paths/MenuPath_Level" + std::to_string(mission);
        const Transform& path = h.world.Find(name)->transform();
        // Only the path's control points are tested, not the curve between them.
        for (int i = 0; i < path.childCount(); ++i) {
            const Vec3 p = path.GetChild(i).position();
            EXPECT_TRUE(OnRoad(roads, p)) << name << " point " << i << " at " << p.x << ", " << p.z;
        }
    }
    GameObject* camera = h.world.Find("Main Camera");
    const Vec3 start = camera->transform().position();
    h.Advance(4);
    const Vec3 later = camera->transform().position();
    // This is the straight distance between two moments, so the upper bound below allows an
    // average of 1 unit per second over the 4 seconds.
    const float moved = glm::length(later - start);
    EXPECT_GT(moved, 0.3f) << "the camera stands still";
    EXPECT_LT(moved, 4 * 1.0f) << "the camera is not slow";
    EXPECT_TRUE(OnRoad(roads, later)) << "the camera left the street";
    EXPECT_GT(later.y, 3) << "the camera is in the traffic";
}

TEST_F(ShellScenesTest, ExitYesFromTheMenuFileQuits) {
    h.world.LoadScene("MainMenu");
    h.Step(2);
    Press("btn_Exit");
    Press("btn_Exit_Yes");
    // Quitting is just a flag on the application here, so the test process carries on and can read
    // it.
    EXPECT_TRUE(h.world.application().quitRequested);
}

}  // namespace
}  // namespace siren
