// The manager's creation and first start, and its drive phase entry.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mission/arrow_head.h"
#include "mission/vehicle_constraints.h"
#include "platform/audio/audio.h"
#include "tests/mission/mission_scene.h"
#include "vehicle/chase_camera.h"

namespace siren {
namespace {

using testing::MissionScene;

// Returns every active index in ascending order, so comparing with {3} checks both that layout 3
// is on and that the others are off. The count must not exceed the number of level elements the
// scene was loaded with.
std::vector<int> ActiveLayouts(const MissionScene& s, int count) {
    std::vector<int> on;
    for (int n = 0; n < count; ++n)
        if (s.layout(n).root->activeSelf()) on.push_back(n);
    return on;
}

TEST(MissionSetup, EachSavedLevelTurnsOnItsLayoutAndVehicle) {
    for (int level = 1; level <= 8; ++level) {
        SCOPED_TRACE(level);
        MissionScene s;
        s.Load(level);
        EXPECT_EQ(s.gm().levelNum, level);
        EXPECT_EQ(ActiveLayouts(s, 9), std::vector<int>{level});
        // Levels 5 and 7 are driven in the van, element 1 of the Player list; the others use the
        // car, element 0.
        const bool second = level == 5 || level == 7;
        EXPECT_EQ(s.gm().playerNum, second ? 1 : 0);
        EXPECT_EQ(s.car->activeSelf(), !second);
        EXPECT_EQ(s.van->activeSelf(), second);
        // Build points the camera at the car, so for levels 5 and 7 this passes only if the
        // manager has moved the target.
        EXPECT_EQ(s.chaseCamera->GetComponent<ChaseCamera>()->target.get(), second ? s.van : s.car)
            << "the camera follows the vehicle the mission drives";
        // Each layout has a marker with the same name and tag, so only comparing pointers tells
        // whether the right one was found.
        EXPECT_EQ(s.gm().marker_1, s.layout(level).marker1) << "found inside the active layout";
        EXPECT_EQ(s.gm().gamePlayObj, s.layout(level).gamePlayObjects);
        EXPECT_FALSE(s.h.log.Contains("Level is not set in the inspector"));
    }
}

// The saved number itself is kept in levelNum; only the choice of layout falls back.
TEST(MissionSetup, ASavedLevelOutsideTheArrayFallsBackToElementOne) {
    struct Case {
        int saved;
        int elements;
        std::vector<int> layoutsOn;
        bool fallback;
    };
    // With nine elements the valid indices are 0 to 8, so 9 is the first one past the end. 0 is
    // inside the array: its layout comes on without a fallback, yet it still gets no vehicle.
    for (const Case& c : {Case{9, 9, {1}, true}, Case{-1, 9, {1}, true}, Case{-40, 9, {1}, true},
                          Case{1000, 9, {1}, true}, Case{0, 9, {0}, false}}) {
        SCOPED_TRACE(c.saved);
        MissionScene s;
        s.Load(c.saved, {.levelElements = c.elements});
        EXPECT_EQ(s.gm().levelNum, c.saved);
        EXPECT_EQ(ActiveLayouts(s, c.elements), c.layoutsOn);
        EXPECT_FALSE(s.car->activeSelf()) << "no vehicle outside 1 to 8";
        EXPECT_FALSE(s.van->activeSelf());
        EXPECT_EQ(s.h.log.Contains("Level is not set in the inspector"), c.fallback);
    }
}

// Layout and vehicle are chosen separately: 7 is past the end of five elements, so layout 1 comes
// on, while the number 7 still picks the van.
TEST(MissionSetup, AShortLevelArrayFallsBackForTheMissionsItLacks) {
    MissionScene s;
    s.Load(7, {.levelElements = 5});
    EXPECT_EQ(ActiveLayouts(s, 5), std::vector<int>{1});
    EXPECT_TRUE(s.van->activeSelf()) << "the vehicle is still the mission's";
    EXPECT_TRUE(s.h.log.Contains("Level is not set in the inspector"));
}

TEST(MissionSetup, FirstStartHidesTheDriveAndCutSceneObjects) {
    MissionScene s;
    s.Load(2);
    const auto& l = s.layout(2);
    // Build leaves all of these switched on except the briefing, so the manager must have hidden
    // them; for the briefing the check is that nothing has opened it yet.
    for (GameObject* o :
         {s.arrow, s.loadingOverlay, l.actor, s.gamePlayUi, s.chaseCamera, l.rescue, l.finalSet,
          s.briefing, l.marker1, l.marker2, s.timer, l.gamePlayObjects, s.helpImage})
        EXPECT_FALSE(o->activeSelf()) << o->name();
    EXPECT_TRUE(l.starUp->activeSelf()) << "the opening plays";
    EXPECT_EQ(s.gm().task, 1);
    EXPECT_EQ(s.h.world.timeScale(), 1);
    EXPECT_EQ(s.gm().policeCarSiren->volume, 0);
    EXPECT_EQ(s.adCalls, (std::vector<std::string>{"ShowSequence(1)", "HideBanner"}));
}

// This level has no opening to sit through: loading it already puts the manager in task 2, with
// the target shown and the clock running.
TEST(MissionSetup, LevelEightStartsInTheHunt) {
    MissionScene s;
    s.Load(8);
    EXPECT_EQ(s.gm().task, 2);
    EXPECT_FALSE(s.layout(8).starUp->activeSelf());
    EXPECT_TRUE(s.gm().actor->activeSelf());
    EXPECT_EQ(s.arrowTarget(), s.layout(8).actor);
    EXPECT_TRUE(s.timer->activeSelf());
    // Reading the line steps the world until the briefing hides, so the checks above see the state
    // right after loading, and the ad calls below also cover the time the briefing was up.
    EXPECT_EQ(s.LineUntilHidden(), "Take the prisnor back to central Jail");
    EXPECT_EQ(s.adCalls, (std::vector<std::string>{"HideBanner", "ShowSequence(1)", "HideBanner"}))
        << "the drive entry hides the banner before the start requests sequence 1";
}

TEST(MissionSetup, TheSecondVehicleNeverRaisesTheSirenNorWritesTheDoor) {
    for (int level : {5, 7}) {
        SCOPED_TRACE(level);
        MissionScene s;
        s.Load(level);
        // 7 is a value picked to stand out: the police car's drive writes 0 here, so a stray write
        // would show.
        s.gm().policeCarDoor->SetInteger("policeCarDoor", 7);
        for (int task : {2, 3, 4}) {
            s.gm().task = task;
            // Task 3 enters through the arrival scene and tasks 2 and 4 through the drive; the
            // final scene follows below with task 5. The task is set before each call because the
            // manager acts on its current value.
            if (task == 3)
                s.gm().OnRescueactorAnim();
            else
                s.gm().Player_GamePlay();
        }
        s.gm().task = 5;
        s.gm().OnFinalAnim();
        EXPECT_EQ(s.gm().policeCarSiren->volume, 0);
        EXPECT_EQ(s.gm().policeCarDoor->GetInteger("policeCarDoor"), 7);
    }
}

TEST(MissionSetup, ThePoliceCarsDriveRaisesTheSirenAndClosesTheDoor) {
    MissionScene s;
    s.Load(1);
    // The door starts at 1 and the listener at 0.2, both different from what is expected, so the
    // checks pass only if the drive writes them.
    s.gm().policeCarDoor->SetInteger("policeCarDoor", 1);
    s.h.world.Service<Audio>().listenerVolume = 0.2f;
    s.gm().task = 2;
    s.gm().Player_GamePlay();
    EXPECT_EQ(s.gm().policeCarSiren->volume, 1);
    EXPECT_EQ(s.gm().policeCarDoor->GetInteger("policeCarDoor"), 0);
    EXPECT_EQ(s.h.world.Service<Audio>().listenerVolume, 1);
    for (GameObject* o : {s.timer, s.gamePlayUi, s.arrow, s.chaseCamera, s.layout(1).marker1,
                          s.layout(1).gamePlayObjects})
        EXPECT_TRUE(o->activeSelf()) << o->name();
    EXPECT_FALSE(s.layout(1).marker2->activeSelf());
    EXPECT_FALSE(s.layout(1).starUp->activeSelf());
    EXPECT_EQ(s.arrowTarget(), s.layout(1).marker1);
}

TEST(MissionSetup, DriveEntriesReleaseTheVehicleAndHideTheBanner) {
    struct Case {
        int level, task;
        bool releases;
    };
    // Task 3, and task 4 of level 8, stop before the release.
    for (Case c : {Case{1, 2, true}, Case{2, 4, true}, Case{6, 4, true}, Case{1, 3, false},
                   Case{8, 4, false}}) {
        SCOPED_TRACE(::testing::Message() << "level " << c.level << " task " << c.task);
        MissionScene s;
        s.Load(c.level);
        // Freezing the car and clearing the ad calls leaves only the effects of the one call
        // below. None of these levels uses the van, so the car is the vehicle to look at.
        SetVehicleConstraints(*s.car, Constraints::FreezeAll);
        s.adCalls.clear();
        s.gm().task = c.task;
        s.gm().Player_GamePlay();
        EXPECT_EQ(GetVehicleConstraints(*s.car),
                  c.releases ? Constraints::None : Constraints::FreezeAll);
        EXPECT_EQ(s.adCalls,
                  c.releases ? std::vector<std::string>{"HideBanner"} : std::vector<std::string>{});
    }
}

TEST(MissionSetup, LevelThreeTakesItsTaskFourLineBeforeTaskFive) {
    MissionScene s;
    s.Load(3);
    s.gm().task = 4;
    s.gm().Player_GamePlay();
    // The one call both sets up the task 4 drive and moves the task on to 5, so the next fade end
    // acts on 5.
    EXPECT_EQ(s.gm().task, 5);
    EXPECT_EQ(s.arrowTarget(), s.layout(3).marker2);
    EXPECT_EQ(s.LineUntilHidden(), "Taking Prisnors");
    s.gm().OnFadeAnimation();
    s.UntilFadeEnds();
    EXPECT_TRUE(s.layout(3).finalSet->activeSelf()) << "the next fade end is the final scene";
}

TEST(MissionSetup, LevelFiveKeepsTheArrowsTargetInTaskFour) {
    MissionScene s;
    s.Load(5);
    // Lets any earlier briefing finish, so that the line read at the end can only be task 4's.
    s.UntilBriefingHides();
    // An object outside the layout: if the manager had set a target of its own, the pointer would
    // differ.
    GameObject& elsewhere = s.h.Object("Somewhere");
    s.gm().arrowHead->GetComponent<ArrowHead>()->target = &elsewhere;
    s.gm().task = 4;
    s.gm().Player_GamePlay();
    EXPECT_TRUE(s.layout(5).marker2->activeSelf());
    EXPECT_FALSE(s.layout(5).marker1->activeSelf());
    EXPECT_EQ(s.arrowTarget(), &elsewhere);
    EXPECT_EQ(s.LineUntilHidden(), "Drive The Van to the Cental Jail");
}

TEST(MissionSetup, SecondDrivesPointTheArrowByLevel) {
    struct Case {
        int level;
        const char* target;  // name of the arrow's target, in the level's layout
    };
    for (Case c :
         {Case{1, "Target"}, Case{4, "Marker 2"}, Case{6, "Target"}, Case{7, "Marker 1"}}) {
        SCOPED_TRACE(c.level);
        MissionScene s;
        s.Load(c.level);
        s.gm().actor->SetActive(true);  // the arrival scene showed the target
        s.gm().task = 4;
        s.gm().Player_GamePlay();
        ASSERT_NE(s.arrowTarget(), nullptr);
        EXPECT_EQ(s.arrowTarget()->name(), c.target);
        // The names repeat in every layout, so the parent is what ties the target to this level.
        EXPECT_EQ(s.arrowTarget()->parent(), s.layout(c.level).root);
    }
}

TEST(MissionSetup, LevelSixsSecondDriveStartsAtTheSecondMarker) {
    MissionScene s;
    s.Load(6);
    s.gm().task = 4;
    s.gm().Player_GamePlay();
    // Build puts marker 2 at (-20, 0, 40) and marker 1 at (10, 0, 5), so the position shows which
    // of the two was used.
    EXPECT_EQ(s.car->transform().localPosition(), s.layout(6).marker2->transform().localPosition());
    // Build switches the land marker off, so the drive must have turned it on.
    EXPECT_TRUE(s.landMarker->activeSelf());
    EXPECT_EQ(s.LineUntilHidden(), "Bring the kidnapers in Police Lokers");
}

}  // namespace
}  // namespace siren
