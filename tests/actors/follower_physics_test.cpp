/*
 * Runs PlayerFollower against the physics engine, with a real ground and character controller.
 * FollowerScene puts the player at z = 10 and the follower at a chosen start; the tests then step
 * the world and look at where the follower came to rest and whether it counts itself near.
 */
#include <gtest/gtest.h>

#include "actors/player_follower.h"
#include "platform/anim/animation.h"
#include "tests/platform/physics/engine_scene.h"

namespace siren {
namespace {

using testing::Box;
using testing::Ground;
using testing::Harness;
using testing::Steps;

// A follower on the engine's character controller, on a real ground.
struct FollowerScene {
    Harness h;
    GameObject& ground = Ground(h);
    GameObject& target = h.Object("Player");
    GameObject& follower = h.Object("Follower");
    CharacterController& controller = follower.AddComponent<CharacterController>();
    PlayerFollower* follow = nullptr;

    explicit FollowerScene(Vec3 start) {
        // The clips are in the library before the follower is given their names.
        for (const char* clip : {"idle", "walk"}) {
            AnimationClip c;
            c.name = clip;
            h.world.Service<AnimationLibrary>().AddClip(c);
        }
        follower.transform().SetPosition(start);
        follower.AddComponent<ClipPlayer>().playOnEnable = false;
        follow = &follower.AddComponent<PlayerFollower>();
        follow->Idle = "idle";
        follow->Walk = "walk";
        follow->targetPlayer = &target;
        target.transform().SetPosition({0, 1, 10});
    }
};

TEST(PhysicsPlayerFollowerTest, WalksOnTheGroundToThePlayerAndStops) {
    FollowerScene s({0, 1, 0});
    Steps(s.h, 40);
    EXPECT_TRUE(s.follow->isNear());
    const Vec3 at = s.follower.transform().position();
    EXPECT_NEAR(at.y, 1, 0.05f);  // the capsule's foot on the ground
    EXPECT_LE(glm::distance(at, s.target.transform().position()), 3.0f);
    EXPECT_TRUE(s.controller.isGrounded());
}

TEST(PhysicsPlayerFollowerTest, FallsUntilGroundedAndIsStoppedByWalls) {
    // Starts 3 units above its resting height of 1, so it has to fall as well as walk.
    FollowerScene s({0, 4, 0});
    Box(s.h, "Fence", {0, 1, 5}, {8, 2, 0.5f});
    Steps(s.h, 60);
    const Vec3 at = s.follower.transform().position();
    EXPECT_NEAR(at.y, 1, 0.05f);
    // The fence is 0.5 deep around z = 5, so its near face is at 4.75; less 0.5 for the radius and
    // with 0.05 of slack, the limit is 4.3.
    EXPECT_LT(at.z, 4.75f - 0.5f + 0.05f);  // the fence's face less the radius
    EXPECT_FALSE(s.follow->isNear());
}

}  // namespace
}  // namespace siren
