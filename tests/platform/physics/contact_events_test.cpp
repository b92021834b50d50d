#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <vector>

#include "platform/physics/physics_world.h"
#include "tests/platform/physics/physics_scene.h"

namespace siren {
namespace {

using test::AddBox;
using test::AddTrigger;
using test::kStep;

// Every event of a run, in the order the steps handed them out.
struct EventLog {
    std::vector<CollisionBegin> begin;
    std::vector<CollisionEnd> end;
    std::vector<TriggerEnter> enter;
    std::vector<TriggerStay> stay;
    std::vector<TriggerExit> exit;

    void Take(const PhysicsWorld& world) {
        const CollisionEvents c = world.GetCollisionEvents();
        const TriggerEvents t = world.GetTriggerEvents();
        begin.insert(begin.end(), c.begin.begin(), c.begin.end());
        end.insert(end.end(), c.end.begin(), c.end.end());
        enter.insert(enter.end(), t.enter.begin(), t.enter.end());
        stay.insert(stay.end(), t.stay.begin(), t.stay.end());
        exit.insert(exit.end(), t.exit.begin(), t.exit.end());
    }
};

// A box driven at a static wall standing at x = 0 (its face at x = -0.5).
struct WallScene {
    PhysicsWorld world{test::Weightless()};
    BodyId wall = AddBox(world, BodyType::Static, {0, 0, 0}, {0.5f, 2, 2});
    BodyId box = AddBox(world, BodyType::Dynamic, {-3, 0, 0});
    EventLog events;

    // Pushes with a force for `seconds`, so the box stays pressed on.
    void Push(glm::vec3 force, float seconds) {
        for (int i = 0; i < test::StepsIn(seconds); ++i) {
            world.AddForce(box, force);
            world.Step(kStep);
            events.Take(world);
        }
    }
};

TEST(PhysicsEventsTest, OneCollisionBeginPerTouchingEpisode) {
    WallScene scene;
    scene.world.SetLinearVelocity(scene.box, {4, 0, 0});
    scene.Push({20, 0, 0}, 2);  // arrives after about 0.5 s, then pressed on

    ASSERT_EQ(scene.events.begin.size(), 1u);
    EXPECT_TRUE(scene.events.end.empty());
    const CollisionBegin& hit = scene.events.begin[0];
    // The wall came first, so it has the lower index and the normal points to the box.
    EXPECT_EQ(hit.a, scene.wall);
    EXPECT_EQ(hit.b, scene.box);
    EXPECT_NEAR(hit.normal.x, -1, 1e-3f);
    EXPECT_NEAR(hit.point.x, -0.5f, 0.1f);  // up to a step of travel deep
    EXPECT_GT(hit.impulse, 1.0f);

    scene.world.SetLinearVelocity(scene.box, {-3, 0, 0});
    scene.Push({0, 0, 0}, 0.5f);
    ASSERT_EQ(scene.events.end.size(), 1u);
    EXPECT_EQ(scene.events.end[0], (CollisionEnd{scene.wall, scene.box}));

    scene.world.SetLinearVelocity(scene.box, {4, 0, 0});
    scene.Push({20, 0, 0}, 1);
    EXPECT_EQ(scene.events.begin.size(), 2u);
}

TEST(PhysicsEventsTest, NormalPointsFromAToBWhicheverCameFirst) {
    // The box first this time: it is a, and the normal points at the wall.
    PhysicsWorld world(test::Weightless());
    const BodyId box = AddBox(world, BodyType::Dynamic, {-3, 0, 0});
    const BodyId wall = AddBox(world, BodyType::Static, {0, 0, 0}, {0.5f, 2, 2});
    world.SetLinearVelocity(box, {4, 0, 0});
    EventLog events;
    for (int i = 0; i < test::StepsIn(1); ++i) {
        world.Step(kStep);
        events.Take(world);
    }
    ASSERT_EQ(events.begin.size(), 1u);
    EXPECT_EQ(events.begin[0].a, box);
    EXPECT_EQ(events.begin[0].b, wall);
    EXPECT_NEAR(events.begin[0].normal.x, 1, 1e-3f);
}

TEST(PhysicsEventsTest, CompoundBodyBeginsOncePerBodyNotPerChild) {
    WallScene scene;
    BodyDef def = test::BoxDef(BodyType::Dynamic, {-3, 0, 0}, glm::vec3{0.3f});
    def.shapes = {ShapeDef::Box(glm::vec3{0.3f}).At({0, 0.6f, 0}),
                  ShapeDef::Box(glm::vec3{0.3f}).At({0, -0.6f, 0})};
    scene.world.DestroyBody(scene.box);
    scene.box = scene.world.CreateBody(def);
    scene.world.SetLinearVelocity(scene.box, {4, 0, 0});
    scene.Push({20, 0, 0}, 1.5f);
    EXPECT_EQ(scene.events.begin.size(), 1u);
}

TEST(PhysicsEventsTest, DestroyingATouchingBodyEndsItsContactNextStep) {
    WallScene scene;
    scene.world.SetLinearVelocity(scene.box, {4, 0, 0});
    scene.Push({20, 0, 0}, 1.5f);
    ASSERT_EQ(scene.events.begin.size(), 1u);

    const BodyId gone = scene.box;
    scene.world.DestroyBody(gone);
    scene.Push({0, 0, 0}, kStep);
    ASSERT_EQ(scene.events.end.size(), 1u);
    EXPECT_EQ(scene.events.end[0], (CollisionEnd{scene.wall, gone}));
    EXPECT_FALSE(scene.world.IsValid(scene.events.end[0].b));
}

TEST(PhysicsEventsTest, BeginsOfOneStepComeSortedByIndex) {
    PhysicsWorld world;
    test::AddGroundPlane(world);  // index 1: every box lands on it
    std::vector<BodyId> boxes;
    for (int i = 0; i < 6; ++i) boxes.push_back(AddBox(world, BodyType::Dynamic, {2.0f * i, 3, 0}));
    // Reused slots give the newest boxes low indices.
    world.DestroyBody(boxes[1]);
    world.DestroyBody(boxes[3]);
    boxes[1] = AddBox(world, BodyType::Dynamic, {2, 3, 0});
    boxes[3] = AddBox(world, BodyType::Dynamic, {6, 3, 0});
    // All resting on the ground at once.
    for (size_t i = 0; i < boxes.size(); ++i) world.SetPosition(boxes[i], {2.0f * i, 0.5f, 0});
    world.Step(kStep);

    const auto begins = world.GetCollisionEvents().begin;
    ASSERT_EQ(begins.size(), boxes.size());
    for (size_t i = 1; i < begins.size(); ++i) {
        EXPECT_EQ(begins[i].a.index, 1u);
        EXPECT_LT(begins[i - 1].b.index, begins[i].b.index);
    }
}

// --- Triggers --------------------------------------------------------------

// A body crossing a trigger zone 2 m wide, from x = -3 to x = 3 at 3 m/s.
struct TriggerCase {
    const char* name;
    BodyType moverType;
};

// Names the case in test listings instead of its bytes.
void PrintTo(const TriggerCase& c, std::ostream* os) {
    *os << c.name;
}

class PhysicsTriggerTest : public testing::TestWithParam<TriggerCase> {};

TEST_P(PhysicsTriggerTest, EnterOnceStayEveryStepInsideExitOnLeaving) {
    PhysicsWorld world(test::Weightless());
    const BodyId zone = AddTrigger(world, {0, 0, 0}, {1, 1, 1});
    const BodyId mover = AddBox(world, GetParam().moverType, {-3, 0, 0}, glm::vec3{0.25f});
    const float speed = 3;
    world.SetLinearVelocity(mover, {speed, 0, 0});

    EventLog events;
    int stepsWithStay = 0;
    int stepsOverlapping = 0;
    for (int i = 0; i < test::StepsIn(2); ++i) {
        const float x = -3 + speed * kStep * (i + 1);
        if (GetParam().moverType == BodyType::Kinematic) {
            world.MoveKinematic(mover, {x, 0, 0}, glm::quat{1, 0, 0, 0});
        }
        world.Step(kStep);
        events.Take(world);
        const auto stays = world.GetTriggerEvents().stay;
        if (!stays.empty()) ++stepsWithStay;
        ASSERT_LE(stays.size(), 1u);
        // Box faces meet at |x| < 1.25; a few centimetres of contact margin aside.
        const float centre = world.GetPosition(mover).x;
        if (std::abs(centre) < 1.2f) {
            ++stepsOverlapping;
            EXPECT_EQ(stays.size(), 1u) << "at x = " << centre;
        }
        if (std::abs(centre) > 1.35f) {
            EXPECT_TRUE(stays.empty()) << "at x = " << centre;
        }
    }
    ASSERT_EQ(events.enter.size(), 1u);
    ASSERT_EQ(events.exit.size(), 1u);
    EXPECT_EQ(events.enter[0], (TriggerEnter{zone, mover}));
    EXPECT_EQ(events.exit[0], (TriggerExit{zone, mover}));
    EXPECT_EQ(static_cast<int>(events.stay.size()), stepsWithStay);
    EXPECT_GE(stepsWithStay, stepsOverlapping);
    EXPECT_GT(stepsOverlapping, 30);
    // A trigger pushes nothing.
    EXPECT_TRUE(events.begin.empty());
    EXPECT_NEAR(world.GetPosition(mover).x, 3, 1e-3f);
}

INSTANTIATE_TEST_SUITE_P(Movers, PhysicsTriggerTest,
                         testing::Values(TriggerCase{"Dynamic", BodyType::Dynamic},
                                         TriggerCase{"Kinematic", BodyType::Kinematic}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PhysicsEventsTest, StaticBodiesInsideAStaticTriggerAreNotReported) {
    PhysicsWorld world;
    AddTrigger(world, {0, 0, 0}, {5, 5, 5});
    AddBox(world, BodyType::Static, {0, 0, 0});
    test::StepFor(world, 0.1f);
    EXPECT_TRUE(world.GetTriggerEvents().stay.empty());
}

TEST(PhysicsEventsTest, TriggerSeesAFallingBodyThatLandsInsideAndIsDestroyed) {
    PhysicsWorld world;
    test::AddGroundPlane(world);
    const BodyId water = AddTrigger(world, {0, 0.5f, 0}, {3, 0.5f, 3});
    const BodyId crate = AddBox(world, BodyType::Dynamic, {0, 3, 0});
    EventLog events;
    for (int i = 0; i < test::StepsIn(6); ++i) {
        world.Step(kStep);
        events.Take(world);
    }
    ASSERT_EQ(events.enter.size(), 1u);
    EXPECT_TRUE(events.exit.empty());
    // Resting inside, long enough to fall asleep: still reported every step.
    EXPECT_EQ(world.GetTriggerEvents().stay.size(), 1u);

    world.DestroyBody(crate);
    world.Step(kStep);
    const auto exits = world.GetTriggerEvents().exit;
    ASSERT_EQ(exits.size(), 1u);
    EXPECT_EQ(exits[0], (TriggerExit{water, crate}));
}

}  // namespace
}  // namespace siren
