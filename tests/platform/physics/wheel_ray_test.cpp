// Wheel rays answer plain boxes with an exact slab test instead of the
// library's general convex cast. A car must drive the same route either way:
// the same ground and ramp, once as plain boxes and once each wrapped in a
// compound (which takes the general test), under the same inputs.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/physics/physics_world.h"
#include "tests/platform/physics/physics_scene.h"

namespace siren {
namespace {

using test::kStep;

struct Pose {
    glm::vec3 position;
    glm::vec3 forward;
};

// The ground's top at y = 0, a tilted ramp across the start of the route.
std::vector<Pose> DriveRoute(bool wrapped) {
    PhysicsWorld world;
    auto addBox = [&](glm::vec3 at, glm::quat rotation, glm::vec3 half) {
        BodyDef def;
        def.type = BodyType::Static;
        def.position = at;
        def.rotation = rotation;
        // Placed one unit below its body's origin: the same box, in a compound.
        def.shapes = {wrapped ? ShapeDef::Box(half).At({0, -1, 0}) : ShapeDef::Box(half)};
        if (wrapped) def.position += glm::vec3{0, 1, 0};
        EXPECT_TRUE(world.CreateBody(def));
    };
    addBox({0, -0.5f, 0}, {1, 0, 0, 0}, {200, 0.5f, 200});
    // Rises out of the ground to 0.3 m and ends in a drop.
    addBox({0, -0.75f, 12}, glm::angleAxis(glm::radians(-5.0f), glm::vec3{1, 0, 0}), {4, 0.8f, 3});
    VehicleDef def = VehicleDef::PoliceCar();
    def.position = {0, 1.2f, 0};
    const VehicleId car = world.CreateVehicle(def);
    EXPECT_TRUE(car);
    const BodyId body = world.GetBody(car);
    std::vector<Pose> route;
    for (int i = 0; i < test::StepsIn(14); ++i) {
        const float t = float(i) * kStep;
        const float steer = t < 4 ? 0.0f : std::sin(0.9f * t) * 0.7f;
        world.SetInput(car, t < 10 ? 0.7f : 0.0f, steer, t > 12, false);
        world.Step(kStep);
        if (i % 25 == 0)
            route.push_back(
                {world.GetPosition(body), world.GetRotation(body) * glm::vec3{0, 0, 1}});
    }
    return route;
}

TEST(WheelRayTest, PlainBoxesAndWrappedBoxesGiveTheSameRoute) {
    const std::vector<Pose> fast = DriveRoute(false), general = DriveRoute(true);
    ASSERT_EQ(fast.size(), general.size());
    // The route is long enough to mean something: over the ramp and well away.
    EXPECT_GT(glm::length(fast.back().position - fast.front().position), 40.0f);
    // The library's cast stops within a small tolerance of the surface, so
    // the two drift apart a little with the distance; a different route
    // (another wheel on the ramp, a missed edge) is metres off.
    float driven = 0;
    for (size_t i = 0; i < fast.size(); ++i) {
        if (i > 0) driven += glm::length(fast[i].position - fast[i - 1].position);
        EXPECT_LT(glm::length(fast[i].position - general[i].position), 0.05f + 0.005f * driven)
            << "sample " << i;
        EXPECT_GT(glm::dot(fast[i].forward, general[i].forward), 0.999f) << "sample " << i;
    }
}

}  // namespace
}  // namespace siren
