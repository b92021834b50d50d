#include "actors/car_reset.h"

#include <gtest/gtest.h>

#include "actors/traffic_manager.h"
#include "tests/vehicle/drive_scene.h"

namespace siren {
namespace {

// A road from south to north with a branch east at the middle junction;
// its right-hand lanes run north at x = 3.5 and south at x = -3.5.
struct Yard {
    testing::Harness h;
    VehicleController& car;
    CarReset& reset;

    explicit Yard(Vec3 at)
        : car((testing::Ground(h), testing::Car(h, "Police Car", at))),
          reset(car.gameObject().AddComponent<CarReset>()) {
        auto& traffic = h.Object("Traffic").AddComponent<TrafficManager>();
        traffic.nodes = {{0, -200}, {0, 0}, {0, 200}, {200, 0}};
        traffic.edges = {{0, 1}, {1, 2}, {1, 3}};
        traffic.density = 0;
    }
};

TEST(CarReset, AStuckCarStandsOnTheNearestLaneFacingAlongItAfterAShortWait) {
    const struct {
        const char* what;
        Vec3 at;
        Quat pose;
        bool wall;  // a wall ahead of it, the car nose on to it
        Vec3 lane;  // a point of the lane it ends on
        Vec3 facing;
    } cases[] = {
        {"on its roof east of the road",
         {11, 1.2f, -50},
         glm::angleAxis(glm::pi<float>(), kForward),
         false,
         {3.5f, 0, -50},
         {0, 0, 1}},
        {"nose on to a wall west of it",
         {-11.5f, 1.2f, 60},
         glm::angleAxis(-glm::half_pi<float>(), kUp),
         true,
         {-3.5f, 0, 60},
         {0, 0, -1}},
        {"on its side by the branch",
         {80, 1.2f, -9},
         glm::angleAxis(glm::half_pi<float>(), kForward),
         false,
         {80, 0, -3.5f},
         {1, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Yard y(c.at);
        Transform& t = y.car.transform();
        t.SetRotation(c.pose);
        if (c.wall) testing::Box(y.h, "Wall", {-14.5f, 2, 60}, {1, 4, 20});
        y.h.Advance(2);  // it settles where it was put
        const Vec3 stuck = t.position();
        const float damage = y.car.damage();
        y.h.Tap(y.reset.key);
        y.h.Advance(1);
        EXPECT_TRUE(y.reset.pending());
        EXPECT_LT(glm::distance(t.position(), stuck), 0.5f) << "it waits first";
        y.h.Advance(2);
        EXPECT_FALSE(y.reset.pending());
        const Vec3 at = t.position();
        // Across the lane on its centre line; along it, beside where it was stuck.
        const Vec3 along = glm::abs(c.facing);
        EXPECT_LT(glm::length((at - c.lane) * (Vec3{1, 0, 1} - along)), 0.1f);
        EXPECT_LT(glm::length((at - stuck) * along), 0.5f);
        EXPECT_LT(at.y, 1.5f) << "on the road, not above it";
        EXPECT_GT(glm::dot(t.forward(), c.facing), 0.99f);
        EXPECT_GT(glm::dot(t.up(), kUp), 0.99f) << "on its wheels";
        EXPECT_LT(y.car.speedKmh(), 1);
        EXPECT_FLOAT_EQ(y.car.damage(), damage) << "it costs nothing";
    }
}

// Only the vehicle the player drives answers: a parked one stays put.
TEST(CarReset, AVehicleNobodyDrivesStaysWhereItIs) {
    Yard y({11, 1.2f, -50});
    y.car.useWorldInput = false;
    y.h.Advance(1);
    const Vec3 before = y.car.transform().position();
    y.reset.Reset();
    y.h.Advance(3);
    EXPECT_FALSE(y.reset.pending());
    EXPECT_LT(glm::distance(y.car.transform().position(), before), 0.1f);
}

}  // namespace
}  // namespace siren
