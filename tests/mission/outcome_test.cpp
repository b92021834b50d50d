// How a mission is won or lost, what it saves, and the screens' buttons.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mission/game_manager.h"
#include "platform/anim/animation.h"
#include "platform/render/render.h"
#include "platform/spline/spline.h"
#include "shell/preferences.h"
#include "tests/mission/mission_scene.h"

namespace siren {
namespace {

using testing::MissionScene;

// Calls the manager method by its name, standing in for a collision or a timer. No physics runs,
// so each test fixes how many reports arrive, and in which frame.
void Report(MissionScene& s, const char* op) {
    s.gm().gameObject().SendMessage(op);
}

// The vehicle retags what it hit before it reports it.
void HitTarget(MissionScene& s) {
    // The arrow's target is looked up on every call, so in level 8 the same helper strikes the
    // second and then the third actor as the arrow moves on.
    s.arrowTarget()->SetTag("Untagged");
    Report(s, "OnPlayerCollision_Actor");
}

// Call it while the fade is running or about to start. It also expects the unlock level still at 1
// and the fail screen's ad as the latest call, so it does not suit a scene that has already
// completed a mission.
void ExpectFailScreenAfterFade(MissionScene& s) {
    s.UntilFadeEnds();
    EXPECT_TRUE(s.failScreen->activeSelf());
    EXPECT_FALSE(s.gamePlayUi->activeSelf());
    for (int n = 0; n < 9; ++n) EXPECT_FALSE(s.layout(n).root->activeSelf()) << "layout " << n;
    EXPECT_FALSE(s.car->activeSelf());
    EXPECT_FALSE(s.van->activeSelf());
    EXPECT_EQ(s.adCalls.back(), "ShowSequence(2)");
    EXPECT_EQ(Preferences::Instance().LevelUnlock(), 1) << "a failure saves nothing";
}

TEST(MissionOutcome, CitizenHitFailsTheMissionWithItsLineAndAFadeFourSecondsLater) {
    MissionScene s;
    s.StartDrive(2);
    const double reported = s.h.world.time().time;
    Report(s, "OnPlayerCollision_Citizen");
    EXPECT_EQ(s.gm().task, 10);
    EXPECT_TRUE(s.gm().outcomeDecided());
    EXPECT_TRUE(s.h.log.Contains("Citizn"));
    EXPECT_EQ(s.LineUntilHidden(), "Game Fail, You hit citizen");

    // Reading the line has already run the world for a while, so the wait is counted from the
    // report. If the line took 2.5 s, 1.4 s remain to reach 3.9, just short of the fade.
    s.Advance(reported + 3.9 - s.h.world.time().time);
    EXPECT_FALSE(s.fade->activeSelf());
    s.Advance(0.2);
    EXPECT_TRUE(s.fade->activeSelf()) << "the fade comes four seconds after the report";
    ExpectFailScreenAfterFade(s);
}

TEST(MissionOutcome, CitizenHitAfterTheTargetIsIgnored) {
    MissionScene s;
    s.Load(1);
    // Takes level 1 to its last hunt by hand, in the order the phases would: the rescue scene in
    // task 3, then the drive in task 4.
    s.gm().task = 3;
    s.gm().OnRescueactorAnim();
    s.gm().task = 4;
    s.gm().Player_GamePlay();
    s.UntilBriefingHides();
    HitTarget(s);
    ASSERT_EQ(s.gm().task, 5);
    // Any line still on screen must go first, or the check below could not tell it from one typed
    // for the citizen.
    s.UntilBriefingHides();

    Report(s, "OnPlayerCollision_Citizen");
    EXPECT_EQ(s.gm().task, 5);
    EXPECT_FALSE(s.briefingShown());
    EXPECT_FALSE(s.h.log.Contains("Citizn"));
}

// A target hit in the four seconds between a failure and its fade used to
// complete the mission and unlock the next one.
TEST(MissionOutcome, ATargetHitAfterAFailureChangesNothing) {
    struct Case {
        int level;
        const char* failure;
        int task;
    };
    // Level 4 has a single target and level 8 counts catches, so both ways of handling a hit are
    // tried against failures that leave tasks 10, 11 and 12.
    for (const Case& c :
         {Case{4, "OnPlayerCollision_Citizen", 10}, Case{4, "OnPlayerCollision_Water", 11},
          Case{8, "OnTimeOut", 12}, Case{8, "OnPlayerCollision_Citizen", 10}}) {
        SCOPED_TRACE(std::to_string(c.level) + " " + c.failure);
        MissionScene s;
        s.StartDrive(c.level);
        // Kept from before the failure, so that the later comparison can show the arrow was not
        // moved to another actor.
        GameObject* target = s.arrowTarget();
        ASSERT_NE(target, nullptr);
        Report(s, c.failure);
        ASSERT_EQ(s.gm().task, c.task);
        target->SetTag("Untagged");
        Report(s, "OnPlayerCollision_Actor");
        EXPECT_EQ(s.gm().task, c.task);
        EXPECT_EQ(s.gm().catches(), 0);
        EXPECT_EQ(s.arrowTarget(), target);
        s.Advance(4.1);
        ExpectFailScreenAfterFade(s);
        EXPECT_FALSE(s.completeScreen->activeSelf());
        EXPECT_EQ(s.Calls("OnFadeAnimation"), 1) << "only the failure's own fade";
    }
}

// A sensor may write a failure task straight away, without the outcome flag.
TEST(MissionOutcome, ATargetHitAfterASensorsFailureChangesNothing) {
    MissionScene s;
    s.StartDrive(4);
    s.gm().task = 11;
    HitTarget(s);
    EXPECT_EQ(s.gm().task, 11);
    // A counted hit sets this parameter to 4 on the struck actor, as level 8's first catch shows.
    // Any other value means the report was dropped before it reached the animation.
    EXPECT_NE(s.gm().actor->GetComponent<Animator>()->GetInteger("CitizenAnim"), 4);
}

TEST(MissionOutcome, FifteenCrashesWarnAtTheTwelfthAndFailAtTheFifteenth) {
    MissionScene s;
    s.StartDrive(1);
    auto* warning = s.healthBar->GetComponent<Animator>();
    // Lowered by the same repeated single-precision subtraction as the bar, which is why exact
    // equality holds. A product such as 1 - 0.06 * crash may round differently in the last digit.
    float expected = 1;
    for (int crash = 1; crash <= 14; ++crash) {
        Report(s, "OnPlayerCollision_Env");
        expected -= 0.06f;
        ASSERT_EQ(s.healthFill(), expected) << "crash " << crash;
        // Eleven crashes leave about 0.34 and twelve about 0.28, so the warning has to start
        // between those two values.
        EXPECT_EQ(warning->enabled(), crash >= 12) << "crash " << crash;
        EXPECT_EQ(s.gm().task, 2) << "crash " << crash;
        if (crash == 12) {
            EXPECT_NEAR(s.healthFill(), 0.28f, 1e-5);
        }
    }
    EXPECT_NEAR(s.healthFill(), 0.16f, 1e-5);

    Report(s, "OnPlayerCollision_Env");
    // On paper 1 - 15 * 0.06 is exactly 0.1, and only accumulated rounding puts the bar under it.
    // Doing the sum in double or in another order could change which crash ends the mission.
    EXPECT_LT(s.healthFill(), 0.1f) << "single-precision steps land just below 0.1";
    EXPECT_NEAR(s.healthFill(), 0.09999996f, 1e-7);
    EXPECT_EQ(s.gm().task, 11);
    EXPECT_EQ(s.smokeCount(), 1);
    EXPECT_FALSE(s.briefingShown()) << "the line comes two seconds later";

    // The count and the bar go on after the failure, to 16 and about 0.04, but the smoke and the
    // fade must not come a second time.
    Report(s, "OnPlayerCollision_Env");
    EXPECT_EQ(s.gm().playerHealth, 16);
    EXPECT_LT(s.healthFill(), 0.05f) << "a sixteenth crash still lowers the bar";
    EXPECT_EQ(s.smokeCount(), 1);

    s.Advance(2.05);
    EXPECT_TRUE(s.briefingShown());
    EXPECT_EQ(s.LineUntilHidden(), "Game Fail, Low Health");
    ExpectFailScreenAfterFade(s);
    EXPECT_EQ(s.Calls("OnFadeAnimation"), 1);
}

TEST(MissionOutcome, TheVehiclesPaintDarkensWithItsHealth) {
    MissionScene s;
    s.StartDrive(1);
    GameObject& body = s.h.Object("Body", s.car);
    // Added once the drive has begun and with no step before the crashes, so its own colour can
    // only be read while a crash is being handled.
    auto& paint = body.AddComponent<MeshRenderer>();
    paint.material.color = {1, 0.5f, 0, 1};
    for (int crash = 0; crash < 5; ++crash) Report(s, "OnPlayerCollision_Env");
    // Five crashes leave 0.7 of the health, so k is 0.4 + 0.6 * 0.7 = 0.82: red goes from 1 to
    // 0.82 and green from 0.5 to 0.41.
    const float k = 0.4f + 0.6f * s.healthFill();
    EXPECT_NEAR(paint.material.color.r, k, 1e-5);
    EXPECT_NEAR(paint.material.color.g, 0.5f * k, 1e-5) << "darkened from its own colour";
    // Twenty-five crashes in all would take the health to -0.5 if nothing stopped it. Red resting
    // at 0.4 shows that the paint treats the bar as empty, not negative.
    for (int crash = 0; crash < 20; ++crash) Report(s, "OnPlayerCollision_Env");
    EXPECT_NEAR(paint.material.color.r, 0.4f, 1e-5) << "an empty bar";
    EXPECT_EQ(paint.material.color.a, 1);
}

TEST(MissionOutcome, CrashesAfterTheTargetHitOnlyLowerTheBar) {
    MissionScene s;
    s.StartDrive(4);
    HitTarget(s);
    // Sixteen crashes are one more than it takes to fail a drive, yet the target hit has already
    // settled the mission, so task 5 stays and no smoke appears.
    for (int crash = 0; crash < 16; ++crash) Report(s, "OnPlayerCollision_Env");
    EXPECT_LT(s.healthFill(), 0.1f);
    EXPECT_TRUE(s.healthBar->GetComponent<Animator>()->enabled());
    EXPECT_EQ(s.gm().task, 5);
    EXPECT_EQ(s.smokeCount(), 0);
}

TEST(MissionOutcome, WaterReportedEveryStepActsOnce) {
    MissionScene s;
    s.StartDrive(3);
    // A place and a heading away from the defaults, so the smoke's position can only match if it
    // was taken from the car.
    s.car->transform().SetPosition({7, 0.5f, -3});
    s.car->transform().SetEulerAngles({0, 40, 0});
    for (int step = 0; step < 30; ++step) {
        Report(s, "OnPlayerCollision_Water");
        s.Step();
    }
    EXPECT_EQ(s.healthFill(), 0);
    EXPECT_EQ(s.gm().task, 11);
    ASSERT_EQ(s.smokeCount(), 1);
    EXPECT_EQ(s.firstSmoke()->transform().position(), s.car->transform().position());
    // The identity rotation, w first: the smoke takes the car's position but not its 40 degree
    // turn.
    EXPECT_EQ(s.firstSmoke()->transform().rotation(), Quat(1, 0, 0, 0));
    s.Advance(5);
    EXPECT_EQ(s.Calls("OnMissionBriefings"), 1);
    EXPECT_EQ(s.Calls("OnFadeAnimation"), 1);
    EXPECT_TRUE(s.failScreen->activeSelf());
}

TEST(MissionOutcome, OnlyTheFirstOfTwoFailuresInOneFrameCounts) {
    {
        MissionScene s;
        s.StartDrive(1);
        // No step runs between the two reports, so they share a frame. Each order gets a scene of
        // its own, and the task left behind, 11 or 12, tells which report won.
        Report(s, "OnPlayerCollision_Water");
        Report(s, "OnTimeOut");
        EXPECT_EQ(s.gm().task, 11);
        EXPECT_FALSE(s.h.log.Contains("Time Out"));
    }
    {
        MissionScene s;
        s.StartDrive(1);
        Report(s, "OnTimeOut");
        Report(s, "OnPlayerCollision_Water");
        EXPECT_EQ(s.gm().task, 12);
        EXPECT_EQ(s.healthFill(), 1) << "the water report did nothing";
        EXPECT_EQ(s.smokeCount(), 0);
    }
}

TEST(MissionOutcome, TimeOutHidesTheTargetAndTypesItsLine) {
    MissionScene s;
    s.StartDrive(4);
    // Without this check, a target that was never shown would pass the hidden test below.
    ASSERT_TRUE(s.gm().actor->activeSelf());
    for (int frame = 0; frame < 5; ++frame) Report(s, "OnTimeOut");
    EXPECT_EQ(s.gm().task, 12);
    EXPECT_FALSE(s.gm().actor->activeSelf());
    EXPECT_EQ(s.h.log.Count("Time Out"), 1);
    EXPECT_EQ(s.LineUntilHidden(), "Game Fail. Time Out");
    ExpectFailScreenAfterFade(s);
}

TEST(MissionOutcome, LevelEightCountsThreeCatches) {
    MissionScene s;
    s.Load(8);
    GameObject* first = s.gm().actor.get();
    HitTarget(s);
    EXPECT_TRUE(s.h.log.Contains("Counter: 1"));
    // The first two catches leave the task at 4, and only the third moves it to 6, the value that
    // turns the end of a fade into the complete screen.
    EXPECT_EQ(s.gm().task, 4);
    EXPECT_EQ(first->GetComponent<Animator>()->GetInteger("CitizenAnim"), 4);
    EXPECT_EQ(first->GetComponent<SplineMover>()->speed, 0);
    EXPECT_TRUE(s.actor2()->activeSelf());
    EXPECT_EQ(s.arrowTarget(), s.actor2());

    s.Advance(4.1);
    s.UntilFadeEnds();
    EXPECT_EQ(s.gm().task, 4) << "the fade between catches leaves the hunt on";
    EXPECT_FALSE(s.completeScreen->activeSelf());

    HitTarget(s);
    EXPECT_TRUE(s.h.log.Contains("Counter: 2"));
    EXPECT_EQ(s.actor2()->GetComponent<SplineMover>()->speed, 0);
    EXPECT_EQ(s.arrowTarget(), s.actor3());

    // Follows the second catch with no step between, so the mission must reach task 6 even though
    // no fade has run since that catch.
    HitTarget(s);
    EXPECT_TRUE(s.h.log.Contains("Counter: 3"));
    EXPECT_EQ(s.actor3()->GetComponent<SplineMover>()->speed, 0);
    EXPECT_EQ(s.gm().task, 6);
    s.Advance(4.1);
    s.UntilFadeEnds();
    EXPECT_TRUE(s.completeScreen->activeSelf());
}

// Completes the loaded mission the short way: the last report, then its fade.
void Complete(MissionScene& s) {
    // The end of the fade reads the task, so 6 has to be in place by then. No target is hit on
    // this path and no catch is counted. A failed ASSERT here leaves only this helper, and the
    // calling test goes on.
    s.gm().task = 6;
    s.gm().OnFadeAnimation();
    s.UntilFadeEnds();
    ASSERT_TRUE(s.completeScreen->activeSelf());
}

TEST(MissionOutcome, CompletingMissionEightHidesNextAndStillUnlocks) {
    MissionScene s;
    Preferences::Instance().SetLevelUnlock(8);
    s.Load(8);
    Complete(s);
    EXPECT_FALSE(s.nextButton->activeSelf());
    // The unlock still rises from 8 to 9 although there is no next mission to offer.
    EXPECT_EQ(Preferences::Instance().LevelUnlock(), 9);
    for (int n = 0; n < 9; ++n) EXPECT_FALSE(s.layout(n).root->activeSelf()) << "layout " << n;
    EXPECT_FALSE(s.car->activeSelf());
}

TEST(MissionOutcome, CompletingMissionThreeTwiceUnlocksTwice) {
    MissionScene s;
    s.Load(3);
    Complete(s);
    EXPECT_TRUE(s.nextButton->activeSelf());
    s.gm().OnRestartBtn();
    // Restart goes through the loading scene, and the steps let that change take effect before the
    // mission is loaded again.
    s.Step(5);
    ASSERT_EQ(s.h.world.activeSceneName(), "Loading");
    s.Load(3);
    Complete(s);
    // Each completion adds one to the saved unlock, whichever mission was played: 1 becomes 2,
    // then 3, with the same mission won twice.
    EXPECT_EQ(Preferences::Instance().LevelUnlock(), 3);
}

TEST(MissionOutcome, NextRaisesTheSavedLevelUpToThirteenAndLoadsTheLoadingScene) {
    struct Case {
        int saved, after;
    };
    // An ordinary raise, the last raise, and the cap, where 13 stays 13.
    for (Case c : {Case{3, 4}, Case{12, 13}, Case{13, 13}}) {
        SCOPED_TRACE(c.saved);
        MissionScene s;
        s.Load(c.saved);
        s.gm().OnNextBtn();
        EXPECT_EQ(Preferences::Instance().Level(), c.after);
        s.Step(5);
        EXPECT_EQ(s.h.world.activeSceneName(), "Loading");
    }
}

TEST(MissionOutcome, HomeShowsTheOverlayAndLoadsTheMainMenu) {
    MissionScene s;
    s.StartDrive(1);
    // Drops the calls made while the drive was starting, so the list compared below holds the
    // button's own calls in order.
    s.adCalls.clear();
    s.gm().OnHomeBtn();
    EXPECT_TRUE(s.loadingOverlay->activeSelf());
    EXPECT_EQ(s.adCalls, (std::vector<std::string>{"HideBanner", "ShowNative"}));
    s.Step(5);
    EXPECT_EQ(s.h.world.activeSceneName(), "MainMenu");
}

TEST(MissionOutcome, PauseHoldsTheWaitBeforeAFade) {
    MissionScene s;
    s.StartDrive(1);
    Report(s, "OnPlayerCollision_Citizen");
    s.Advance(2);
    s.adCalls.clear();
    s.gm().OnPauseBtn();
    EXPECT_EQ(s.h.world.timeScale(), 0);
    EXPECT_TRUE(s.pauseScreen->activeSelf());
    EXPECT_FALSE(s.gamePlayUi->activeSelf());
    EXPECT_EQ(s.gm().policeCarSiren->volume, 0);
    // Ten seconds is far more than the two left of the wait, so a wait that ignored the time scale
    // would have started the fade by now.
    s.Advance(10);
    EXPECT_FALSE(s.fade->activeSelf());

    s.gm().OnResumeBtn();
    EXPECT_EQ(s.h.world.timeScale(), 1);
    EXPECT_FALSE(s.pauseScreen->activeSelf());
    EXPECT_TRUE(s.gamePlayUi->activeSelf());
    EXPECT_EQ(s.gm().policeCarSiren->volume, 1);
    EXPECT_EQ(s.adCalls, (std::vector<std::string>{"ShowSequence(2)", "HideBanner"}));
    // Two seconds passed before the pause, so this reaches 3.9 of unpaused time and the next 0.2
    // crosses four.
    s.Advance(1.9);
    EXPECT_FALSE(s.fade->activeSelf());
    s.Advance(0.2);
    EXPECT_TRUE(s.fade->activeSelf()) << "four seconds of unpaused time after the report";
}

TEST(MissionOutcome, HelpShowsThePicture) {
    MissionScene s;
    s.StartDrive(1);
    ASSERT_FALSE(s.helpImage->activeSelf());
    s.gm().OnHelpBtn();
    EXPECT_TRUE(s.helpImage->activeSelf());
}

// The phase step reads `task` when the fade ends, not when it began.
TEST(MissionOutcome, AFailureDuringTheFadeTurnsItsEndIntoTheFailScreen) {
    MissionScene s;
    s.StartDrive(1);
    s.gm().OnFadeAnimation();  // the first destination's zone
    // Far enough for the fade to be under way but not over. The failure's own fade is four seconds
    // off, so the one ending below is the zone's.
    s.Advance(0.2);
    Report(s, "OnPlayerCollision_Citizen");
    s.UntilFadeEnds();
    EXPECT_TRUE(s.failScreen->activeSelf());
    // The step from task 2 to 3 would log this, so its absence shows that the rescue scene was not
    // entered.
    EXPECT_FALSE(s.h.log.Contains("Inside task 2-3 Rescue"));
    EXPECT_EQ(s.gm().task, 10);
}

TEST(MissionOutcome, MissionsRunWithoutTheAdKit) {
    MissionScene s;
    s.Load(8, {.withAdKit = false});
    ASSERT_EQ(ZentaSdk::Instance(), nullptr);
    // Three hits in one frame work because each report moves the arrow to the next actor before it
    // returns.
    for (int catchNo = 0; catchNo < 3; ++catchNo) HitTarget(s);
    s.Advance(4.1);
    s.UntilFadeEnds();
    EXPECT_TRUE(s.completeScreen->activeSelf());
    // Pause, resume and home make ad calls when the kit is present, so each is pressed here to
    // show that it copes without one.
    s.gm().OnPauseBtn();
    s.gm().OnResumeBtn();
    s.gm().OnHomeBtn();
    EXPECT_TRUE(s.adCalls.empty());
}

}  // namespace
}  // namespace siren
