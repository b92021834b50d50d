// The cut-scene entries of the manager and the animation-event receiver.
#include <gtest/gtest.h>

#include <string>

#include "mission/animation_event.h"
#include "mission/vehicle_constraints.h"
#include "tests/mission/mission_scene.h"

namespace siren {
namespace {

using testing::MissionScene;

void ExpectPlacedAt(const GameObject& vehicle, const GameObject& marker, bool withAngles) {
    EXPECT_EQ(vehicle.transform().localPosition(), marker.transform().localPosition());
    const Vec3 angles = vehicle.transform().localEulerAngles();
    const Vec3 markerAngles = marker.transform().localEulerAngles();
    if (withAngles)
        EXPECT_NEAR(glm::distance(angles, markerAngles), 0, 1e-3);
    else
        EXPECT_GT(glm::distance(angles, markerAngles), 1) << "angles left as they were";
}

TEST(MissionCutScene, FadeEndInTheOpeningWaitsForTheThirdStep) {
    MissionScene s;
    s.Load(1);
    // Setting the step by hand saves playing the opening lines. Both fades end in task 1, so the
    // step alone makes the difference: 2 is ignored, 3 starts the drive.
    s.gm().starupBrief = 2;
    s.gm().OnFadeAnimation();
    s.UntilFadeEnds();
    EXPECT_EQ(s.gm().task, 1) << "the opening is still running";
    EXPECT_FALSE(s.h.log.Contains("Inside B3 GP"));

    s.gm().starupBrief = 3;
    s.gm().OnFadeAnimation();
    s.UntilFadeEnds();
    EXPECT_TRUE(s.h.log.Contains("Inside B3 GP"));
    EXPECT_EQ(s.gm().task, 2);
    EXPECT_TRUE(s.gamePlayUi->activeSelf());
}

TEST(MissionCutScene, FadeEndInTaskFourDoesNothing) {
    MissionScene s;
    s.StartDrive(1);
    s.gm().task = 4;
    s.gm().OnFadeAnimation();
    s.UntilFadeEnds();
    EXPECT_EQ(s.gm().task, 4);
    // These would come on if the fade were taken for another task's: the rescue set belongs to the
    // arrival and the complete screen to the end of the final scene.
    EXPECT_FALSE(s.layout(1).rescue->activeSelf());
    EXPECT_FALSE(s.completeScreen->activeSelf());
    EXPECT_FALSE(s.failScreen->activeSelf());
    EXPECT_FALSE(s.fade->activeSelf()) << "the fade switched itself off for the next one";
}

TEST(MissionCutScene, LevelFourOpensWithTheRobberAndTheCarAtTheFirstMarker) {
    MissionScene s;
    s.Load(4);
    EXPECT_TRUE(s.gm().actor->activeSelf());
    EXPECT_TRUE(s.layout(4).marker1->activeSelf());
    // Checked right after loading, before the test has run any further frames.
    ExpectPlacedAt(*s.car, *s.layout(4).marker1, true);
}

TEST(MissionCutScene, LevelFiveOpensWithOneLineAndGoesStraightToTheSecondDrive) {
    MissionScene s;
    s.Load(5);
    // The task is already 3 after loading, so the end of the fade leads straight to task 4,
    // without a first drive or an arrival.
    EXPECT_EQ(s.gm().task, 3);
    EXPECT_EQ(s.LineUntilHidden(), "Shift prisoners into central jail.");
    // The fade is due seven seconds into the scene. Subtracting the time the line has used brings
    // the clock to 6.9 s, just before it.
    s.Advance(7 - s.h.world.time().time - 0.1);
    EXPECT_FALSE(s.fade->activeSelf());
    s.UntilFadeEnds();
    EXPECT_EQ(s.gm().task, 4);
    EXPECT_FALSE(s.layout(5).rescue->activeSelf()) << "no arrival cut-scene";
    EXPECT_TRUE(s.layout(5).marker2->activeSelf());
}

TEST(MissionCutScene, LevelSevenTypesTheCourtLineAtOnceAndDrivesSevenSecondsLater) {
    MissionScene s;
    s.Load(7, {.beforeStart = [](MissionScene& scene) {
               // Turned before the scene starts, so that the check below can tell that the van
               // took over the marker's position and kept its own angles.
               scene.van->transform().SetLocalEulerAngles({0, 30, 0});
           }});
    // Showing the line of step 1 moves level 7 directly to step 3, the step at which the end of a
    // fade may start the drive.
    EXPECT_EQ(s.gm().starupBrief, 3);
    EXPECT_EQ(s.typed(), "T") << "the first letter comes as the panel opens";
    EXPECT_EQ(s.LineUntilHidden(), "Take the prisnor to the court");
    ExpectPlacedAt(*s.van, *s.layout(7).marker1, false);

    s.Advance(7 - s.h.world.time().time - 0.1);
    EXPECT_EQ(s.gm().task, 1);
    s.UntilFadeEnds();
    EXPECT_EQ(s.gm().task, 2);
    EXPECT_EQ(s.arrowTarget(), s.layout(7).marker2);
}

TEST(MissionCutScene, TheOpeningHoldsTheDrivenVehicleUntilTheFirstDrive) {
    for (int level = 1; level <= 8; ++level) {
        MissionScene s;
        s.Load(level);
        // The manager's playerNum decides which vehicle the player drives: 1 is the van, any other
        // value here the car.
        GameObject* driven = s.gm().playerNum == 1 ? s.van : s.car;
        const bool opening = level != 8;  // the last mission starts with its drive
        // Height is left free so that a held vehicle can still settle on the ground.
        EXPECT_EQ(GetVehicleConstraints(*driven), opening ? kFreezeAllButHeight : Constraints::None)
            << "level " << level;
        s.StartDrive(level);
        EXPECT_EQ(GetVehicleConstraints(*driven), Constraints::None) << "level " << level;
    }
}

TEST(MissionCutScene, ArrivalWithThePoliceCarLetsItSettleAndOpensTheDoor) {
    MissionScene s;
    s.StartDrive(1);
    s.layout(1).rescueFader->SetActive(false);  // to see that the manager adds no fade
    s.gm().OnFadeAnimation();
    s.UntilFadeEnds();
    const auto& l = s.layout(1);
    EXPECT_EQ(s.gm().task, 3);
    EXPECT_TRUE(s.h.log.Contains("Inside task 2-3 Rescue"));
    EXPECT_EQ(GetVehicleConstraints(*s.car), kFreezeAllButHeight);
    // Opening the door goes with arriving in the car; the van's arrival leaves the door's value
    // alone.
    EXPECT_EQ(s.gm().policeCarDoor->GetInteger("policeCarDoor"), 1);
    ExpectPlacedAt(*s.car, *l.marker1, true);
    EXPECT_TRUE(l.rescue->activeSelf());
    EXPECT_TRUE(l.actor->activeSelf());
    // marker1 is among the objects switched off, although the car has just been placed at it: its
    // transform is still readable.
    for (GameObject* o :
         {l.gamePlayObjects, s.gamePlayUi, s.arrow, s.timer, l.starUp, s.chaseCamera, l.marker1})
        EXPECT_FALSE(o->activeSelf()) << o->name();
    // Ten seconds are well past the four after which level 7 gets a fade from the manager, so a
    // fade wrongly added here would have moved the task on.
    s.Advance(10);
    EXPECT_EQ(s.gm().task, 3) << "the arrival set brings its own fade";
}

TEST(MissionCutScene, ArrivalWithTheSecondVehicleFreezesItWhole) {
    MissionScene s;
    s.Load(7);
    s.UntilFadeEnds();  // the opening's fade at seven seconds starts the first drive
    ASSERT_EQ(s.gm().task, 2);
    // The line of the first drive has to be gone first. A showing panel is not restarted, so
    // "Court Hearing" would not be typed.
    s.UntilBriefingHides();
    // A value the arrival does not use, so finding it again proves that the door was not touched;
    // the car's arrival would have set 1.
    s.gm().policeCarDoor->SetInteger("policeCarDoor", 7);
    s.gm().OnFadeAnimation();
    s.UntilFadeEnds();
    EXPECT_EQ(s.gm().task, 3);
    EXPECT_EQ(GetVehicleConstraints(*s.van), Constraints::FreezeAll);
    EXPECT_EQ(s.gm().policeCarDoor->GetInteger("policeCarDoor"), 7);
    ExpectPlacedAt(*s.van, *s.layout(7).marker2, true);
    EXPECT_EQ(s.LineUntilHidden(), "Court Hearing");

    s.UntilFadeEnds();  // level 7's own fade, four seconds in
    EXPECT_EQ(s.gm().task, 4);
    EXPECT_EQ(GetVehicleConstraints(*s.van), Constraints::None);
}

TEST(MissionCutScene, FinalSceneTypesItsLineFreezesTheVehicleAndCompletes) {
    // `fadeAfter` is the number of seconds from the OnFinalAnim message to the start of the fade.
    struct Case {
        int level;
        double fadeAfter;
        const char* line;
    };
    for (Case c : {Case{4, 3, "Mission Succeed"},
                   Case{7, 5, "Several Injured in Prisnor Van Crash. All Prisnor ran away"}}) {
        SCOPED_TRACE(c.level);
        MissionScene s;
        s.Load(c.level);
        s.Advance(8);  // past level 7's opening fade
        // As with the arrival, a line still showing would keep the final one from being typed.
        s.UntilBriefingHides();
        s.gm().task = 5;
        // Taken before the message, because the typing below uses up part of the delay.
        const double began = s.h.world.time().time;
        s.gm().gameObject().SendMessage("OnFinalAnim");
        GameObject& vehicle = c.level == 7 ? *s.van : *s.car;
        // The task has moved on to 6, yet the line expected below is the one for task 5, so the
        // line has to be picked before the task changes.
        EXPECT_EQ(s.gm().task, 6);
        EXPECT_EQ(GetVehicleConstraints(vehicle), Constraints::FreezeAll);
        ExpectPlacedAt(vehicle, *s.layout(c.level).marker2, true);
        EXPECT_TRUE(s.layout(c.level).finalSet->activeSelf());
        EXPECT_FALSE(s.layout(c.level).marker2->activeSelf());
        EXPECT_FALSE(s.chaseCamera->activeSelf());
        EXPECT_EQ(s.LineUntilHidden(), c.line);

        // Runs to 0.1 s before the fade, less the time the line took. In level 7 its 58 characters
        // and the wait after them last about 2.9 s, which leaves about 2 s of the 4.9.
        s.Advance(began + c.fadeAfter - 0.1 - s.h.world.time().time);
        EXPECT_FALSE(s.fade->activeSelf());
        s.UntilFadeEnds();
        EXPECT_TRUE(s.completeScreen->activeSelf());
    }
}

TEST(MissionCutScene, VanAnimationEndSetsTaskThreeAndFades) {
    MissionScene s;
    s.StartDrive(6);
    GameObject& van = s.h.Object("Van Animation");
    // Nothing here connects the receiver to the manager; it has to find the manager by itself.
    van.AddComponent<AnimationEvent>();
    s.Step();
    van.SendMessage("AtAnimEnd_Van");
    EXPECT_EQ(s.gm().task, 3);
    EXPECT_TRUE(s.h.log.Contains("Task:3"));
    EXPECT_TRUE(s.fade->activeSelf());
    s.UntilFadeEnds();
    // The end of this fade finds task 3 and goes on to the second drive, as in level 5.
    EXPECT_EQ(s.gm().task, 4);
}

TEST(MissionCutScene, TimeEventsAndSwitchingOff) {
    MissionScene s;
    s.Load(1);
    GameObject& figure = s.h.Object("Figure");
    figure.AddComponent<AnimationEvent>();
    figure.SendMessage("SlowMotion");
    EXPECT_EQ(s.h.world.timeScale(), 0.5f);
    figure.SendMessage("NormalTime");
    EXPECT_EQ(s.h.world.timeScale(), 1);
    // Slowed down once more, so that the drive entry below has something to undo.
    figure.SendMessage("SlowMotion");
    s.gm().task = 2;
    s.gm().Player_GamePlay();
    EXPECT_EQ(s.h.world.timeScale(), 1) << "a drive entry ends slow motion";

    figure.SendMessage("AtAnimStart");
    EXPECT_TRUE(s.briefingShown());
    figure.SendMessage("SetMeFalse");
    EXPECT_FALSE(figure.activeSelf());
}

// These three events are passed on to the manager, and this world has none. They must come to
// nothing, without a crash and without the "Task:3" message that the van's event logs when there
// is one.
TEST(MissionCutScene, EventsWithoutAManagerDoNothing) {
    testing::Harness h;
    GameObject& figure = h.Object("Figure");
    figure.AddComponent<AnimationEvent>();
    h.Step();
    for (const char* op : {"AnimationOver", "AtAnimStart", "AtAnimEnd_Van"}) figure.SendMessage(op);
    EXPECT_FALSE(h.log.Contains("Task:3"));
}

}  // namespace
}  // namespace siren
