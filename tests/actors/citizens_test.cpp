/*
 * Checks the citizens' pose and walking components and the animator bridge, with the world stepped
 * by hand. The pose tests set fields on a switched-off object and then enable it, since enabling
 * is what writes to the Animator. The walking tests share a fixture and compare positions with a
 * timetable, then count live tweens and pending invokes to show that a walk never doubles. The
 * bridge test calls operations by name, as an event would.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "actors/animator_controller.h"
#include "actors/citizen_anim_control.h"
#include "actors/citizen_movement.h"
#include "platform/anim/animation.h"
#include "platform/tween/tween.h"
#include "tests/support/harness.h"

namespace siren {
namespace {

using State = CitizenAnimControl::myEnum;

// The integers the citizens' animator controllers were built against.
TEST(ActorCitizenAnimControl, EveryStateWritesItsAnimatorInteger) {
    const struct {
        State state;
        int animator;
    } kTable[] = {
        {State::idle, 0},
        {State::fall, 1},
        {State::wave, 2},
        {State::sitting, 3},
        {State::death, 4},
        {State::runningJump, 5},
        {State::standingJump, 6},
        {State::idleCheckTime, 8},
        {State::idleLeaningWall, 9},
        {State::idleSmoking, 10},
        {State::idleSexyDance, 11},
        {State::idleWipeMouth, 12},
        {State::walking, 7},
        {State::running, 13},
        {State::handWaving, 14},
        {State::Injured, 15},
        {State::climbing_Ladder, 16},
        {State::typing, 17},
        {State::talking, 18},
        {State::walkTalkingPhone, 19},
        {State::chairSitting, 20},
        {State::fightingIdle, 21},
    };
    for (const auto& row : kTable) {
        testing::Harness h;
        GameObject& citizen = h.Object("citizen");
        // Kept off while the component is added and its state chosen, so the enable below already
        // sees the row's state and not the default.
        citizen.SetActive(false);
        auto& animator = citizen.AddComponent<Animator>();
        // No row expects -1, so even idle, whose integer is 0, passes only if the component really
        // wrote the parameter.
        animator.SetInteger("CitizenAnim", -1);
        auto& control = citizen.AddComponent<CitizenAnimControl>();
        control.animationState = row.state;
        citizen.SetActive(true);
        EXPECT_EQ(animator.GetInteger("CitizenAnim"), row.animator)
            << EnumName(row.state) << " (" << int(row.state) << ")";
        EXPECT_EQ(control.myAnim.get(), &animator);
    }
}

TEST(ActorCitizenAnimControl, SpeedCullingAndParameterName) {
    testing::Harness h;
    GameObject& citizen = h.Object("citizen");
    citizen.SetActive(false);
    auto& animator = citizen.AddComponent<Animator>();
    animator.cullingMode = CullingMode::CullUpdateTransforms;
    auto& control = citizen.AddComponent<CitizenAnimControl>();
    control.animParameter = "Pose";
    control.speed = 1.5f;
    control.animationState = State::death;

    citizen.SetActive(true);
    EXPECT_EQ(animator.GetInteger("Pose"), 4);
    EXPECT_FLOAT_EQ(animator.speed, 1.5f);
    EXPECT_EQ(animator.cullingMode, CullingMode::CullUpdateTransforms)
        << "loop clear: as the scene set it";

    // No frame runs between the enable and the checks: the enable itself applies the loop flag.
    // The 4 still in "Pose" was written for State::death by the first enable.
    citizen.SetActive(false);
    control.loop = true;
    control.animationState = State(22);  // outside the table: writes nothing
    citizen.SetActive(true);
    EXPECT_EQ(animator.cullingMode, CullingMode::CullCompletely);
    EXPECT_EQ(animator.GetInteger("Pose"), 4);
}

TEST(ActorCitizenAnimControl, WithoutAnimatorSaysWhatIsMissing) {
    testing::Harness h;
    h.Object("citizen").AddComponent<CitizenAnimControl>();
    EXPECT_TRUE(h.log.Contains(
        "CitizenAnimControl on \"citizen\" finds no Animator on its object; add one with an "
        "integer parameter \"CitizenAnim\"."));
}

// ---------------------------------------------------------------- walking

class ActorCitizenMovement : public ::testing::Test {
protected:
    ActorCitizenMovement() {
        walk.b = {0, 0, 10};
        // A leg takes 5 s and covers 10 units, so the walker moves 2 units per second; the
        // expected positions below are worked out from that.
        walk.deltaTime = 5;
    }
    // Runs frames until the game time reaches t.
    void RunUntil(double t) {
        while (h.world.time().time < t - 1e-9) h.Step();
    }
    Vec3 Position() const { return citizen.transform().position(); }
    float Yaw() const { return citizen.transform().localEulerAngles().y; }
    size_t Tweens() { return h.world.Service<siren::Tweens>().liveCount(); }

    // Placed and switched off before the walk is added, so the test's own
    // enable is the first.
    static GameObject& Parked(GameObject& o) {
        o.transform().SetPosition({3, 0, 0});
        o.SetActive(false);
        return o;
    }

    // Members are built in declaration order: the harness has to exist before the citizen made in
    // it, and the citizen has to be parked before the walk is added.
    testing::Harness h;
    GameObject& citizen = Parked(h.Object("citizen"));
    CitizenMovement& walk = citizen.AddComponent<CitizenMovement>();
};

TEST_F(ActorCitizenMovement, LegsTurnsAndPausesKeepTheirTimes) {
    citizen.SetActive(true);  // at game time 0
    // z along the path: 0.5 s wait, 5 s out, 2 s pause, 5 s back, 2 s pause;
    // the turn about runs in the first second of each pause.
    const struct {
        // For example, 0.6 is 0.1 s into the first leg, which at 2 units per second gives z = 0.2.
        // A lap lasts 14 s, so 20.55 is the second lap's 6.55, again at z = 10 and turned to 180.
        double time;
        float z;
        std::optional<float> yaw;  // none while turning
    } kPath[] = {
        {0.45, 0, 0},    {0.6, 0.2f, 0},   {3.0, 5, 0},    {5.55, 10, {}},   {6.55, 10, 180},
        {7.45, 10, 180}, {7.6, 9.8f, 180}, {10.0, 5, 180}, {12.55, 0, {}},   {13.55, 0, 0},
        {14.45, 0, 0},   {14.6, 0.2f, 0},  {17.0, 5, 0},   {20.55, 10, 180},
    };
    // One frame of walking is 10 / 5 / 60 units; allow two.
    const float kStep = 2 * 10.0f / 5 / 60;
    for (const auto& p : kPath) {
        RunUntil(p.time);
        SCOPED_TRACE("t = " + std::to_string(p.time));
        EXPECT_NEAR(Position().z, p.z, kStep);
        EXPECT_FLOAT_EQ(Position().x, 3);
        if (p.yaw) {
            // Compared as a wrapped difference, so a yaw of 359.995 counts as close to 0.
            EXPECT_NEAR(DeltaAngle(Yaw(), *p.yaw), 0, 0.01);
        }
    }
}

TEST_F(ActorCitizenMovement, DisablingMidLegFreezesItAndTheNextEnableIsTheNewHome) {
    citizen.SetActive(true);
    RunUntil(3.0);
    const Vec3 frozen = Position();
    ASSERT_NEAR(frozen.z, 5, 0.1);
    citizen.SetActive(false);
    EXPECT_EQ(Tweens(), 0u);
    // Long past 7.5, when the return leg would have started had the first one finished.
    RunUntil(30);
    EXPECT_EQ(Position(), frozen) << "killed tweens fire nothing, so no leg follows";

    // The walk starts over from z of about 5: 0.5 s wait, out from 30.5 to 35.5, pause to 37.5,
    // back by 42.5. The two later samples fall just after a leg's end.
    citizen.SetActive(true);  // at 30
    RunUntil(30.45);
    EXPECT_EQ(Position(), frozen);
    RunUntil(35.55);
    EXPECT_NEAR(Position().z, frozen.z + 10, 0.01);
    RunUntil(42.55);
    EXPECT_NEAR(Position().z, frozen.z, 0.01);
}

// A leg scheduled before a disable is never cancelled; it must not start a
// second walk beside the one the next enable begins.
TEST_F(ActorCitizenMovement, ReEnablingInAPauseKeepsOneWalk) {
    citizen.SetActive(true);
    RunUntil(6.0);  // in the pause at z = 10; the return leg is due at 7.5
    citizen.SetActive(false);
    RunUntil(6.2);
    citizen.SetActive(true);  // new home z = 10, out from 6.7 + 14 k
    // Out from 6.7 reaches z = 15 at 9.2 and 20 at 11.7; the way back runs from 13.7 to 18.7, and
    // the next lap starts at 20.7. Had the old leg due at 7.5 still run, it would have disturbed
    // these positions.
    const struct {
        double time;
        float z;
    } kPath[] = {{9.2, 15}, {11.75, 20}, {18.75, 10}, {25.75, 20}, {32.75, 10}};
    // Sampled after each frame, because a second walk could add tweens between the timed positions
    // without showing up at them.
    size_t most = 0;
    for (const auto& p : kPath) {
        while (h.world.time().time < p.time - 1e-9) {
            h.Step();
            most = std::max(most, Tweens());
        }
        EXPECT_NEAR(Position().z, p.z, 0.05) << "t = " << p.time;
    }
    EXPECT_LE(most, 3u);
}

TEST_F(ActorCitizenMovement, TweensAndPendingLegsStayFlat) {
    citizen.SetActive(true);
    // 300 s is over 21 laps, so anything left behind per leg would pile up. The peaks are checked
    // for equality: three tweens at once and one scheduled call are reached, and not exceeded.
    size_t mostTweens = 0, mostInvokes = 0;
    while (h.world.time().time < 300) {
        h.Step();
        mostTweens = std::max(mostTweens, Tweens());
        mostInvokes = std::max(mostInvokes, h.world.pendingInvokes());
    }
    EXPECT_EQ(mostTweens, 3u);
    EXPECT_EQ(mostInvokes, 1u);
}

// ---------------------------------------------------------------- bridge

TEST(ActorAnimatorController, EachOperationWritesItsOwnFlag) {
    using Bridge = actors::AnimatorController;
    // Pairs the operation's registered name with the member it should read, so one loop covers all
    // six.
    const struct {
        const char* op;
        bool Bridge::*flag;
    } kOps[] = {
        {"SetWalk", &Bridge::walk},   {"SetRun", &Bridge::run},
        {"SetJump", &Bridge::jump},   {"SetRunningJump", &Bridge::runningJump},
        {"SetDeath", &Bridge::death}, {"SetFall", &Bridge::falling},
    };
    testing::Harness h;
    GameObject& figure = h.Object("figure");
    auto& animator = figure.AddComponent<Animator>();
    auto& bridge = figure.AddComponent<Bridge>();
    bridge.parameterName = "Moving";
    for (const auto& row : kOps) {
        for (bool value : {true, false}) {
            bridge.*row.flag = value;
            // Primed with the opposite value, so the check passes only if the operation writes the
            // parameter.
            animator.SetBool("Moving", !value);
            ASSERT_TRUE(h.world.Call(bridge, row.op, {}, CallVia::Event)) << row.op;
            EXPECT_EQ(animator.GetBool("Moving"), value) << row.op;
            // Cleared so that just one flag is ever set: an operation reading another's flag would
            // write false where true is expected.
            bridge.*row.flag = false;
        }
    }
    // Takes the parameter's name as an argument, so it reaches "Other" although parameterName is
    // still "Moving".
    bridge.SetAnimationState("Other", true);
    EXPECT_TRUE(animator.GetBool("Other"));
}

}  // namespace
}  // namespace siren
