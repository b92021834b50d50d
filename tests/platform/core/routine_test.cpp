/*
 * Checks how a coroutine on a component advances through a wait in seconds, a wait for one frame
 * and a wait on a condition, and what stops it. The tests start the same routine through the
 * harness, move the world by steps or seconds, and read a counter that rises after each wait, so
 * its value tells which wait the routine is sitting in.
 */
#include <gtest/gtest.h>

#include "tests/support/harness.h"

namespace siren {
namespace {

struct Waiter : Component {
    int steps = 0;
    bool flag = false;
    Routine Run() {
        ++steps;  // runs inside StartCoroutine
        co_await WaitForSeconds{1};
        ++steps;
        co_await NextFrame{};
        ++steps;
        co_await WaitUntil{[this] { return flag; }};
        ++steps;
    }
};

TEST(Routine, FirstStepAtOnceThenSecondsFrameAndCondition) {
    testing::Harness h;
    auto& w = h.Object("o").AddComponent<Waiter>();
    w.StartCoroutine(w.Run());
    EXPECT_EQ(w.steps, 1);
    h.Advance(0.9);
    EXPECT_EQ(w.steps, 1);
    // The cap of 20 turns a wait that never ends into a failed check instead of a hang.
    int frames = 0;
    while (w.steps == 1 && frames++ < 20) h.Step();
    EXPECT_EQ(w.steps, 2);
    EXPECT_NEAR(h.world.time().time, 1.0, 1.0 / 60 + 1e-6);
    h.Step();
    EXPECT_EQ(w.steps, 3);
    h.Step(5);
    EXPECT_EQ(w.steps, 3);
    w.flag = true;
    h.Step();
    EXPECT_EQ(w.steps, 4);
    EXPECT_EQ(h.world.runningRoutines(), 0u);
}

TEST(Routine, PauseHoldsSecondsButNotFrames) {
    testing::Harness h;
    auto& w = h.Object("o").AddComponent<Waiter>();
    w.StartCoroutine(w.Run());
    h.world.SetTimeScale(0);
    // At scale 0 these five seconds add nothing to the one-second wait; the 0.95 and 0.05 that
    // follow make up the whole second.
    h.Advance(5);
    EXPECT_EQ(w.steps, 1);
    h.world.SetTimeScale(1);
    h.Advance(0.95);
    EXPECT_EQ(w.steps, 1);
    h.Advance(0.05);
    h.world.SetTimeScale(0);
    EXPECT_EQ(w.steps, 2);
    h.Step();
    EXPECT_EQ(w.steps, 3) << "a frame wait does not depend on the time scale";
}

TEST(Routine, StoppedByDeactivationAndDestructionNotByDisable) {
    testing::Harness h;
    GameObject& o = h.Object("o");
    auto& w = o.AddComponent<Waiter>();
    w.StartCoroutine(w.Run());
    w.SetEnabled(false);
    h.Advance(1.0);
    EXPECT_EQ(w.steps, 2) << "disabling the component alone does not stop it";

    o.SetActive(false);
    // The routine was in its one-frame wait, so if it still ran, these steps would raise the
    // counter to 3.
    h.Step(3);
    EXPECT_EQ(w.steps, 2);
    EXPECT_EQ(h.world.runningRoutines(), 0u);
    o.SetActive(true);
    h.Step(3);
    EXPECT_EQ(w.steps, 2) << "a stopped routine does not come back";

    w.StartCoroutine(w.Run());
    EXPECT_EQ(h.world.runningRoutines(), 1u);
    h.world.Destroy(o);
    h.Step();
    EXPECT_EQ(h.world.runningRoutines(), 0u);
}

}  // namespace
}  // namespace siren
