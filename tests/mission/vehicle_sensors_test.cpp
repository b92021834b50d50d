// The police car's contact sensors and constraints against the real mission
// manager: a drivable car on a ground, real contacts, the manager's answers.
#include <gtest/gtest.h>

#include "actors/player_sensors.h"
#include "mission/game_manager.h"
#include "mission/vehicle_constraints.h"
#include "platform/anim/animation.h"
#include "tests/mission/mission_scene.h"
#include "tests/vehicle/drive_scene.h"

namespace siren {
namespace {

using testing::MissionScene;

// Makes the scene's police car drivable on a ground, at the origin facing +z.
VehicleController& Drivable(MissionScene& s) {
    s.h.world.Service<Audio>().AddClip(GenerateTone("crash", 200, 0.3f));
    testing::Ground(s.h);
    s.car->transform().SetPosition({0, 1.2f, 0});
    s.car->transform().SetRotation(Quat{1, 0, 0, 0});
    auto& car = s.car->AddComponent<VehicleController>();
    testing::Steps(s.h, testing::StepsIn(1));
    return car;
}

TEST(SensorMissionTest, HittingAPedestrianFailsTheMission) {
    MissionScene s;
    s.StartDrive(2);
    VehicleController& car = Drivable(s);
    GameObject& walker = testing::Box(s.h, "Walker", {0, 1, 10}, {2, 2, 1});
    walker.SetTag("Citizens");
    auto& animator = walker.AddComponent<Animator>();

    testing::DriveUntilCrash(s.h, car);
    EXPECT_EQ(s.gm().task, 10);
    EXPECT_TRUE(s.gm().outcomeDecided());
    EXPECT_EQ(animator.GetInteger("CitizenAnim"), 4);
    EXPECT_EQ(s.LineUntilHidden(), "Game Fail, You hit citizen");
    s.UntilFadeEnds();
    EXPECT_TRUE(s.failScreen->activeSelf());
    EXPECT_FALSE(s.car->activeSelf());
}

TEST(SensorMissionTest, ACrashSeenByTheCollisionSensorFailsTheMission) {
    MissionScene s;
    s.StartDrive(2);
    VehicleController& car = Drivable(s);
    car.gameObject().AddComponent<PlayerOnCollision>().smoke = s.smokeTemplate;
    s.Step();  // the sensor starts: it finds the manager and the vehicle in use
    testing::Box(s.h, "Lamp Post", {0, 1, 10}, {6, 2, 1}).SetTag("EnvObjs");

    testing::DriveUntilCrash(s.h, car);
    EXPECT_EQ(s.gm().task, 11);
    EXPECT_NEAR(s.healthFill(), 0.94f, 1e-4f);  // the manager's own count of the crash
    ASSERT_EQ(s.smokeCount(), 1);
    EXPECT_LT(glm::distance(s.firstSmoke()->transform().position(), s.car->transform().position()),
              0.5f);
    s.Advance(4.2);
    EXPECT_EQ(s.LineUntilHidden(), "Game Fail, Low Health");
}

TEST(SensorMissionTest, DrivingIntoWaterFailsOnceThoughEveryStepReportsIt) {
    MissionScene s;
    s.StartDrive(2);
    VehicleController& car = Drivable(s);
    testing::Box(s.h, "River", {0, 0.5f, 12}, {30, 1, 10}, true).SetTag("WaterPlane");

    testing::Drive(s.h, 1, 2);
    testing::Drive(s.h, 0, 1, 0, true);
    EXPECT_GT(s.Calls("OnPlayerCollision_Water"), 20);
    EXPECT_EQ(s.gm().task, 11);
    EXPECT_EQ(s.healthFill(), 0);
    EXPECT_EQ(s.smokeCount(), 1);
    EXPECT_NE(car.damage(), 1);  // water is no crash
}

TEST(SensorMissionTest, TheArrivalScenesFreezeTheCarAndTheNextDriveReleasesIt) {
    MissionScene s;
    s.StartDrive(1);
    VehicleController& car = Drivable(s);
    s.gm().OnFadeAnimation();
    s.UntilFadeEnds();
    ASSERT_EQ(s.gm().task, 3);
    EXPECT_EQ(car.GetComponent<Rigidbody>()->constraints,
              Constraints::FreezeAll & ~Constraints::FreezePositionY);

    // Placed at the first marker and held there, whatever the pedal says.
    const Vec3 marker = s.layout(1).marker1->transform().position();
    s.h.world.input().throttle = 1;
    s.Advance(1);
    EXPECT_NEAR(s.car->transform().position().x, marker.x, 1e-3f);
    EXPECT_NEAR(s.car->transform().position().z, marker.z, 1e-3f);

    for (int i = 0; i < 60 * 20 && s.gm().task != 4; ++i) s.Step();
    ASSERT_EQ(s.gm().task, 4);
    EXPECT_EQ(GetVehicleConstraints(*s.car), Constraints::None);
    s.Advance(2);
    EXPECT_GT(glm::distance(s.car->transform().position(), marker), 3);
    s.h.world.input().throttle = 0;
}

}  // namespace
}  // namespace siren
