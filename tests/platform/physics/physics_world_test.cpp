/*
 * Exercises PhysicsWorld through its public calls: the tests create bodies from definitions, act
 * on them through the returned ids, step at 0.02 s and read poses, velocities, ray hits or log
 * lines back. Worlds are built afresh per test, or per case inside a loop, so ids and body counts
 * do not carry over. Values that must not change at all, such as frozen axes, are compared
 * exactly, while simulated results get a tolerance. The ground tests run one body over three kinds
 * of floor, and RamScene supplies the collision used by the constraint tests.
 */
#include "platform/physics/physics_world.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>

#include "platform/core/log.h"
#include "tests/platform/physics/physics_scene.h"

namespace siren {
namespace {

using test::AddBox;
using test::AddGroundPlane;
using test::kStep;
using test::StepFor;

// --- Resting on the ground -------------------------------------------------

struct GroundCase {
    // Serves as the test name suffix as well as the printed value, so it must be unique in the
    // suite and hold only characters GoogleTest accepts in names.
    const char* name;
    // Must leave the floor's surface at y = 0, because the shared test expects the box to rest at
    // a fixed height.
    std::function<BodyId(PhysicsWorld&)> addGround;
};

// Two triangles form a 100 m square at y = 0. The index order makes both face up: for 0, 2, 1 the
// edges (100, 0, 100) and (100, 0, 0) have a cross product along +y. Swapping two indices of a
// triangle would turn it to face down.
BodyId GroundMesh(PhysicsWorld& world) {
    BodyDef def;
    def.type = BodyType::Static;
    def.shapes = {ShapeDef::Mesh({{-50, 0, -50}, {50, 0, -50}, {50, 0, 50}, {-50, 0, 50}},
                                 {0, 2, 1, 0, 3, 2})};
    return world.CreateBody(def);
}

// Names the case in test listings instead of its bytes.
void PrintTo(const GroundCase& c, std::ostream* os) {
    *os << c.name;
}

class PhysicsWorldGroundTest : public testing::TestWithParam<GroundCase> {};

TEST_P(PhysicsWorldGroundTest, DroppedBoxComesToRestOnTheGround) {
    PhysicsWorld world;
    ASSERT_TRUE(GetParam().addGround(world));
    // The off-centre start at x = 0.3, z = -0.2 shows sideways drift. Falling the 2.5 m to contact
    // takes about 0.7 s, which leaves over 2 s of the 3 s run for settling.
    const BodyId box = AddBox(world, BodyType::Dynamic, {0.3f, 3, -0.2f});
    StepFor(world, 3);

    const glm::vec3 p = world.GetPosition(box);
    // With a half extent of 0.5 the centre rests at y = 0.5; the 0.03 allows for slight sinking at
    // the contact.
    EXPECT_NEAR(p.y, 0.5f, 0.03f);
    EXPECT_NEAR(p.x, 0.3f, 0.01f);
    EXPECT_NEAR(p.z, -0.2f, 0.01f);
    EXPECT_LT(glm::length(world.GetLinearVelocity(box)), 0.05f);
    // Flat on its face, not tipped.
    EXPECT_GT(std::abs(glm::dot(world.GetRotation(box) * glm::vec3{0, 1, 0}, {0, 1, 0})), 0.999f);
}

INSTANTIATE_TEST_SUITE_P(
    Grounds, PhysicsWorldGroundTest,
    testing::Values(GroundCase{"Plane", AddGroundPlane}, GroundCase{"Mesh", GroundMesh},
                    GroundCase{"Box",
                               [](PhysicsWorld& w) {
                                   // Centre at y = -1 plus a half height of 1 puts the top face at
                                   // y = 0, level with the plane and the mesh.
                                   return AddBox(w, BodyType::Static, {0, -1, 0}, {50, 1, 50});
                               }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PhysicsWorldTest, GravityIsEarthsAndAFreeBodyFallsByIt) {
    PhysicsWorld world;
    EXPECT_EQ(world.GetGravity(), glm::vec3(0, -9.81f, 0));
    const BodyId ball = world.CreateBody([] {
        BodyDef def;
        def.shapes = {ShapeDef::Sphere(0.2f)};
        def.position = {0, 100, 0};
        def.angularDamping = 0;
        return def;
    }());
    // One second is 50 steps, each adding 9.81 * 0.02 = 0.1962 m/s, which gives 9.81 m/s. The ball
    // falls about 5 m from y = 100 in an otherwise empty world, so no contact disturbs the sum.
    StepFor(world, 1);
    EXPECT_NEAR(world.GetLinearVelocity(ball).y, -9.81f, 0.01f);
}

// --- Ids -------------------------------------------------------------------

TEST(PhysicsWorldTest, DestroyedIdsStayInvalidWhenTheirSlotIsReused) {
    PhysicsWorld world;
    const BodyId first = AddBox(world, BodyType::Dynamic, {0, 5, 0});
    world.SetUserData(first, 42);
    EXPECT_TRUE(world.IsValid(first));
    EXPECT_EQ(world.GetUserData(first), 42u);

    world.DestroyBody(first);
    // Created right after the destroy so that it takes over the freed slot; the checks below
    // depend on that reuse.
    const BodyId second = AddBox(world, BodyType::Dynamic, {7, 5, 0});

    EXPECT_FALSE(world.IsValid(first));
    EXPECT_TRUE(world.IsValid(second));
    // The index alone cannot tell the two bodies apart. The generation changes on reuse, and that
    // is what makes the old id stale.
    EXPECT_EQ(second.index, first.index);
    EXPECT_NE(second.generation, first.generation);
    EXPECT_EQ(world.BodyCount(), 1);
    // A stale id reaches nothing: not the new occupant of its slot.
    world.SetPosition(first, {100, 100, 100});
    world.DestroyBody(first);
    EXPECT_TRUE(world.IsValid(second));
    EXPECT_EQ(world.GetPosition(second), glm::vec3(7, 5, 0));
    // Reading through a stale id gives 0, not the 42 stored before the body was destroyed.
    EXPECT_EQ(world.GetUserData(first), 0u);
    EXPECT_FALSE(world.IsValid(BodyId{}));
}

// Runs each faulty definition against a fresh world and log, so one case cannot affect the counts
// of the next. A refused definition must return a false id, add no body and log one error that
// names the problem.
TEST(PhysicsWorldTest, BadDefinitionsAreLoggedAndGiveNoBody) {
    struct Case {
        const char* what;
        // Changes a default definition so that it has the one fault under test. A second reported
        // fault would break the check for a single log line.
        std::function<void(BodyDef&)> spoil;
        const char* expected;
    };
    const Case cases[] = {
        {"no shape", [](BodyDef& d) { d.shapes.clear(); }, "at least one shape"},
        {"no mass", [](BodyDef& d) { d.mass = 0; }, "mass above zero"},
        {"flat box",
         [](BodyDef& d) {
             d.shapes = {ShapeDef::Box({1, 0, 1})};
         },
         "shape 0 (box): half extents must be above zero"},
        {"dynamic plane", [](BodyDef& d) { d.shapes = {ShapeDef::Plane()}; },
         "shape 0 (plane): a plane only fits a static body"},
        {"index past vertices",
         [](BodyDef& d) {
             d.type = BodyType::Static;
             // Three vertices allow indices 0 to 2, so 3 is the first value out of range.
             d.shapes = {ShapeDef::Mesh({{0, 0, 0}, {1, 0, 0}, {0, 0, 1}}, {0, 1, 3})};
         },
         "index 3 is past the 3 vertices"},
        {"placed mesh",
         [](BodyDef& d) {
             d.type = BodyType::Static;
             d.shapes = {
                 ShapeDef::Mesh({{0, 0, 0}, {1, 0, 0}, {0, 0, 1}}, {0, 1, 2}).At({0, 1, 0})};
         },
         "without a local position"},
        {"zero rotation",
         [](BodyDef& d) {
             // A quaternion of length zero cannot be normalised, so it stands for no rotation at
             // all.
             d.rotation = glm::quat{0, 0, 0, 0};
         },
         "rotation must be a finite, non-zero quaternion"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PhysicsWorld world;
        LogCapture log;
        BodyDef def;
        c.spoil(def);
        EXPECT_FALSE(world.CreateBody(def));
        EXPECT_EQ(world.BodyCount(), 0);
        // Stops here unless there is one line, since the checks below read lines()[0].
        ASSERT_EQ(log.lines().size(), 1u);
        EXPECT_EQ(log.lines()[0].level, LogLevel::Error);
        EXPECT_NE(log.lines()[0].text.find(c.expected), std::string::npos) << log.lines()[0].text;
    }
}

// --- Poses -----------------------------------------------------------------

TEST(PhysicsWorldTest, PositionIsTheOriginNotTheMassCentre) {
    PhysicsWorld world(test::Weightless());
    BodyDef def = test::BoxDef(BodyType::Dynamic, {1, 2, 3}, {0.5f, 0.5f, 0.5f});
    // Puts the mass centre 0.4 below the origin, at (1, 1.6, 3) in the world, so that mixing up
    // the two points shows in the results.
    def.centerOfMass = {0, -0.4f, 0};
    const BodyId body = world.CreateBody(def);
    EXPECT_EQ(world.GetPosition(body), glm::vec3(1, 2, 3));

    // Turning about the origin keeps the origin where it is.
    const glm::quat quarter = glm::angleAxis(glm::half_pi<float>(), glm::vec3{0, 0, 1});
    // The mass centre swings to (1.4, 2, 3) while the origin stays. Turning about the mass centre
    // instead would carry the origin to (0.6, 1.6, 3).
    world.SetRotation(body, quarter);
    const glm::vec3 p = world.GetPosition(body);
    EXPECT_NEAR(glm::distance(p, glm::vec3(1, 2, 3)), 0, 1e-5f);
    // A quaternion and its negation describe the same rotation, so the sign of the dot product is
    // ignored.
    EXPECT_NEAR(std::abs(glm::dot(world.GetRotation(body), quarter)), 1, 1e-6f);
}

TEST(PhysicsWorldTest, KinematicMovesCarryVelocityAndTeleportsDoNot) {
    PhysicsWorld world;
    const BodyId mover = AddBox(world, BodyType::Kinematic, {0, 1, 0});
    // The move takes effect during the next step: 0.1 m in 0.02 s gives the mover 5 m/s. The
    // quaternion lists w first, so this one is the identity.
    world.MoveKinematic(mover, {0.1f, 1, 0}, glm::quat{1, 0, 0, 0});
    world.Step(kStep);
    EXPECT_NEAR(world.GetLinearVelocity(mover).x, 0.1f / kStep, 1e-3f);
    EXPECT_NEAR(world.GetPosition(mover).x, 0.1f, 1e-6f);

    // Taken as a move, this jump of 49.9 m in one step would mean about 2495 m/s. It must also
    // clear the 5 m/s left from the step before.
    world.SetPosition(mover, {50, 1, 0});
    world.Step(kStep);
    EXPECT_NEAR(glm::length(world.GetLinearVelocity(mover)), 0, 1e-4f);
}

TEST(PhysicsWorldTest, KinematicBodyPushesADynamicOne) {
    PhysicsWorld world;
    AddGroundPlane(world);
    const BodyId pusher = AddBox(world, BodyType::Kinematic, {-2, 0.5f, 0});
    // Starts with its underside 0.1 above the ground, so the half second of stepping below lets it
    // land before the pusher arrives.
    const BodyId crate = AddBox(world, BodyType::Dynamic, {0, 0.5f, 0}, {0.4f, 0.4f, 0.4f});
    StepFor(world, 0.5f);
    for (int i = 0; i < 100; ++i) {
        // A new target every step keeps the pusher at 0.04 / 0.02 = 2 m/s. The faces meet near x =
        // -0.9, and at the end the crate's centre should be near 2 + 0.5 + 0.4 = 2.9.
        world.MoveKinematic(pusher, {-2 + 0.04f * (i + 1), 0.5f, 0}, glm::quat{1, 0, 0, 0});
        world.Step(kStep);
    }
    // The pusher ends at x = 2; the crate stays ahead of it.
    EXPECT_GT(world.GetPosition(crate).x, 2.8f);
    EXPECT_NEAR(world.GetPosition(pusher).x, 2, 1e-4f);
}

TEST(PhysicsWorldTest, DisabledBodyNeitherFallsNorTouches) {
    PhysicsWorld world;
    const BodyId box = AddBox(world, BodyType::Dynamic, {0, 5, 0});
    world.SetEnabled(box, false);
    StepFor(world, 1);
    EXPECT_EQ(world.GetPosition(box), glm::vec3(0, 5, 0));
    // The ray runs straight through the box at y = 5, and with no ground in this world a disabled
    // body must leave it without a hit.
    EXPECT_FALSE(world.Raycast({0, 10, 0}, {0, 0, 0}));

    world.SetEnabled(box, true);
    StepFor(world, 0.5f);
    // Half a second of free fall covers about 1.2 m, taking the box from 5 to roughly 3.8.
    EXPECT_LT(world.GetPosition(box).y, 4.0f);
}

TEST(PhysicsWorldTest, BadStepIsLoggedAndSkipped) {
    PhysicsWorld world;
    const BodyId box = AddBox(world, BodyType::Dynamic, {0, 5, 0});
    LogCapture log;
    world.Step(0);
    world.Step(-kStep);
    EXPECT_EQ(world.GetPosition(box), glm::vec3(0, 5, 0));
    // The text includes the rejected value, so the negative step logs a different line. That is
    // why this message counts once while the log holds two lines.
    EXPECT_EQ(log.Count("PhysicsWorld: Step needs a time step above zero, got 0.000000; the step "
                        "was skipped"),
              1);
    EXPECT_EQ(log.lines().size(), 2u);
}

// --- Forces ----------------------------------------------------------------

TEST(PhysicsWorldTest, ForceActsForOneStepAndImpulseAtOnce) {
    PhysicsWorld world(test::Weightless());
    BodyDef def = test::BoxDef(BodyType::Dynamic, {0, 0, 0}, glm::vec3{0.5f});
    def.mass = 2;
    const BodyId body = world.CreateBody(def);

    world.AddImpulse(body, {4, 0, 0});
    // 4 N s on 2 kg gives 2 m/s, read before any step has run.
    EXPECT_NEAR(world.GetLinearVelocity(body).x, 2, 1e-6f);

    world.AddForce(body, {0, 0, 100});
    world.Step(kStep);
    // The second step shows that the force is gone: if it lasted, z would reach 2 m/s.
    world.Step(kStep);
    // 100 N on 2 kg for one step of 0.02 s.
    EXPECT_NEAR(world.GetLinearVelocity(body).z, 1, 1e-4f);
}

// --- Raycast ---------------------------------------------------------------

TEST(PhysicsWorldTest, RaycastFindsTheClosestSolidAndSkipsWhatItIsTold) {
    PhysicsWorld world;
    const BodyId ground = AddGroundPlane(world);
    const BodyId near = AddBox(world, BodyType::Static, {0, 2, 0});
    const BodyId trigger = test::AddTrigger(world, {0, 5, 0}, glm::vec3{0.5f});

    // The arguments are two end points, not an origin and a direction. The segment is 20 long and
    // meets the box top at y = 2.5 after 7.5, a fraction of 0.375. The trigger at y = 5 lies
    // nearer but is passed over by default.
    const auto hit = world.Raycast({0, 10, 0}, {0, -10, 0});
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->body, near);
    EXPECT_NEAR(hit->point.y, 2.5f, 1e-3f);
    EXPECT_NEAR(hit->normal.y, 1, 1e-4f);
    EXPECT_NEAR(hit->fraction, 7.5f / 20, 1e-4f);

    RayFilter withTriggers;
    withTriggers.hitTriggers = true;
    EXPECT_EQ(world.Raycast({0, 10, 0}, {0, -10, 0}, withTriggers)->body, trigger);

    RayFilter skipBox;
    skipBox.ignore = near;
    EXPECT_EQ(world.Raycast({0, 10, 0}, {0, -10, 0}, skipBox)->body, ground);

    // The segment ends at y = 8, above the trigger's top at 5.5, so it reaches nothing.
    EXPECT_FALSE(world.Raycast({0, 10, 0}, {0, 8, 0}));
}

// --- Movement constraints --------------------------------------------------

// A box rolled into another: the rammer gets 6 m/s towards the target.
struct RamScene {
    PhysicsWorld world;
    BodyId target, rammer;

    RamScene() {
        AddGroundPlane(world);
        target = AddBox(world, BodyType::Dynamic, {0, 0.5f, 0});
        rammer = AddBox(world, BodyType::Dynamic, {-3, 0.5f, 0});
        // Lets both boxes settle, so later movement of the target comes from the ram and not from
        // landing.
        StepFor(world, 0.5f);
    }
    // Sets the speed but not the place, so a second ram needs the rammer put back first. The
    // facing sides start 2 m apart, which the box covers within the one second run.
    void Ram() {
        world.SetLinearVelocity(rammer, {6, 0, 0});
        StepFor(world, 1);
    }
};

TEST(PhysicsWorldConstraintsTest, FrozenBodyStaysWhenHitAndMovesAgainWhenReleased) {
    RamScene scene;
    PhysicsWorld& world = scene.world;
    world.SetConstraints(scene.target, Constraints::FreezeAll);
    const glm::vec3 held = world.GetPosition(scene.target);
    const glm::quat heldRotation = world.GetRotation(scene.target);

    scene.Ram();
    EXPECT_EQ(world.GetPosition(scene.target), held);
    EXPECT_EQ(world.GetRotation(scene.target), heldRotation);
    EXPECT_EQ(world.GetLinearVelocity(scene.target), glm::vec3(0));
    // It stopped the rammer like a wall would.
    EXPECT_LT(world.GetPosition(scene.rammer).x, held.x - 0.9f);

    // Released without a push of its own; the next ram has to be able to move it again.
    world.SetConstraints(scene.target, Constraints::None);
    world.SetPosition(scene.rammer, {-3, 0.5f, 0});
    scene.Ram();
    EXPECT_GT(world.GetPosition(scene.target).x, held.x + 0.5f);
}

TEST(PhysicsWorldConstraintsTest, EachFrozenAxisKeepsItsValueAndLosesItsVelocity) {
    const Constraints axes[] = {Constraints::FreezePositionX, Constraints::FreezePositionY,
                                Constraints::FreezePositionZ};
    for (int axis = 0; axis < 3; ++axis) {
        SCOPED_TRACE(axis);
        PhysicsWorld world;
        AddGroundPlane(world);
        const BodyId body = AddBox(world, BodyType::Dynamic, {0, 3, 0});
        // Set before the freeze, so the constraint has an existing velocity to remove on whichever
        // axis is under test.
        world.SetLinearVelocity(body, {2, 4, -3});
        world.SetConstraints(body, axes[axis]);
        EXPECT_EQ(world.GetLinearVelocity(body)[axis], 0);
        // Twenty steps are 0.4 s. With an upward speed of 4 m/s the box is still near y = 3.8 by
        // then, so it neither lands nor passes its start height again, and the free axes differ
        // from where they began.
        for (int i = 0; i < 20; ++i) {
            world.Step(kStep);
            EXPECT_EQ(world.GetPosition(body)[axis], glm::vec3(0, 3, 0)[axis]);
            EXPECT_EQ(world.GetLinearVelocity(body)[axis], 0);
        }
        // The free axes still move.
        for (int other = 0; other < 3; ++other) {
            if (other != axis) {
                EXPECT_NE(world.GetPosition(body)[other], glm::vec3(0, 3, 0)[other]);
            }
        }
        // A new velocity on the frozen axis is dropped too.
        glm::vec3 push{0};
        push[axis] = 5;
        world.SetLinearVelocity(body, push);
        EXPECT_EQ(world.GetLinearVelocity(body)[axis], 0);
    }
}

TEST(PhysicsWorldConstraintsTest, FreezingAllButHeightLetsAVehicleSettle) {
    // The arrival cut-scene freezes the car, then frees its height.
    PhysicsWorld world;
    AddGroundPlane(world);
    const BodyId body = AddBox(world, BodyType::Dynamic, {2, 3, 1});
    world.SetConstraints(body, Constraints::FreezeAll);
    StepFor(world, 0.5f);
    EXPECT_EQ(world.GetPosition(body), glm::vec3(2, 3, 1));

    // Clearing one bit leaves the other two position axes and the rotation frozen, so the box
    // drops straight down from y = 3 to rest at 0.5.
    world.SetConstraints(body, Constraints::FreezeAll & ~Constraints::FreezePositionY);
    EXPECT_EQ(world.GetConstraints(body), Constraints::FreezePositionX |
                                              Constraints::FreezePositionZ |
                                              Constraints::FreezeRotation);
    StepFor(world, 2);
    EXPECT_NEAR(world.GetPosition(body).y, 0.5f, 0.03f);
    EXPECT_EQ(world.GetPosition(body).x, 2);
    EXPECT_EQ(world.GetPosition(body).z, 1);
}

TEST(PhysicsWorldConstraintsTest, FrozenRotationSurvivesAnOffCentreHit) {
    RamScene scene;
    PhysicsWorld& world = scene.world;
    world.SetConstraints(scene.target, Constraints::FreezeRotation);
    const glm::quat held = world.GetRotation(scene.target);
    // Both boxes are 1 m wide, so an offset of 0.6 leaves 0.4 m of overlap. The push misses the
    // target's centre and would spin it about the vertical axis if rotation were free.
    world.SetPosition(scene.rammer, {-3, 0.5f, 0.6f});  // hits one corner
    scene.Ram();
    EXPECT_GT(world.GetPosition(scene.target).x, 0.5f);
    EXPECT_EQ(world.GetRotation(scene.target), held);
    EXPECT_EQ(world.GetAngularVelocity(scene.target), glm::vec3(0));
}

}  // namespace
}  // namespace siren
