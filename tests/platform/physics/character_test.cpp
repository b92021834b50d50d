/*
 * Drives a physics character over ground, walls, ramps and triggers and checks where it ends up
 * and what it reports. CharacterScene builds a world with a ground plane and one character, and
 * its walker turns a walking velocity into one Move and one world Step at a time. The velocity is
 * kept between Walk calls, so a fall begun in one call goes on in the next. Scenes start at y = 3
 * to test falling, or at 1.05, just above the standing height of 1.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/core/log.h"
#include "platform/physics/physics_world.h"
#include "tests/platform/physics/physics_scene.h"

namespace siren {
namespace {

using test::AddBox;
using test::kStep;

// Walks like the scenes' follower does: when grounded the motion is the walk,
// and gravity pulls at it every step whether grounded or not.
struct Walker {
    PhysicsWorld& world;
    CharacterId id;
    // Velocity, not displacement. In the air it is not replaced by the walk, so a fall speeds up
    // and the sideways speed of the last grounded step is kept.
    glm::vec3 motion{0};
    // Holds the result of the latest Move only; hits from earlier steps are overwritten.
    CharacterHits lastHits = CharacterHits::None;
    static constexpr float kGravity = 20;

    void Walk(glm::vec3 walk, float seconds) {
        for (int i = 0; i < test::StepsIn(seconds); ++i) {
            // Reads the ground state left by the previous step. The assignment replaces y too, so
            // fall speed does not pile up while standing, and the gravity added next presses the
            // character down again.
            if (world.IsGrounded(id)) motion = walk;
            motion.y -= kGravity * kStep;
            lastHits = world.Move(id, motion * kStep);
            world.Step(kStep);
        }
    }
    glm::vec3 Position() const { return world.GetPosition(id); }
};

struct CharacterScene {
    // Must stay declared before ground and walker, whose initializers use it.
    PhysicsWorld world;
    BodyId ground = test::AddGroundPlane(world);
    CharacterId character;
    // The id is empty until the constructor body has created the character and filled it in.
    Walker walker{world, {}};

    explicit CharacterScene(glm::vec3 start = {0, 3, 0}) {
        CharacterDef def;
        def.position = start;
        character = world.CreateCharacter(def);
        walker.id = character;
    }
};

TEST(PhysicsCharacterTest, FallsOntoTheGroundAndStaysGroundedThere) {
    CharacterScene scene;
    EXPECT_FALSE(scene.world.IsGrounded(scene.character));
    // Falling 0.2 s at 20 m/s² covers about 0.4 m, from 3 to 2.6. The 2 m to standing height take
    // about 0.45 s, so the 1.5 s walk below leaves ample time to land.
    scene.walker.Walk({0, 0, 0}, 0.2f);
    EXPECT_FALSE(scene.world.IsGrounded(scene.character));  // still in the air

    scene.walker.Walk({0, 0, 0}, 1.5f);
    // Standing: the capsule's foot is a skin's width above the plane.
    for (int i = 0; i < 20; ++i) {
        // One step per pass, so a ground state that flickers between steps is caught.
        scene.walker.Walk({0, 0, 0}, kStep);
        EXPECT_TRUE(scene.world.IsGrounded(scene.character));
        EXPECT_NEAR(scene.walker.Position().y, 1.0f, 0.03f);
        EXPECT_GE(scene.walker.Position().y, 0.995f);
    }
    EXPECT_EQ(scene.walker.lastHits, CharacterHits::Below);
}

TEST(PhysicsCharacterTest, WallStopsItAndItSlidesAlong) {
    CharacterScene scene({0, 1.05f, 0});
    AddBox(scene.world, BodyType::Static, {5, 2, 0}, {0.5f, 2, 20});  // face at x = 4.5
    scene.walker.Walk({4, 0, 0}, 2);
    // Unhindered, 4 m/s for 2 s would reach x = 8. The tolerance here works both ways; the check
    // after it allows stopping short of 4.0 but not sinking into the wall.
    EXPECT_NEAR(scene.walker.Position().x, 4.5f - 0.5f, 0.03f);
    EXPECT_LE(scene.walker.Position().x, 4.0f);
    EXPECT_TRUE(HasAny(scene.walker.lastHits, CharacterHits::Sides));
    EXPECT_TRUE(scene.world.IsGrounded(scene.character));

    const float zBefore = scene.walker.Position().z;
    // The x part is blocked by the wall, while the z part of 3 m/s for 1 s should still give about
    // 3 m.
    scene.walker.Walk({3, 0, 3}, 1);
    EXPECT_LE(scene.walker.Position().x, 4.0f);
    EXPECT_NEAR(scene.walker.Position().z - zBefore, 3, 0.2f);
}

TEST(PhysicsCharacterTest, ClimbsWalkableSlopesAndNotSteepOnes) {
    struct Case {
        float degrees;
        bool climbs;
    };
    // The default slope limit is 45 degrees.
    for (const Case c : {Case{20, true}, Case{40, true}, Case{50, false}, Case{60, false}}) {
        SCOPED_TRACE(c.degrees);
        CharacterScene scene({-2, 1.05f, 0});
        // The turn about z lifts the ramp's +x end. Its top face leaves the ground at 5 - 0.2 /
        // sin(angle): x = 4.42 at 20 degrees, 4.77 at 60.
        BodyDef ramp = test::BoxDef(BodyType::Static, {5, 0, 0}, {6, 0.2f, 3});
        ramp.rotation = glm::angleAxis(glm::radians(c.degrees), glm::vec3{0, 0, 1});
        ASSERT_TRUE(scene.world.CreateBody(ramp));
        // On flat ground this walk would cover 9 m, from -2 to 7, so a steep ramp is certain to be
        // reached.
        scene.walker.Walk({3, 0, 0}, 3);
        // The ramp rises out of the ground at about x = 4.4.
        if (c.climbs) {
            EXPECT_GT(scene.walker.Position().y, 1.5f);
            EXPECT_GT(scene.walker.Position().x, 5.5f);
        } else {
            EXPECT_LT(scene.walker.Position().y, 1.05f);
            EXPECT_LT(scene.walker.Position().x, 4.6f);
            EXPECT_TRUE(scene.world.IsGrounded(scene.character));
        }
    }
}

TEST(PhysicsCharacterTest, ItsBodyEntersTriggersAndIsHitByRays) {
    CharacterScene scene({0, 1.05f, 0});
    const BodyId zone = test::AddTrigger(scene.world, {3, 1, 0}, {1, 1, 1});
    const BodyId body = scene.world.GetBody(scene.character);
    int enters = 0;
    for (int i = 0; i < test::StepsIn(1); ++i) {
        // Trigger events describe the latest step, so the walk goes one step at a time to read
        // them all. The zone starts at x = 2 and the walk ends near 4, which gives one enter.
        scene.walker.Walk({4, 0, 0}, kStep);
        for (const TriggerEnter& e : scene.world.GetTriggerEvents().enter) {
            EXPECT_EQ(e, (TriggerEnter{zone, body}));
            ++enters;
        }
    }
    EXPECT_EQ(enters, 1);

    const glm::vec3 at = scene.walker.Position();
    const auto hit = scene.world.Raycast(at + glm::vec3{0, 0, 5}, at);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->body, body);
}

TEST(PhysicsCharacterTest, PlacedInsideABoxItIsPushedOut) {
    CharacterScene scene({0, 1.05f, 0});
    AddBox(scene.world, BodyType::Static, {0.9f, 1, 0}, {0.5f, 1, 1});  // overlaps by 0.1
    // The move has no x part, so the shift comes from resolving the overlap: the capsule reaches x
    // = 0.5, the box begins at 0.4, and the centre ends at -0.1.
    scene.world.Move(scene.character, {0, -0.01f, 0});
    EXPECT_NEAR(scene.walker.Position().x, -0.1f, 0.01f);
}

TEST(PhysicsCharacterTest, DestroyedCharacterTakesItsBodyAlong) {
    CharacterScene scene;
    const BodyId body = scene.world.GetBody(scene.character);
    LogCapture log;
    scene.world.DestroyBody(body);  // refused: the character owns it
    EXPECT_TRUE(scene.world.IsValid(body));
    EXPECT_EQ(log.lines().size(), 1u);

    scene.world.DestroyCharacter(scene.character);
    EXPECT_FALSE(scene.world.IsValid(scene.character));
    EXPECT_FALSE(scene.world.IsValid(body));
    // An id that is no longer valid is tolerated: the move does nothing and reports no hits.
    EXPECT_EQ(scene.world.Move(scene.character, {1, 0, 0}), CharacterHits::None);
}

TEST(PhysicsCharacterTest, BadSizeIsLoggedAndGivesNoCharacter) {
    PhysicsWorld world;
    LogCapture log;
    CharacterDef def;
    def.radius = 0;
    EXPECT_FALSE(world.CreateCharacter(def));
    // A failed creation must not leave a body behind in the world.
    EXPECT_EQ(world.BodyCount(), 0);
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_NE(log.lines()[0].text.find("cannot create character"), std::string::npos);
}

}  // namespace
}  // namespace siren
