/*
 * Plays one scripted scene twice, each time in a fresh PhysicsWorld, and requires both recordings
 * to match exactly. RunScriptedScene builds the bodies in a fixed order, feeds inputs that depend
 * on the step number and the simulated state, and copies poses and events after each step. The
 * test then compares the two recordings list by list.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/physics/physics_world.h"
#include "tests/platform/physics/physics_scene.h"

namespace siren {
namespace {

using test::kStep;

// Poses lie flat, step after step and in creation order within a step. With 17 bodies, body b at
// step s is entry s * 17 + b.
struct Recording {
    std::vector<glm::vec3> positions;
    std::vector<glm::quat> rotations;
    std::vector<CollisionBegin> begin;
    std::vector<CollisionEnd> end;
    std::vector<TriggerEnter> enter;
    std::vector<TriggerStay> stay;
    std::vector<TriggerExit> exit;
};

// A car rams a stack of crates while a walker crosses a zone and a kinematic
// door slides; everything each step is recorded.
Recording RunScriptedScene() {
    PhysicsWorld world;
    std::vector<BodyId> bodies;
    bodies.push_back(test::AddGroundPlane(world));
    // Three columns and four rows by integer division: i = 7 gives x = 0 and y = 2.5. The small
    // gaps between crates let them settle and touch.
    for (int i = 0; i < 12; ++i) {
        bodies.push_back(test::AddBox(world, BodyType::Dynamic,
                                      {-1.0f + (i % 3), 0.5f + (i / 3), 25}, glm::vec3{0.45f}));
    }
    bodies.push_back(test::AddTrigger(world, {6, 1, 10}, {2, 1, 2}));
    const BodyId door = test::AddBox(world, BodyType::Kinematic, {3, 1, 15}, {1, 1, 0.2f});
    bodies.push_back(door);
    VehicleDef carDef = VehicleDef::PoliceCar();
    carDef.position = {0, 1.2f, 0};
    const VehicleId car = world.CreateVehicle(carDef);
    bodies.push_back(world.GetBody(car));
    CharacterDef walkerDef;
    walkerDef.position = {2, 1.1f, 10};
    const CharacterId walker = world.CreateCharacter(walkerDef);
    bodies.push_back(world.GetBody(walker));

    Recording r;
    glm::vec3 walk{0};
    for (int step = 0; step < 300; ++step) {
        // Time is computed from the step index, so the inputs are the same function of the step in
        // both runs.
        const float t = step * kStep;
        world.SetInput(car, t < 4 ? 0.8f : 0, t > 2 && t < 3 ? 0.2f : 0, t > 4, false);
        // Slides the door around x = 3, within 1 to 5.
        world.MoveKinematic(door, {3 + 2 * std::sin(t), 1, 15}, glm::quat{1, 0, 0, 0});
        if (world.IsGrounded(walker)) walk = {3, 0, 0};
        walk.y -= 20 * kStep;
        world.Move(walker, walk * kStep);
        world.Step(kStep);

        for (BodyId b : bodies) {
            r.positions.push_back(world.GetPosition(b));
            r.rotations.push_back(world.GetRotation(b));
        }
        // Copied now because the next Step replaces the events. They hold body ids, which match
        // between runs only because creation order does.
        const CollisionEvents c = world.GetCollisionEvents();
        const TriggerEvents tr = world.GetTriggerEvents();
        r.begin.insert(r.begin.end(), c.begin.begin(), c.begin.end());
        r.end.insert(r.end.end(), c.end.begin(), c.end.end());
        r.enter.insert(r.enter.end(), tr.enter.begin(), tr.enter.end());
        r.stay.insert(r.stay.end(), tr.stay.begin(), tr.stay.end());
        r.exit.insert(r.exit.end(), tr.exit.begin(), tr.exit.end());
    }
    return r;
}

TEST(PhysicsDeterminismTest, SameScriptGivesTheSamePosesAndEvents) {
    const Recording first = RunScriptedScene();
    const Recording second = RunScriptedScene();

    // The script does make things happen.
    EXPECT_GT(first.begin.size(), 12u);
    // Without these checks two empty recordings would be equal and the test would prove nothing.
    EXPECT_FALSE(first.enter.empty());
    EXPECT_FALSE(first.exit.empty());

    // Exact equality, with no tolerance: a difference in the last bit of one float fails the test.
    EXPECT_EQ(first.positions, second.positions);
    EXPECT_EQ(first.rotations, second.rotations);
    EXPECT_EQ(first.begin, second.begin);
    EXPECT_EQ(first.end, second.end);
    EXPECT_EQ(first.enter, second.enter);
    EXPECT_EQ(first.stay, second.stay);
    EXPECT_EQ(first.exit, second.exit);
}

}  // namespace
}  // namespace siren
