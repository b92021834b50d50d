// The shipped gameplay scene as a player meets it: the drive's read-outs
// on screen in every window shape, the back key, and what stands beside
// the roads.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

#include "actors/car_reset.h"
#include "app/bot.h"
#include "mission/game_manager.h"
#include "mission/task_value.h"
#include "platform/core/app_context.h"
#include "platform/core/trace_events.h"
#include "platform/desktop/ui_layout.h"
#include "platform/physics/physics_components.h"
#include "platform/physics/physics_service.h"
#include "platform/prefs/prefs_store.h"
#include "platform/render/render.h"
#include "platform/scene/content.h"
#include "platform/scene/road_graph.h"
#include "shell/mission_results.h"
#include "shell/preferences.h"
#include "tests/support/harness.h"
#include "tests/support/temp_dir.h"

namespace siren {
namespace {

struct City {
    testing::TempDir dir;
    AppContext app;  // the test's prefs store, closed before its folder goes
    testing::Harness h;
    GameManager* gm = nullptr;

    // The preferences and results of a fresh player, or those kept in `prefsDir`.
    explicit City(int level, const std::filesystem::path& prefsDir = {}) {
        PrefsStore::Open((prefsDir.empty() ? dir.path() : prefsDir) / "prefs.sqlite3");
        Preferences::ForgetInstanceForTests();
        EXPECT_TRUE(RegisterContentScenes(h.world));
        Preferences::Instance().SetLevel(level);
        h.world.LoadScene("GamePlay");
        h.Step(2);
        GameObject* o = h.world.Find("Game Manager");
        gm = o ? o->GetComponent<GameManager>() : nullptr;
    }
    // Before the manager's start every object of the scene is still on.
    bool Driving() const {
        GameObject* ui = gm->gamePlayUi.get();
        return (gm->task == 2 || gm->task == 4) && ui && ui->activeInHierarchy();
    }
    void UntilDriving() {
        for (int i = 0; i < 60 * 40 && !Driving(); ++i) h.Step();
        ASSERT_TRUE(Driving());
    }
    void Escape() {
        h.Tap(KeyCode::Escape);
        h.Step(2);
    }
};

std::string NameOf(const UiItem& item) {
    return item.component ? item.component->gameObject().name() : "?";
}

TEST(CityScene, TheDrivesReadOutsFitEveryWindowShape) {
    City city(4);
    ASSERT_NE(city.gm, nullptr);
    city.UntilDriving();
    for (auto [w, h] : {std::pair{1280, 720}, {1024, 768}, {2560, 1080}}) {
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        const UiFrame frame = CollectUi(city.h.world, UiCanvasSize(w, h));
        ASSERT_FALSE(frame.items.empty());
        for (const UiItem& item : frame.items) {
            const auto& r = item.rect;
            EXPECT_TRUE(r.x >= -0.5f && r.y >= -0.5f &&
                        r.x + r.width <= frame.canvasSize.x + 0.5f &&
                        r.y + r.height <= frame.canvasSize.y + 0.5f)
                << NameOf(item) << " reaches off the canvas";
        }
    }
}

// Mission 5 opens straight into task 3 with its fade 7 s later; no fade of
// an arrival set it never plays may come first.
TEST(CityScene, MissionFivesDriveStartsWhenItsOwnFadeEnds) {
    City city(5);
    ASSERT_NE(city.gm, nullptr);
    const double start = city.h.world.time().time;
    GameObject* fade = city.gm->fade.get();
    ASSERT_NE(fade, nullptr);
    double fadeAt = -1;
    for (int i = 0; i < 60 * 12 && !city.Driving(); ++i) {
        city.h.Step();
        if (fadeAt < 0 && fade->activeSelf()) fadeAt = city.h.world.time().time - start;
    }
    ASSERT_TRUE(city.Driving());
    EXPECT_EQ(city.gm->task, 4);
    EXPECT_NEAR(fadeAt, 7.0, 0.1) << "the first fade is the manager's own";
    EXPECT_NEAR(city.h.world.time().time - start, 8.0, 0.1) << "7 s, then the 1 s fade";
}

TEST(CityScene, EscapePausesTheDriveAndBacksOutOfThePauseScreen) {
    City city(4);
    ASSERT_NE(city.gm, nullptr);
    city.UntilDriving();
    GameObject* pause = city.gm->pauseScrn.get();
    ASSERT_NE(pause, nullptr);
    // The mission's panel, when it is up, is the topmost thing.
    if (Button* close = FindButton(city.h.world, "Mission Close")) {
        city.Escape();
        EXPECT_FALSE(close->gameObject().activeInHierarchy());
        EXPECT_FALSE(pause->activeSelf());
    }
    city.Escape();
    EXPECT_TRUE(pause->activeSelf());
    EXPECT_EQ(city.h.world.timeScale(), 0);
    EXPECT_EQ(FindButton(city.h.world, "Mission Open"), nullptr)
        << "the mission's i button is no press over the pause screen";

    city.Escape();
    EXPECT_FALSE(pause->activeSelf());
    EXPECT_EQ(city.h.world.timeScale(), 1);
    EXPECT_TRUE(city.Driving());
}

const Text* TextOf(const World& world, std::string_view name) {
    const GameObject* o = world.Find(name);
    return o ? o->GetComponent<Text>() : nullptr;
}

// Each way of failing, reported as the sensors and the clock report it: the
// fail screen says why in its own line, and the clock stands where the
// mission was decided, text and face alike.
TEST(CityScene, TheFailScreenNamesTheCauseAndTheClockStopsAtTheFailure) {
    struct Case {
        const char* report;
        int times;
        const char* reason;
    };
    for (const Case& c : {Case{"OnPlayerCollision_Citizen", 1, "You hit a pedestrian."},
                          Case{"OnPlayerCollision_Env", 15, "Your car was wrecked."},
                          Case{"OnPlayerCollision_Water", 1, "You drove into the water."},
                          Case{"OnTimeOut", 1, "You ran out of time."}}) {
        SCOPED_TRACE(c.report);
        City city(4);
        ASSERT_NE(city.gm, nullptr);
        city.UntilDriving();
        city.h.Advance(3);
        for (int i = 0; i < c.times; ++i) city.gm->gameObject().SendMessage(c.report);
        const Text* clock = TextOf(city.h.world, "Time Text");
        const GameObject* faceObject = city.h.world.Find("Clock Face");
        const Image* face = faceObject ? faceObject->GetComponent<Image>() : nullptr;
        ASSERT_TRUE(clock && face);
        const std::string shown = clock->text;
        const float fill = face->fillAmount();
        GameObject* fail = city.gm->levelFailScrn.get();
        ASSERT_NE(fail, nullptr);
        for (int i = 0; i < 60 * 8 && !fail->activeInHierarchy(); ++i) city.h.Step();
        ASSERT_TRUE(fail->activeInHierarchy());
        EXPECT_NE(shown, "100 Sec") << "the clock had not started";
        EXPECT_EQ(clock->text, shown) << "the clock counted on behind the failure";
        EXPECT_EQ(face->fillAmount(), fill);
        const Text* reason = TextOf(city.h.world, "Fail Reason");
        ASSERT_NE(reason, nullptr);
        EXPECT_EQ(reason->text, c.reason);
    }
}

// In the shipped city: the driven car, put on its roof on a pavement, is
// back on the nearest lane of the traffic's roads after R, on its wheels;
// the other vehicle, parked, stays where it is.
TEST(CityScene, TheCarResetPutsTheDrivenCarOnTheNearestLane) {
    City city(4);
    ASSERT_NE(city.gm, nullptr);
    city.UntilDriving();
    GameObject* car = city.h.world.Find("Police Car");
    GameObject* van = city.h.world.Find("Prison Van");
    ASSERT_NE(car, nullptr);
    Transform& t = car->transform();
    const Vec3 start = t.position();
    t.SetPosition(start + Vec3{9, 1, 0});
    t.SetRotation(glm::angleAxis(glm::pi<float>(), kForward) * t.rotation());
    city.h.Advance(2);
    const Vec3 stuck = t.position();
    const Vec3 vanAt = van ? van->transform().position() : Vec3{0};
    city.h.Tap(KeyCode::R);
    city.h.Advance(3);
    Vec2 lane{0}, heading{0};
    ASSERT_TRUE(NearestLane(city.h.world, {stuck.x, stuck.z}, lane, heading));
    const Vec3 at = t.position();
    EXPECT_LT(glm::distance(Vec2{at.x, at.z}, lane), 0.3f) << "not on the lane";
    EXPECT_GT(glm::dot(Vec2{t.forward().x, t.forward().z}, heading), 0.99f);
    EXPECT_GT(glm::dot(t.up(), kUp), 0.99f) << "not on its wheels";
    if (van) EXPECT_LT(glm::distance(van->transform().position(), vanAt), 0.1f);
}

// Mission 1's opening up to the first drive: the phases it went through and
// the frames it took, with Space pressed a second in.
struct Opening {
    std::vector<int> tasks;
    int frames = 0;
    bool skipOffered = false;
};
Opening WatchOpening(City& city) {
    Opening o;
    TraceEvents& events = city.h.world.Service<TraceEvents>();
    const int watch =
        events.Listen<TaskChanged>([&o](const TaskChanged& e) { o.tasks.push_back(e.to); });
    for (; o.frames < 60 * 60 && !city.Driving(); ++o.frames) {
        if (o.frames == 60) {
            o.skipOffered = FindButton(city.h.world, "Skip") != nullptr;
            city.h.Tap(KeyCode::Space);
        }
        city.h.Step();
    }
    events.Unlisten(watch);
    return o;
}

TEST(CityScene, ASeenOpeningIsSkippedToTheFirstDriveThroughItsOwnPhases) {
    testing::TempDir prefs;
    Opening first, again;
    {
        City city(1, prefs.path());
        ASSERT_NE(city.gm, nullptr);
        first = WatchOpening(city);
        ASSERT_TRUE(city.Driving());
        city.h.Step(2);
    }
    EXPECT_FALSE(first.skipOffered) << "an opening never seen was offered to skip";
    EXPECT_GT(first.frames, 60 * 20) << "Space cut short an opening never seen";
    {
        City city(1, prefs.path());  // a restart, the opening seen
        ASSERT_NE(city.gm, nullptr);
        again = WatchOpening(city);
        ASSERT_TRUE(city.Driving());
        EXPECT_EQ(city.h.world.timeScale(), 1) << "the drive runs fast after the skip";
        // The settings over the pause screen hide it, but are no cut-scene to skip.
        city.gm->OnPauseBtn();
        city.h.Step();
        ASSERT_TRUE(PressButton(city.h.world, "Pause Settings"));
        city.h.Step();
        city.h.Tap(KeyCode::Space);
        city.h.Step(3);
        EXPECT_EQ(FindButton(city.h.world, "Skip"), nullptr) << "a skip offered over the settings";
        EXPECT_EQ(city.h.world.timeScale(), 0) << "the game ran on behind the settings";
    }
    EXPECT_TRUE(again.skipOffered);
    EXPECT_EQ(again.tasks, first.tasks);
    EXPECT_LT(again.frames, first.frames / 4);
}

// The bot plays mission 4 to its end twice in one player's folder: the
// complete screen reads the time, health and score, and the second knows
// the first's best time.
TEST(CityScene, TheCompleteScreenShowsTheResultAndTheBestTimeOfEarlierGames) {
    testing::TempDir prefs;
    std::string error;
    const auto roads = RoadGraph::Load(ContentDir() / "roads.json", error);
    ASSERT_TRUE(roads) << error;
    std::vector<std::string> reports;
    MissionRecord kept;
    for (int game = 0; game < 2; ++game) {
        City city(4, prefs.path());
        ASSERT_NE(city.gm, nullptr);
        app::Bot bot(city.h.world, app::BotMode::Win, *roads);
        GameObject* complete = city.gm->levelCompleteScrn.get();
        ASSERT_NE(complete, nullptr);
        for (int i = 0; i < 60 * 240 && !complete->activeInHierarchy(); ++i) {
            bot.Update();
            city.h.Step();
        }
        ASSERT_TRUE(complete->activeInHierarchy()) << "the bot did not complete mission 4";
        city.h.Step();
        const Text* report = TextOf(city.h.world, "Complete Report");
        ASSERT_NE(report, nullptr);
        reports.push_back(report->text);
        EXPECT_NE(report->text.find("Time "), std::string::npos) << report->text;
        EXPECT_NE(report->text.find("Health "), std::string::npos) << report->text;
        EXPECT_NE(report->text.find("Score "), std::string::npos) << report->text;
        EXPECT_GT(Preferences::Instance().Score(), 0) << "the stored score was not written";
        kept = MissionResults::Instance().Of(4);  // read while the player's store is open
    }
    EXPECT_NE(reports[0].find("A new best time!"), std::string::npos) << reports[0];
    EXPECT_EQ(kept.completions, 2);
    EXPECT_GT(kept.bestTime, 10);
}

float DistanceToSegment(Vec2 p, Vec2 a, Vec2 b) {
    const Vec2 d = b - a;
    const float t = std::clamp(glm::dot(p - a, d) / glm::dot(d, d), 0.0f, 1.0f);
    return glm::length(p - (a + t * d));
}

// Trees and street furniture stand on sidewalks, lawns and banks, never
// in a lane, wherever the generator puts them.
TEST(CityScene, TreesAndStreetFurnitureStandClearOfTheLanes) {
    City city(3);
    std::string error;
    const auto roads = RoadGraph::Load(ContentDir() / "roads.json", error);
    ASSERT_TRUE(roads) << error;
    const std::set<std::string> standing{"tree", "park_tree", "bench", "bin", "lamp", "fountain"};
    int checked = 0;
    for (MeshRenderer* r : city.h.world.FindObjectsOfType<MeshRenderer>()) {
        if (r->mesh != MeshKind::Model || !standing.contains(r->model)) continue;
        ++checked;
        const Vec3 p = r->transform().position();
        for (auto [a, b] : roads->edges) {
            const float d =
                DistanceToSegment({p.x, p.z}, roads->nodes[size_t(a)], roads->nodes[size_t(b)]);
            EXPECT_GT(d, roads->roadWidth / 2 + 1)
                << r->gameObject().name() << " at " << p.x << ", " << p.z << " stands in a lane";
        }
    }
    EXPECT_GT(checked, 100);
}

// What stands up in the park is something the car crashes into, as the
// street's lamp posts are: a crash object's collider over it, and no other
// collider on top of it.
TEST(CityScene, TheParksTreesHedgesAndFurnitureAreCrashObjects) {
    City city(3);
    GameObject* park = city.h.world.Find("Park");
    ASSERT_NE(park, nullptr);
    const std::set<std::string> standing{"tree", "park_tree", "bench", "bin", "lamp", "fountain"};
    PhysicsService& physics = city.h.world.Service<PhysicsService>();
    int checked = 0;
    for (MeshRenderer* r : park->GetComponentsInChildren<MeshRenderer>()) {
        const bool hedge = r->gameObject().name() == "Hedge";
        if (!hedge && (r->mesh != MeshKind::Model || !standing.contains(r->model))) continue;
        ++checked;
        const Vec3 p = r->transform().position();
        PhysicsService::RaycastHit hit;
        ASSERT_TRUE(physics.Raycast({p.x, 30, p.z}, {p.x, 0.05f, p.z}, hit))
            << r->gameObject().name() << " at " << p.x << ", " << p.z << " has no collider";
        EXPECT_EQ(hit.gameObject, &r->gameObject())
            << r->gameObject().name() << " at " << p.x << ", " << p.z << " lies under "
            << hit.gameObject->name();
        EXPECT_TRUE(hit.gameObject->CompareTag("EnvObjs")) << hit.gameObject->name();
        EXPECT_GT(hit.point.y, 0.8f) << r->gameObject().name() << " is too low to hit";
        // Down to the ground, or a car's bumper passes under it.
        if (const auto* box = hit.gameObject->GetComponent<BoxCollider>()) {
            const float scale = hit.gameObject->transform().lossyScale().y;
            EXPECT_LT(hit.gameObject->transform().position().y +
                          (box->center.y - box->size.y / 2) * scale,
                      0.3f)
                << r->gameObject().name() << " floats over the ground";
        }
    }
    EXPECT_GT(checked, 50);
}

}  // namespace
}  // namespace siren
