/*
 * Puts a player car against tagged boxes and trigger zones in a small physics scene, and checks
 * what three sensor components do in response. Where a test needs a mission manager, it creates it
 * before the car, because PlayerCar enters the car in the manager's Player list. The sensors
 * change the manager's task and call its operations, and the manager records each call with its
 * step, game time and task. The tests then compare that record, the log lines and the objects'
 * active flags with what the scene should have caused.
 */
#include "actors/player_sensors.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/actors/sensor_scene.h"

namespace siren {
namespace {

using testing::Box;
using testing::Drive;
using testing::DriveUntilCrash;
using testing::Ground;
using testing::Harness;
using testing::PlayerCar;
using testing::SensorTestManager;
using testing::Steps;

// Keeps the order of arrival, so index 0 is the earliest call. It is empty when the operation
// never came, which is why callers assert the count before indexing.
std::vector<double> TimesOf(const SensorTestManager& gm, const std::string& op) {
    std::vector<double> out;
    for (const auto& c : gm.calls)
        if (c.op == op) out.push_back(c.time);
    return out;
}

// ---------------------------------------------------------------- PlayerOnCollision

TEST(SensorPlayerOnCollisionTest, PedestrianHitFailsAtOnceAndBriefsFourSecondsLater) {
    Harness h;
    Ground(h);
    auto& gm = SensorTestManager::Create(h);
    VehicleController& car = PlayerCar(h, &gm);
    car.gameObject().AddComponent<PlayerOnCollision>();
    Box(h, "Walker", {0, 1, 10}, {2, 2, 1}).SetTag("Citizens");

    DriveUntilCrash(h, car);
    const double hit = h.world.time().time;
    EXPECT_EQ(gm.task, 10);
    EXPECT_TRUE(h.log.Contains("Coll"));
    EXPECT_EQ(gm.Count("OnMissionBriefings"), 0);

    // Paused for 2 s: the 4 s are game time and wait.
    h.Advance(1);
    h.world.SetTimeScale(0);
    h.Advance(2);
    h.world.SetTimeScale(1);
    // 1 + 2.8 makes 3.8 s of game time, just short of the 4, and the next 0.4 s brings it to 4.2.
    // Had the paused 2 s counted, 5.8 s would have passed here and the briefing would already be
    // open.
    h.Advance(2.8);
    EXPECT_EQ(gm.Count("OnMissionBriefings"), 0);
    h.Advance(0.4);
    ASSERT_EQ(gm.Count("OnMissionBriefings"), 1);
    EXPECT_NEAR(TimesOf(gm, "OnMissionBriefings")[0], hit + 4, 0.05);
    EXPECT_EQ(gm.calls.back().task, 10);
}

TEST(SensorPlayerOnCollisionTest, EachCrashSpawnsSmokeAtTheActiveVehicleAndFailsTheMission) {
    Harness h;
    Ground(h);
    auto& gm = SensorTestManager::Create(h);
    GameObject& smoke = h.Object("Smoke");
    smoke.SetActive(false);
    VehicleController& van = testing::Car(h, "Police Van", {20, 1.4f, 0}, VehiclePreset::PoliceVan);
    van.SetEnabled(false);  // parked; the car is driven
    VehicleController& car = PlayerCar(h, &gm);
    gm.playerNum = 1;
    // Must follow PlayerCar, which has just set the list to the car alone. With playerNum 1 the
    // car is the active vehicle, while index 0 is the van 20 m to the side, so smoke at the wrong
    // vehicle fails the distance check below.
    gm.Player = {&van.gameObject(), &car.gameObject()};
    auto& sensor = car.gameObject().AddComponent<PlayerOnCollision>();
    sensor.smoke = &smoke;
    Steps(h, 1);       // starts: pN is read now
    gm.playerNum = 0;  // and never again
    Box(h, "Hydrant", {0, 1, 10}, {6, 2, 1}).SetTag("EnvObjs");

    DriveUntilCrash(h, car);
    const Vec3 at = car.transform().position();
    const double first = h.world.time().time;
    EXPECT_EQ(gm.task, 11);
    const std::vector<std::string> expected{"Coll", "Hits:  + a", "Hits: 1", "Env"};
    // Keeps these three kinds of line in the order logged, so unrelated log output cannot upset
    // the comparison but a repeated or reordered line does.
    std::vector<std::string> lines;
    for (const std::string& line : h.log.Texts())
        if (line == "Coll" || line.starts_with("Hits") || line == "Env") lines.push_back(line);
    EXPECT_EQ(lines, expected);

    std::vector<GameObject*> puffs;
    // The spawned copy bears the template's name, so only its address tells the two apart.
    for (GameObject* o : h.world.AllObjects())
        if (o->name() == "Smoke" && o != &smoke) puffs.push_back(o);
    ASSERT_EQ(puffs.size(), 1u);
    EXPECT_LT(glm::distance(puffs[0]->transform().position(), at), 0.3f);
    EXPECT_EQ(puffs[0]->transform().rotation(), Quat(1, 0, 0, 0));
    EXPECT_TRUE(puffs[0]->activeSelf());  // the template is kept switched off

    // A second crash within the 4 s opens the briefing again: nothing is cancelled.
    Drive(h, -1, 1);
    DriveUntilCrash(h, car);
    const double second = h.world.time().time;
    ASSERT_LT(second - first, 4);
    // Measured from the second crash, 4.1 s passes both due times. If the second crash restarted
    // the first wait, one briefing would be recorded instead of two.
    h.Advance(4.1);
    const std::vector<double> briefings = TimesOf(gm, "OnMissionBriefings");
    ASSERT_EQ(briefings.size(), 2u);
    EXPECT_NEAR(briefings[0], first + 4, 0.05);
    EXPECT_NEAR(briefings[1], second + 4, 0.05);
}

// ---------------------------------------------------------------- PlayerOnTriggerStay

TEST(SensorTriggerZoneTest, TheZoneFadesWhileThePlayerIsInsideByLevel) {
    struct Case {
        int level, task;
        const char* playerTag;
        int fades;  // over ten steps inside
        int taskAfter;
        bool zoneActive, nextActive;
    };
    const Case cases[] = {
        {3, 2, "Player", 1, 2, false, false},      // fires once
        {5, 2, "Player", 10, 5, true, false},      // every step
        {4, 2, "PlayerBody", 10, 5, true, false},  // either player tag
        {7, 2, "Player", 1, 2, false, true},       // chains to the next zone
        // Task 4 sets 5; the next step sees level 7 with task 5 and lets go.
        {7, 4, "Player", 2, 5, false, false},
        {5, 2, "Untagged", 0, 2, true, false},  // not the player
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("level " + std::to_string(c.level) + ", task " + std::to_string(c.task) +
                     ", " + c.playerTag);
        Harness h;
        Ground(h);
        auto& gm = SensorTestManager::Create(h, c.level, c.task);
        VehicleController& car = PlayerCar(h, &gm);
        car.gameObject().SetTag(c.playerTag);
        // Spans z 38 to 42, far from the car at the origin, so even once switched on it adds no
        // fades to the count.
        GameObject& next = Box(h, "Next zone", {0, 1, 40}, {4, 2, 4}, true);
        next.AddComponent<PlayerOnTriggerStay>();
        next.SetActive(false);
        GameObject& zone = Box(h, "Zone", {0, 1, 0}, {6, 3, 8}, true);
        // Linked in every case, so a false nextActive shows that the zone left its neighbour
        // alone, not that it had none.
        zone.AddComponent<PlayerOnTriggerStay>().activeOther = &next;

        Steps(h, 10);
        EXPECT_EQ(gm.Count("OnFadeAnimation"), c.fades);
        EXPECT_EQ(gm.task, c.taskAfter);
        EXPECT_EQ(zone.activeSelf(), c.zoneActive);
        EXPECT_EQ(next.activeSelf(), c.nextActive);
        // A fade in the current step shows that the zone is still firing at the end of the run.
        if (c.fades == 10) {
            EXPECT_EQ(gm.StepsOf("OnFadeAnimation").back(), testing::StepNumber(h.world));
        }
    }
}

// ---------------------------------------------------------------- CollisionDetector

TEST(SensorCollisionDetectorTest, LogsOnlyOverAnAmbulanceParking) {
    Harness h;
    Ground(h);
    VehicleController& car = PlayerCar(h, nullptr);
    car.gameObject().AddComponent<CollisionDetector>();
    // The car's detector over a parking zone: one line per step.
    GameObject& parking = Box(h, "Parking", {0, 1, 0}, {6, 3, 8}, true);
    parking.SetTag("AmbulanceParking");
    Steps(h, 5);
    EXPECT_EQ(h.log.Count("parking "), 5);

    // A detector zone: the player inside it is not a parking.
    h.log.Clear();
    // Without the tag the car's own detector falls silent too, so any line now would come from the
    // zone's detector reacting to the car.
    parking.SetTag("Untagged");
    parking.AddComponent<CollisionDetector>();
    Steps(h, 5);
    EXPECT_EQ(h.log.Count("parking "), 0);

    // The detector zone with a parking-tagged box inside it: its own trigger counts.
    GameObject& bay = Box(h, "Bay", {10, 1, 0}, {4, 2, 4}, true);
    bay.AddComponent<CollisionDetector>();
    GameObject& marker = Box(h, "Marker", {10, 1, 0}, Vec3{1});
    marker.SetTag("AmbulanceParking");
    // Kinematic, so gravity and contacts do not move the marker out of the bay during the three
    // steps.
    marker.AddComponent<Rigidbody>().isKinematic = true;
    Steps(h, 3);
    EXPECT_EQ(h.log.Count("parking "), 3);
}

}  // namespace
}  // namespace siren
