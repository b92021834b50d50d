/*
 * Checks small one-purpose behaviours, each in its own world: time scale control, turning and
 * moving, texture scrolling and hiding objects. Most tests take an initial step so that the
 * component has started, then change the conditions and compare the result. A recurring question
 * is which clock a behaviour follows: wheels turn by the frame, while moves, spins and scrolling
 * follow game time and so depend on the time scale.
 */
#include "actors/small_behaviours.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

#include "platform/render/render.h"
#include "tests/support/harness.h"

namespace siren {
namespace {

// A quaternion and its negative describe the same rotation, so the size of the dot product counts
// and not its sign. Normalising first keeps small length errors from repeated products out of the
// result.
bool SameRotation(Quat a, Quat b) {
    return std::abs(std::abs(glm::dot(glm::normalize(a), glm::normalize(b))) - 1) < 1e-5f;
}

// Several keys in one frame are settled by the order of the component's fields, not by the order
// of pressing: 0 tapped before 7 still gives the result of 7. The last two cases expect the scale
// to stay as it was.
TEST(ActorKeyPressPaused, FirstKeyInFieldOrderWins) {
    const struct {
        std::vector<KeyCode> keys;
        float before, after;
    } kCases[] = {
        {{KeyCode::Alpha8}, 1, 0.05f},
        {{KeyCode::Alpha8, KeyCode::Alpha0}, 1, 0.05f},
        {{KeyCode::Alpha0, KeyCode::Alpha7}, 1, 0},
        {{KeyCode::Alpha9, KeyCode::Alpha0}, 1, 0.3f},
        {{KeyCode::Alpha0}, 0.3f, 1},
        {{KeyCode::Alpha1}, 0.3f, 0.3f},
        {{}, 0.05f, 0.05f},
    };
    for (const auto& c : kCases) {
        testing::Harness h;
        h.Object("keys").AddComponent<KeyPressPaused>();
        h.Step();
        h.world.SetTimeScale(c.before);
        // The taps are all queued before a single step, so they fall into the same frame and
        // compete.
        for (KeyCode k : c.keys) h.Tap(k);
        h.Step();
        EXPECT_FLOAT_EQ(h.world.timeScale(), c.after)
            << "keys " << c.keys.size() << ", first "
            << (c.keys.empty() ? "" : EnumName(c.keys[0]));
    }
}

TEST(ActorTimeScale, HoldsItsValueOverAPauseAndLeavesOneWhenDisabled) {
    testing::Harness h;
    auto& hold = h.Object("hold").AddComponent<TimeScale>();
    h.Step();
    h.world.SetTimeScale(0);  // the pause button
    h.Step();
    EXPECT_FLOAT_EQ(h.world.timeScale(), 1);

    h.world.SetTimeScale(0);
    hold.SetEnabled(false);
    // Checked without a step in between: disabling restores the scale of 1 at once, even during a
    // pause.
    EXPECT_FLOAT_EQ(h.world.timeScale(), 1);
    h.world.SetTimeScale(0.3f);
    h.Step();
    EXPECT_FLOAT_EQ(h.world.timeScale(), 0.3f) << "a disabled one holds nothing";
}

TEST(ActorWheelMover, TurnsPerFrameAboutEachSetAxisInOrder) {
    testing::Harness h;
    GameObject& wheel = h.Object("wheel");
    wheel.transform().SetEulerAngles({0, 30, 0});
    const Quat start = wheel.transform().rotation();
    auto& mover = wheel.AddComponent<WheelMover>();
    mover.X = mover.Z = true;
    mover.direction = -1;
    // Ten degrees about x and then ten about z, both negative because direction is -1. Multiplying
    // on the right applies the turns about the wheel's own axes; swapping the factors would give a
    // different rotation.
    const Quat perFrame = QuatFromEuler({-10, 0, 0}) * QuatFromEuler({0, 0, -10});
    h.Step();
    EXPECT_TRUE(SameRotation(wheel.transform().rotation(), start * perFrame));
    h.Step(2);
    EXPECT_TRUE(SameRotation(wheel.transform().rotation(), start * perFrame * perFrame * perFrame));
    // Per frame, not per second: the same three frames at a tenth of the time.
    h.world.RunFrames(3, 1.0f / 600);
    // Three frames' worth of turns; it is applied twice below for the six frames run in all.
    const Quat six = perFrame * perFrame * perFrame;
    EXPECT_TRUE(SameRotation(wheel.transform().rotation(), start * six * six));
}

// With a yaw of 90 degrees, two units per second along z for one second give (2, 0, 0) on its own
// axes and (0, 0, 2) on the world's.
TEST(ActorTurnMove, MovesPerSecondAlongWorldOrOwnAxes) {
    for (bool world : {false, true}) {
        testing::Harness h;
        GameObject& o = h.Object("mover");
        o.transform().SetEulerAngles({0, 90, 0});  // own forward is world +x
        auto& tm = o.AddComponent<Turn_Move>();
        tm.MoveZ = 2;
        // No turning, since a changing heading would bend the path along its own axes.
        tm.TurnY = 0;
        tm.World = world;
        h.Step();  // Start; the move begins with the next frame
        const Vec3 start = o.transform().position();
        h.Advance(1);
        const Vec3 moved = o.transform().position() - start;
        const Vec3 expected = world ? Vec3(0, 0, 2) : Vec3(2, 0, 0);
        EXPECT_NEAR(glm::distance(moved, expected), 0, 1e-3) << (world ? "world" : "own");
    }
}

TEST(ActorTurnMove, TurnsByDegreesPerSecondOfGameTime) {
    testing::Harness h;
    GameObject& o = h.Object("spinner");
    auto& tm = o.AddComponent<Turn_Move>();
    tm.TurnY = 45;
    h.Step();
    const float start = o.transform().eulerAngles().y;
    h.Advance(2);
    // 45 degrees per second for 2 s make 90. DeltaAngle gives the shortest difference, so a wrap
    // past 360 does not matter. The paused second below must add nothing.
    EXPECT_NEAR(DeltaAngle(start, o.transform().eulerAngles().y), 90, 0.01);
    h.world.SetTimeScale(0);
    h.Advance(1);
    EXPECT_NEAR(DeltaAngle(start, o.transform().eulerAngles().y), 90, 0.01);
}

TEST(ActorMovingEnvTexture, OffsetFollowsGameTime) {
    testing::Harness h;
    GameObject& o = h.Object("river");
    auto& renderer = o.AddComponent<MeshRenderer>();
    auto& scroll = o.AddComponent<MovingEnvTexture>();
    scroll.scrollSpeedY = 0.25f;
    h.Advance(2);
    // The test never sets this field; the component finds the renderer on its own object.
    EXPECT_EQ(scroll.rend.get(), &renderer);
    const float t = float(h.world.time().time);
    const Vec2 offset = renderer.material.GetTextureOffset("_MainTex");
    // The offset is game time multiplied by the speed, not a sum of frame steps, so it can be
    // compared closely. The test leaves the x speed at its initial 0.5; at 2 s the offset is about
    // (1, 0.5).
    EXPECT_FLOAT_EQ(offset.x, t * 0.5f);
    EXPECT_FLOAT_EQ(offset.y, t * 0.25f);
}

TEST(ActorSetFalseMe, HidesItselfOnceAfterItsTime) {
    testing::Harness h;
    GameObject& o = h.Object("flash");
    o.AddComponent<SetFalseMe>().time = 1.5f;
    // The checks at 1.45 and 1.55 s bracket the delay of 1.5 s.
    h.Advance(1.45);
    EXPECT_TRUE(o.activeSelf());
    h.Advance(0.1);
    EXPECT_FALSE(o.activeSelf());
    o.SetActive(true);
    h.Advance(5);
    EXPECT_TRUE(o.activeSelf()) << "enabling again does not re-arm it";
}

TEST(ActorSetFalseGameObject, HidesItsObject) {
    testing::Harness h;
    GameObject& x = h.Object("x");
    auto& hider = h.Object("hider").AddComponent<SetFalseGameObject>();
    hider.x = &x;
    // Called by name, so this also fails if the operation is not registered as SetFalse.
    ASSERT_TRUE(h.world.Call(hider, "SetFalse", {}, CallVia::Event));
    EXPECT_FALSE(x.activeSelf());
}

}  // namespace
}  // namespace siren
