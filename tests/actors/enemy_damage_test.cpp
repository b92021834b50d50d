#include "actors/enemy_damage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "platform/core/trace_events.h"
#include "tests/support/harness.h"

namespace siren {
namespace {

// Degrees between an orientation and the zero orientation.
float AngleFromZero(Quat q) {
    return glm::degrees(2 * std::acos(std::min(1.0f, std::abs(glm::normalize(q).w))));
}

class ActorEnemyDamage : public ::testing::Test {
protected:
    ActorEnemyDamage() { shaker.enemy = &enemy; }
    Quat Rotation() const { return enemy.transform().rotation(); }

    testing::Harness h;
    GameObject& enemy = h.Object("enemy");
    EnemyDamage& shaker = h.Object("shaker").AddComponent<EnemyDamage>();
};

TEST_F(ActorEnemyDamage, TwistsStayWithinHalfTheRangeAboutZ) {
    float low = 0, high = 0;
    for (int frame = 0; frame < 240; ++frame) {
        h.Step();
        const Vec3 e = enemy.transform().eulerAngles();
        EXPECT_NEAR(DeltaAngle(0, e.x), 0, 1e-3);
        EXPECT_NEAR(DeltaAngle(0, e.y), 0, 1e-3);
        // The twist, plus the captured quaternion's z (below 0.09) as angle.
        const float z = DeltaAngle(0, e.z);
        ASSERT_LE(std::abs(z), 10.1f) << "frame " << frame;
        low = std::min(low, z);
        high = std::max(high, z);
    }
    EXPECT_GT(high - low, 15) << "it trembles over most of the range";
    // About six bursts overlap at 60 frames per second.
    EXPECT_GE(h.world.runningRoutines(), 5u);
    EXPECT_LE(h.world.runningRoutines(), 8u);
}

// The trace hears of a tremble when it starts and stops, once each, and
// the twists leave the game's own generator (the traffic's) untouched.
TEST_F(ActorEnemyDamage, TrembleStartsAndStopsAreToldOnceAndDrawNothingFromTheGame) {
    std::vector<std::string> told;
    h.world.Service<TraceEvents>().Listen<EnemyTrembled>(
        [&told](const EnemyTrembled& e) { told.push_back(e.enemy + (e.on ? " on" : " off")); });
    testing::Harness twin;  // the same seed, no tremble
    h.world.Seed(5);
    twin.world.Seed(5);
    h.Step(10);
    h.world.SetTimeScale(0.5f);
    h.Step(10);
    h.world.SetTimeScale(1);
    h.Step(10);
    shaker.SetEnabled(false);
    h.Step();
    EXPECT_EQ(told, (std::vector<std::string>{"enemy on", "enemy off", "enemy on", "enemy off"}));
    EXPECT_EQ(h.world.RandomValue(), twin.world.RandomValue());
}

TEST_F(ActorEnemyDamage, PauseEndsEveryBurstWithinOneFrame) {
    h.Step(30);
    h.world.SetTimeScale(0);
    h.Step();
    EXPECT_EQ(h.world.runningRoutines(), 0u);
    EXPECT_FLOAT_EQ(shaker.damageTime, 0);
    const Quat left = Rotation();
    h.Step(30);
    EXPECT_EQ(Rotation(), left) << "no new bursts while paused";
    EXPECT_LE(AngleFromZero(left), 10.1f);

    // The first burst after a pause still sees damageTime 0 and ends at once.
    h.world.SetTimeScale(1);
    h.Step();
    EXPECT_FLOAT_EQ(shaker.damageTime, 0.1f);
    EXPECT_EQ(h.world.runningRoutines(), 0u);
    h.Step();
    EXPECT_EQ(h.world.runningRoutines(), 1u);
}

TEST_F(ActorEnemyDamage, SlowMotionLetsTheRunningBurstsFinish) {
    h.Step(30);
    h.world.SetTimeScale(0.5f);
    // 0.1 s of game time at half speed is 12 frames.
    h.Step(8);
    EXPECT_GE(h.world.runningRoutines(), 1u);
    h.Step(6);
    EXPECT_EQ(h.world.runningRoutines(), 0u);
    const Quat left = Rotation();
    h.Step(30);
    EXPECT_EQ(Rotation(), left);
}

// The captured quaternion's components are used as angles, so a 90-degree
// resting turn collapses to near zero and never comes back.
TEST_F(ActorEnemyDamage, NinetyDegreeRestTurnDoesNotComeBack) {
    enemy.transform().SetEulerAngles({0, 90, 0});
    h.Step();
    EXPECT_LE(AngleFromZero(Rotation()), 11.0f);
    for (int frame = 0; frame < 120; ++frame) {
        h.Step();
        ASSERT_LE(AngleFromZero(Rotation()), 11.0f) << "frame " << frame;
    }
    h.world.SetTimeScale(0);
    h.Step();
    EXPECT_EQ(h.world.runningRoutines(), 0u);
    EXPECT_LE(AngleFromZero(Rotation()), 11.0f);
}

}  // namespace
}  // namespace siren
