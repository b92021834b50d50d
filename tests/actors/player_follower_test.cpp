/*
 * Tests a follower that turns and walks towards a target, stops for good once near it and falls
 * while off the ground. The world's CharacterLinks service supplies its controller as two
 * functions, one that reports ground and one that moves the body by a delta. The fixture answers
 * with a fake that records the deltas; the last test connects the physics layer's own character
 * instead. Steps are 0.02 s long, so gravity of 20 units per second squared adds 0.4 to the
 * falling speed on each step.
 */
#include "actors/player_follower.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/anim/animation.h"
#include "platform/physics/physics_world.h"
#include "tests/support/harness.h"

namespace siren {
namespace {

// Stands in for the engine's character controller: moves the transform by
// each delta and reports ground as the test says.
struct FakeController {
    bool grounded = true;
    // Displacements in units, one per move call, not velocities.
    std::vector<Vec3> moves;
};

class ActorPlayerFollower : public ::testing::Test {
protected:
    // The members, including the follower, already exist when this body runs. The controller
    // finder and the clips still arrive in time because no step has been taken yet.
    ActorPlayerFollower() {
        h.world.Service<CharacterLinks>().finder = [this](GameObject& o) {
            // The link keeps the transform's address, so it may be used only as long as the object
            // lives.
            Transform* t = &o.transform();
            return CharacterLink{[this] { return body.grounded; },
                                 [this, t](Vec3 d) {
                                     body.moves.push_back(d);
                                     t->SetPosition(t->position() + d);
                                 }};
        };
        auto& library = h.world.Service<AnimationLibrary>();
        // Empty clips are enough, since the tests look at which clip is chosen and not at any
        // motion.
        for (const char* clip : {"idle", "walk"}) {
            AnimationClip c;
            c.name = clip;
            library.AddClip(c);
        }
        // The player starts nothing by itself, so the clip the tests find comes from the follower.
        follower.AddComponent<ClipPlayer>().playOnEnable = false;
        follow.Idle = "idle";
        follow.Walk = "walk";
        follow.targetPlayer = &player;
    }
    // With the follower at the origin, the z position is also the distance it measures.
    void PlaceTarget(float distance) { player.transform().SetPosition({0, 0, distance}); }
    ClipPlayer& clips() { return *follower.GetComponent<ClipPlayer>(); }
    // One physics step each, 0.02 s.
    void Steps(int n) { h.world.RunFrames(n, 0.02f); }

    testing::Harness h;
    FakeController body;
    GameObject& player = h.Object("player");
    GameObject& follower = h.Object("follower");
    PlayerFollower& follow = follower.AddComponent<PlayerFollower>();
};

// Three identical lines in three steps show that the distance is logged once per step and that the
// follower has stayed where it was.
TEST_F(ActorPlayerFollower, OutOfRangeItOnlyLogsTheDistance) {
    PlaceTarget(25);
    Steps(3);
    EXPECT_EQ(h.log.Count("Distance: 25"), 3);
    EXPECT_FALSE(h.log.Contains("InSide Outer IF"));
    EXPECT_TRUE(body.moves.empty());
    EXPECT_EQ(clips().clip, "idle");
    EXPECT_EQ(clips().wrapMode, WrapMode::Loop) << "the start's looping idle is left alone";
}

TEST_F(ActorPlayerFollower, InRangeItTurnsAndWalksToTheTarget) {
    follower.transform().SetEulerAngles({0, 90, 0});  // facing +x, target along +z
    PlaceTarget(10);
    Steps(1);
    EXPECT_TRUE(h.log.Contains("InSide Outer IF"));
    EXPECT_TRUE(h.log.Contains("Inside Inner IF"));
    ASSERT_EQ(body.moves.size(), 1u);
    // A fifth of the way round from +x to +z, then 60 units per second along it.
    const Vec3 forward = follower.transform().forward();
    // A fifth of 90 degrees is 18, so the facing is about (0.95, 0, 0.31), which both limits
    // allow.
    EXPECT_GT(forward.z, 0.2f);
    EXPECT_GT(forward.x, 0.9f);
    // The velocity is scaled by the step: 60 * 0.02 gives 1.2 units forward, and the 0.4 of
    // gravity gives 0.008 down.
    const Vec3 expected = (forward * 60.0f - Vec3(0, 20 * 0.02f, 0)) * 0.02f;
    EXPECT_NEAR(glm::distance(body.moves[0], expected), 0, 1e-4);
    EXPECT_EQ(clips().clip, "walk");
    EXPECT_EQ(clips().wrapMode, WrapMode::Once);

    // At 1.2 units a step, 60 steps leave ample time to finish the turn and cover the 10 units.
    Steps(60);
    EXPECT_TRUE(follow.isNear()) << "it came within 3 units and arrived";
    EXPECT_EQ(clips().clip, "idle");
    // The wrap mode tells this idle from the one at the start, which loops.
    EXPECT_EQ(clips().wrapMode, WrapMode::Once);
}

// Two units is within the near distance of 3, so it arrives on the first step without moving. The
// target then goes to 12, a distance that is walked in the physics test, to show that arrival is
// not undone.
TEST_F(ActorPlayerFollower, OnceArrivedItNeverFollowsAgain) {
    PlaceTarget(2);
    Steps(1);
    EXPECT_TRUE(follow.isNear());
    EXPECT_EQ(clips().clip, "idle");
    EXPECT_EQ(clips().wrapMode, WrapMode::Once);
    PlaceTarget(12);
    Steps(10);
    EXPECT_TRUE(body.moves.empty());
    EXPECT_FALSE(h.log.Contains("InSide Outer IF"));
    EXPECT_EQ(follower.transform().position(), Vec3(0));
}

// The falling speed carries over from step to step, from -0.4 after the first to -2 after the
// fifth.
TEST_F(ActorPlayerFollower, InTheAirGravityBuildsUpEveryStep) {
    PlaceTarget(15);
    body.grounded = false;
    for (int step = 1; step <= 5; ++step) {
        Steps(1);
        EXPECT_NEAR(follow.moveDirection().y, -0.4f * float(step), 1e-5) << "step " << step;
        EXPECT_NEAR(follow.moveDirection().z, 0, 1e-6) << "no forward push off the ground";
    }
    EXPECT_FALSE(h.log.Contains("Inside Inner IF"));
    body.grounded = true;
    Steps(1);
    // Landing drops the accumulated fall: y is one step's 0.4, not the 2.4 that carrying on would
    // give.
    const Vec3 landed = follower.transform().forward() * 60.0f - Vec3(0, 0.4f, 0);
    EXPECT_NEAR(glm::distance(follow.moveDirection(), landed), 0, 1e-3)
        << "on the ground the motion starts afresh along its facing";
}

// On the physics layer's own character controller: a capsule dropped from 3
// units falls under the follower's gravity, lands, then walks the ground.
struct PhysicsStepper : WorldService {
    explicit PhysicsStepper(World& w) : world(w) {}
    // Advances the physics by the world's own fixed step, so the character's simulation and the
    // follower share one clock.
    void FixedStep() override { physics.Step(world.time().fixedDeltaTime); }
    World& world;
    PhysicsWorld physics;
};

TEST(ActorPlayerFollowerPhysics, FallsLandsAndWalksOnTheCharacterController) {
    testing::Harness h;
    PhysicsWorld& physics = h.world.Service<PhysicsStepper>().physics;
    BodyDef ground;
    ground.type = BodyType::Static;
    ground.shapes = {ShapeDef::Plane()};
    ASSERT_TRUE(physics.CreateBody(ground));
    CharacterDef def;
    def.position = {0, 3, 0};
    const CharacterId character = physics.CreateCharacter(def);
    h.world.Service<CharacterLinks>().finder = [&](GameObject& o) {
        Transform* t = &o.transform();
        return CharacterLink{[&physics, character] { return physics.IsGrounded(character); },
                             [&physics, character, t](Vec3 d) {
                                 // A move can be cut short by the ground, so the transform takes
                                 // the position the physics reached instead of adding the
                                 // requested delta itself.
                                 physics.Move(character, d);
                                 t->SetPosition(physics.GetPosition(character));
                             }};
    };
    GameObject& player = h.Object("player");
    // A height of 1 is where the capsule comes to rest, so after landing the 12 units lie along
    // the ground.
    player.transform().SetPosition({0, 1, 12});
    GameObject& follower = h.Object("follower");
    // The transform and the physics character must start at the same place, because the finder's
    // link copies the position only when it moves.
    follower.transform().SetPosition(def.position);
    auto& follow = follower.AddComponent<PlayerFollower>();
    follow.targetPlayer = &player;

    int airSteps = 0;
    // The limit of 100 steps turns a capsule that never lands into a failed assertion instead of
    // an endless loop.
    while (!physics.IsGrounded(character) && airSteps < 100) {
        h.world.RunFrames(1, 0.02f);
        ++airSteps;
        ASSERT_NEAR(follow.moveDirection().y, -0.4f * float(airSteps), 1e-4) << "step " << airSteps;
    }
    ASSERT_TRUE(physics.IsGrounded(character)) << "it never landed";
    // Step n falls 0.008 * n units, so the 2 units from height 3 to 1 take about 22 steps.
    EXPECT_GT(airSteps, 15);
    EXPECT_NEAR(follower.transform().position().y, 1, 0.05f);
    EXPECT_FALSE(h.log.Contains("Inside Inner IF"));

    // Ground was reached by the end of the last step, so the next one is the first that can walk.
    h.world.RunFrames(1, 0.02f);
    EXPECT_TRUE(h.log.Contains("Inside Inner IF"));
    // Getting within 3 units takes about 8 steps of 1.2, so 30 are plenty.
    h.world.RunFrames(30, 0.02f);
    EXPECT_TRUE(follow.isNear()) << "walked the 12 units and arrived";
    EXPECT_LT(glm::distance(follower.transform().position(), player.transform().position()), 3.1f);
    EXPECT_NEAR(follower.transform().position().y, 1, 0.05f) << "on the ground all the way";
}

}  // namespace
}  // namespace siren
