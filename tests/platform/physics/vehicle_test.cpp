/*
 * Drives each police vehicle preset on a flat plane and checks speed, heading, tilt and contacts.
 * The fixture drops a vehicle and lets it settle before a test starts; Drive then applies an
 * input, steps the world and records the worst tilt in lowestUp, which the tests compare with a
 * limit. Speeds are in km/h and negative in reverse. Limits taken from a preset are read from a
 * freshly made definition, so they follow changes to it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>

#include "platform/physics/physics_world.h"
#include "tests/platform/physics/physics_scene.h"

namespace siren {
namespace {

using test::kStep;

struct VehicleCase {
    const char* name;
    // Builds a new definition on each call, so SetUp can change the position without affecting
    // other tests.
    VehicleDef (*make)();
};

// Names the case in test listings instead of its bytes.
void PrintTo(const VehicleCase& c, std::ostream* os) {
    *os << c.name;
}

// A vehicle settled on a flat ground plane, facing +z.
class PhysicsVehicleTest : public testing::TestWithParam<VehicleCase> {
protected:
    // Also called by the steering test to get a new vehicle on the same ground. It replaces the
    // vehicle and body ids but leaves lowestUp alone.
    void SetUp() override {
        VehicleDef def = GetParam().make();
        def.position = {0, 1.5f, 0};
        vehicle = world.CreateVehicle(def);
        ASSERT_TRUE(vehicle);
        body = world.GetBody(vehicle);
        test::StepFor(world, 1.5f);
    }

    // Drives for `seconds`, keeping the lowest upright-ness seen.
    void Drive(float throttle, float steer, bool brake, float seconds) {
        // Set once before the loop; the input stays in force over all the steps.
        world.SetInput(vehicle, throttle, steer, brake, false);
        for (int i = 0; i < test::StepsIn(seconds); ++i) {
            world.Step(kStep);
            lowestUp = std::min(lowestUp, Up().y);
        }
    }
    glm::vec3 Forward() const { return world.GetRotation(body) * glm::vec3{0, 0, 1}; }
    // The y part is the cosine of the tilt: 1 is upright, 0 is lying on a side, and 0.9 is about
    // 26 degrees.
    glm::vec3 Up() const { return world.GetRotation(body) * glm::vec3{0, 1, 0}; }
    float Speed() const { return world.SpeedKmh(vehicle); }

    // Must be declared before ground, whose initialiser already uses the world.
    PhysicsWorld world;
    BodyId ground = test::AddGroundPlane(world);
    VehicleId vehicle;
    BodyId body;
    float lowestUp = 1;
};

TEST_P(PhysicsVehicleTest, SettlesOnItsFourWheels) {
    ASSERT_EQ(world.WheelCount(vehicle), 4);
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(world.GetWheelPose(vehicle, i).inContact) << i;
    EXPECT_NEAR(Speed(), 0, 0.3f);
    EXPECT_GT(Up().y, 0.999f);
    const VehicleDef def = GetParam().make();
    // Riding on the suspension: the chassis box clears the ground.
    EXPECT_GT(world.GetPosition(body).y - def.chassisHalfExtents.y, 0.1f);
    // Lower than the height it was created at, so it did drop onto its wheels.
    EXPECT_LT(world.GetPosition(body).y, 1.5f);
}

TEST_P(PhysicsVehicleTest, AcceleratesToTownSpeedWithinSecondsAndTopsOut) {
    Drive(1, 0, false, 5);
    EXPECT_GT(Speed(), 55);
    EXPECT_LT(Speed(), 100);
    EXPECT_GT(world.GetPosition(body).z, 35);
    EXPECT_NEAR(world.GetPosition(body).x, 0, 0.5f);

    // Continues from the first five seconds, so the top speed is checked after 30 s of full
    // throttle, and lowestUp covers the whole run.
    Drive(1, 0, false, 25);
    EXPECT_LE(Speed(), GetParam().make().maxSpeedKmh + 1);
    EXPECT_GT(lowestUp, 0.98f);
}

TEST_P(PhysicsVehicleTest, SteersRightAndLeftWithoutRollingOver) {
    for (const float steer : {1.0f, -1.0f}) {
        SCOPED_TRACE(steer);
        // The second pass needs a straight start again, so the turned vehicle is replaced and the
        // tilt record reset.
        world.DestroyVehicle(vehicle);
        SetUp();
        lowestUp = 1;
        Drive(1, 0, false, 3);
        const float speedBefore = Speed();
        EXPECT_GT(speedBefore, 35);
        Drive(0.5f, steer, false, 1.5f);
        // Turned by more than 30 degrees towards the steered side.
        EXPECT_GT(Forward().x * steer, 0.5f);
        EXPECT_GT(lowestUp, 0.9f);
        for (int i = 0; i < 4; ++i) EXPECT_TRUE(world.GetWheelPose(vehicle, i).inContact) << i;
    }
}

TEST_P(PhysicsVehicleTest, FullLockAtSpeedStaysOnItsWheels) {
    Drive(1, 0, false, 6);
    EXPECT_GT(Speed(), 70);
    Drive(1, 1, false, 4);
    // Swings from full lock on one side to the other without slowing first, which loads the
    // suspension the opposite way.
    Drive(1, -1, false, 2);
    EXPECT_GT(lowestUp, 0.8f);
}

TEST_P(PhysicsVehicleTest, BrakesToAStopAndStaysStopped) {
    Drive(1, 0, false, 4);
    ASSERT_GT(Speed(), 40);
    Drive(0, 0, true, 4);
    EXPECT_NEAR(Speed(), 0, 1);
    // Taken once stopped; two more seconds on the brake may shift the vehicle by no more than 5
    // cm.
    const float z = world.GetPosition(body).z;
    Drive(0, 0, true, 2);
    EXPECT_NEAR(world.GetPosition(body).z, z, 0.05f);
    EXPECT_GT(lowestUp, 0.95f);
}

TEST_P(PhysicsVehicleTest, NegativeThrottleBrakesThenReverses) {
    Drive(1, 0, false, 3);
    const float z = world.GetPosition(body).z;
    // One second shows the braking phase, with forward speed falling below 30; the next eight must
    // bring the speed below zero.
    Drive(-1, 0, false, 1);
    EXPECT_LT(Speed(), 30);
    Drive(-1, 0, false, 8);
    EXPECT_LT(Speed(), -10);
    EXPECT_GE(Speed(), -GetParam().make().maxReverseSpeedKmh - 1);
    EXPECT_LT(world.GetPosition(body).z, z + 60);
}

TEST_P(PhysicsVehicleTest, ChassisReportsHittingAWall) {
    const BodyId wall = test::AddBox(world, BodyType::Static, {0, 1, 30}, {5, 1, 0.5f});
    world.SetInput(vehicle, 1, 0, false, false);
    int hits = 0;
    // Steps by hand instead of through Drive, because the collision events have to be read after
    // every step.
    for (int i = 0; i < test::StepsIn(6); ++i) {
        world.Step(kStep);
        for (const CollisionBegin& c : world.GetCollisionEvents().begin) {
            // The wall may be either side of the pair. The other side must be the chassis body,
            // which ties the event to the vehicle.
            if (c.a == wall || c.b == wall) {
                EXPECT_TRUE(c.a == body || c.b == body);
                ++hits;
            }
        }
    }
    EXPECT_GE(hits, 1);
    EXPECT_LT(world.GetPosition(body).z, 30);
}

TEST_P(PhysicsVehicleTest, FrozenVehicleIgnoresThrottleUntilReleased) {
    const glm::vec3 held = world.GetPosition(body);
    world.SetConstraints(body, Constraints::FreezeAll);
    Drive(1, 0, false, 2);
    EXPECT_EQ(world.GetPosition(body), held);
    EXPECT_NEAR(Speed(), 0, 1e-4f);

    // Driving off from rest shows that the freeze left the vehicle able to respond.
    world.SetConstraints(body, Constraints::None);
    Drive(1, 0, false, 2);
    EXPECT_GT(Speed(), 20);
}

INSTANTIATE_TEST_SUITE_P(Presets, PhysicsVehicleTest,
                         testing::Values(VehicleCase{"PoliceCar", VehicleDef::PoliceCar},
                                         VehicleCase{"PoliceVan", VehicleDef::PoliceVan}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PhysicsVehiclePresetTest, VanIsTheHeavierPoliceVehicle) {
    PhysicsWorld world;
    const VehicleId car = world.CreateVehicle(VehicleDef::PoliceCar());
    VehicleDef vanDef = VehicleDef::PoliceVan();
    // Ten metres to the side keeps the van clear of the car, which stays at its default position.
    vanDef.position = {10, 1, 0};
    const VehicleId van = world.CreateVehicle(vanDef);
    EXPECT_GT(world.GetMass(world.GetBody(van)), world.GetMass(world.GetBody(car)) * 1.5f);
    world.DestroyVehicle(car);
    EXPECT_FALSE(world.IsValid(car));
    EXPECT_TRUE(world.IsValid(van));
    // One vehicle adds one body to the count, so its wheels are not counted separately.
    EXPECT_EQ(world.BodyCount(), 1);
}

}  // namespace
}  // namespace siren
