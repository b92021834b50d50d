// Way points of the cut-scene paths and the van, the arrow, the checkpoint
// chain and the follower.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mission/arrow_head.h"
#include "mission/get_transfer.h"
#include "mission/path_navigator.h"
#include "mission/way_point_event_manager.h"
#include "platform/audio/audio.h"
#include "platform/physics/physics_components.h"
#include "platform/render/render.h"
#include "platform/tween/tween.h"
#include "platform/ui/ui.h"
#include "tests/mission/mission_scene.h"

namespace siren {
namespace {

using testing::MissionScene;

// Counts the plays in the audio service's log that match on three things: the clip name, the name
// of the object that played it, and full volume. A ring at another volume or from another object
// is not counted, so an expected 1 means exactly one full-volume ring from that source.
int WalkieSounds(World& world, const std::string& source) {
    int count = 0;
    for (const PlayedSound& played : world.Service<Audio>().played())
        if (played.clip == "walkie" && played.source == source && played.volume == 1) ++count;
    return count;
}

TEST(MissionWayPoints, TheWalkieTalkieRingsOnTheOpeningCameraOfLevelsOneAndTwo) {
    for (int level : {1, 2}) {
        SCOPED_TRACE(level);
        MissionScene s;
        s.Load(level);
        GameObject* camera = level == 1 ? s.camera1 : s.camera2;
        GameObject* walkie = level == 1 ? s.walkie1 : s.walkie2;
        // The operation is reached by name through the manager's game object, the way a path event
        // would reach it, so renaming it breaks this test at run time and not at compile time.
        s.gm().gameObject().SendMessage("OnNextWayPoint");
        EXPECT_EQ(camera->GetComponent<SplineMover>()->speed, 2);
        EXPECT_TRUE(walkie->GetComponent<Light>()->enabled());
        EXPECT_EQ(s.h.world.Service<Tweens>().liveCount(), 1u) << "the ten-second shake";
        EXPECT_EQ(WalkieSounds(s.h.world, "Game Manager"), 1);
        // The extra 0.1 s steps past the end of the shake; a tween that looped or was never
        // released would still be counted here.
        s.Advance(10.1);
        EXPECT_EQ(s.h.world.Service<Tweens>().liveCount(), 0u);
    }
}

TEST(MissionWayPoints, OtherLevelsOnlyPlayTheSound) {
    MissionScene s;
    s.Load(3);
    // Level 3 is running, but the path is given level 1's camera so that there is a mover to
    // watch: a speed set regardless of level would show up as a value other than 0.
    s.gm().camPath.camSpline =
        s.layout(1).root->FindChild("Cut Camera")->GetComponent<SplineMover>();
    s.gm().gameObject().SendMessage("OnNextWayPoint");
    EXPECT_EQ(s.gm().camPath.camSpline->speed, 0);
    EXPECT_EQ(s.h.world.Service<Tweens>().liveCount(), 0u);
    EXPECT_EQ(WalkieSounds(s.h.world, "Game Manager"), 1);
}

// With both camera paths filled in, each case proves which one the level picks: level 1 moves only
// the first, level 2 only the second, and level 4 neither.
TEST(MissionWayPoints, SetSpeedMovesTheLevelsOwnCamera) {
    struct Case {
        int level;
        float camera1, camera2;
    };
    for (Case c : {Case{1, 6.5f, 0}, Case{2, 0, 6.5f}, Case{4, 0, 0}}) {
        SCOPED_TRACE(c.level);
        MissionScene s;
        s.Load(c.level);
        // Both cameras exist in this scene whichever level is on.
        s.gm().camPath.camSpline =
            s.layout(1).root->FindChild("Cut Camera")->GetComponent<SplineMover>();
        s.gm().cam2Path.camSpline =
            s.layout(2).root->FindChild("Cut Camera")->GetComponent<SplineMover>();
        s.gm().gameObject().SendMessage("OnSetSpeed", 6.5f);
        EXPECT_EQ(s.gm().camPath.camSpline->speed, c.camera1);
        EXPECT_EQ(s.gm().cam2Path.camSpline->speed, c.camera2);
    }
}

// The message carries the name of another operation, which runs after a delay. The checks at 4.9 s
// and 5.1 s bracket the five seconds, so both an early and a late call fail.
TEST(MissionWayPoints, FuncInvokeCallsTheNamedOperationFiveSecondsLater) {
    MissionScene s;
    s.StartDrive(1);
    s.gm().gameObject().SendMessage("OnFuncInvoke", std::string("OnHelpBtn"));
    s.Advance(4.9);
    EXPECT_FALSE(s.helpImage->activeSelf());
    s.Advance(0.2);
    EXPECT_TRUE(s.helpImage->activeSelf());
}

// Follows one message through its timed consequences, counted from the stop: the briefing at 1 s,
// task 3 and the drive-off at 3 s, the fade at 5 s, and task 4 once the fade is over. Each moment
// is checked 0.05 s before and after where both sides matter.
TEST(MissionWayPoints, TheKidnappersVanStopsAndDrivesOffOnSchedule) {
    MissionScene s;
    s.Load(6);
    // Taken before the stop because the message detaches the camera from its parent; comparing
    // afterwards shows that the detaching kept its position.
    const Vec3 cameraAt = s.vanCamera->transform().position();
    auto* vanMover = s.vanBody->GetComponent<SplineMover>();
    auto* tyres = s.vanBody->GetComponent<Animator>();
    auto* door = s.vanBody->FindChild("Van Door")->GetComponent<Animator>();

    const double stopped = s.h.world.time().time;
    s.gm().gameObject().SendMessage("Kidnaper_Stop1");
    EXPECT_EQ(s.vanCamera->parent(), nullptr);
    EXPECT_EQ(s.vanCamera->transform().position(), cameraAt) << "it stays where it was";
    EXPECT_EQ(vanMover->speed, 0);
    EXPECT_TRUE(s.kidnaper->GetComponent<Animator>()->enabled());
    EXPECT_FALSE(tyres->enabled());

    // Turns a moment counted from the stop into the time still to run, so overshoot from whole
    // frames does not add up over the checks. After until(0.95), until(1.05) advances by about 0.1
    // s. It reads the scaled clock while Advance counts unscaled time, so it relies on a time
    // scale of 1.
    auto until = [&](double seconds) { s.Advance(stopped + seconds - s.h.world.time().time); };
    until(0.95);
    EXPECT_FALSE(s.briefingShown());
    until(1.05);
    EXPECT_TRUE(s.briefingShown());
    EXPECT_TRUE(s.typed().starts_with("P")) << "the step 1 line of level 6";
    until(2.95);
    EXPECT_EQ(s.gm().task, 1);
    until(3.05);
    EXPECT_EQ(s.gm().task, 3);
    EXPECT_EQ(vanMover->speed, 15);
    EXPECT_TRUE(tyres->enabled());
    EXPECT_FALSE(s.kidnaper->activeSelf());
    EXPECT_FALSE(door->enabled());
    until(4.95);
    EXPECT_FALSE(s.fade->activeSelf());
    until(5.05);
    EXPECT_TRUE(s.fade->activeSelf());
    // The van's camera has to stay on while the fade plays and goes off only once it has ended,
    // together with the step to task 4.
    EXPECT_TRUE(s.vanCamera->activeSelf());
    until(6.05);
    EXPECT_FALSE(s.vanCamera->activeSelf());
    EXPECT_EQ(s.gm().task, 4) << "the fade ended in task 3";
}

TEST(MissionArrow, PointsAtItsTargetAndShowsWholeMetres) {
    struct Case {
        Vec3 target;
        const char* text;
    };
    // The distances are 12.9, 0.5, 5 and 100. The first two show that the readout cuts the
    // fraction off instead of rounding, since 12.9 gives "12 m" and not "13 m"; the last has
    // negative offsets.
    for (Case c : {Case{{0, 0, 12.9f}, "12 m"}, Case{{0.3f, 0, 0.4f}, "0 m"},
                   Case{{3, 4, 0}, "5 m"}, Case{{-60, 0, -80}, "100 m"}}) {
        SCOPED_TRACE(c.text);
        testing::Harness h;
        GameObject& arrow = h.Object("Arrow");
        arrow.transform().SetPosition({1, 1, 1});
        GameObject& readout = h.Object("Distance");
        Text& text = readout.AddComponent<Text>();
        GameObject& target = h.Object("Target");
        // Arrow and target are both shifted by (1, 1, 1), so a distance measured from the world's
        // origin instead of from the arrow would give a wrong text.
        target.transform().SetPosition(Vec3(1) + c.target);
        auto& head = arrow.AddComponent<ArrowHead>();
        head.target = &target;
        head.distanceText = &readout;
        h.Step();
        EXPECT_EQ(text.text, c.text);
        // The dot product of two unit vectors is 1 only when they point the same way; the
        // tolerance allows an error of about 0.8 degrees.
        EXPECT_NEAR(glm::dot(arrow.transform().forward(), glm::normalize(c.target)), 1, 1e-4);
    }
}

TEST(MissionArrow, WithoutATargetItLeavesTheTextAlone) {
    testing::Harness h;
    GameObject& readout = h.Object("Distance");
    Text& text = readout.AddComponent<Text>();
    // Preset to a value the arrow could have written earlier, so that clearing or overwriting it
    // without a target would be noticed.
    text.text = "7 m";
    auto& head = h.Object("Arrow").AddComponent<ArrowHead>();
    head.distanceText = &readout;
    h.Step(3);
    EXPECT_EQ(text.text, "7 m");
}

// A zone with four checkpoints, an arrow and a car. The members are initialised in the order
// declared, so the harness must stay first: the references below it are all to objects it creates.
struct Chain {
    testing::Harness h;
    GameObject& arrow = h.Object("Arrow");
    ArrowHead& head = arrow.AddComponent<ArrowHead>();
    GameObject& zone = h.Object("Zone");
    PathNavigator& nav = zone.AddComponent<PathNavigator>();
    std::vector<GameObject*> points;
    GameObject& car = h.Object("Car");

    Chain() {
        for (int i = 0; i < 4; ++i) {
            points.push_back(&h.Object("Checkpoint " + std::to_string(i)));
            nav.navPath.push_back(points.back());
        }
        nav.arrowHead = &arrow;
        // A value that start-up must replace; StartsAtTheFirstCheckpoint relies on it to tell a
        // real reset to 1 from a default.
        nav.point = 7;
        h.Step();  // the navigator starts
    }
    // Lists which checkpoints are switched on, in chain order, so one comparison covers the whole
    // chain.
    std::vector<bool> Switched() const {
        std::vector<bool> on;
        for (GameObject* p : points) on.push_back(p->activeSelf());
        return on;
    }
};

TEST(MissionPathNavigator, StartsAtTheFirstCheckpoint) {
    Chain c;
    EXPECT_EQ(c.nav.point, 1);
    EXPECT_EQ(c.head.target.get(), c.points[0]);
}

// Each stay switches off the checkpoint just reached, switches the one before it back on and aims
// the arrow at the next. The number stops at 3 while the target still moves from points[2] to
// points[3] on the third stay; the fourth stay changes nothing.
TEST(MissionPathNavigator, AStayInTheZoneWalksTheChainOneStepAtATime) {
    for (const char* tag : {"Player", "PlayerBody"}) {
        SCOPED_TRACE(tag);
        Chain c;
        c.car.SetTag(tag);
        struct Expect {
            int point;
            int target;
            std::vector<bool> on;
        };
        for (const Expect& e :
             {Expect{2, 1, {false, true, true, true}}, Expect{3, 2, {true, false, true, true}},
              Expect{3, 3, {true, true, false, true}}, Expect{3, 3, {true, true, false, true}}}) {
            c.nav.OnTriggerStay(c.car);
            EXPECT_EQ(c.nav.point, e.point);
            EXPECT_EQ(c.head.target.get(), c.points[size_t(e.target)]);
            EXPECT_EQ(c.Switched(), e.on);
        }
    }
}

// The physics steps reach the zone's navigator, not only direct calls: a car
// parked inside the trigger walks the chain to its end.
TEST(MissionPathNavigator, TheZonesTriggerDrivesTheChain) {
    Chain c;
    c.nav.gameObject().AddComponent<Rigidbody>().isKinematic = true;
    auto& zone = c.nav.gameObject().AddComponent<BoxCollider>();
    zone.size = {10, 4, 10};
    zone.isTrigger = true;
    c.car.SetTag("Player");
    c.car.AddComponent<Rigidbody>().isKinematic = true;
    c.car.AddComponent<BoxCollider>().size = {2, 1.5f, 4};
    // Three stays take the arrow to points[3] and further ones leave it there, so the exact number
    // of stays within these frames does not matter.
    c.h.Step(10);
    EXPECT_EQ(c.nav.point, 3);
    EXPECT_EQ(c.head.target.get(), c.points[3]);
}

TEST(MissionPathNavigator, OtherCollidersAndOtherPointsChangeNothing) {
    Chain c;
    c.car.SetTag("Citizens");
    c.nav.OnTriggerStay(c.car);
    EXPECT_EQ(c.nav.point, 1);
    EXPECT_EQ(c.head.target.get(), c.points[0]);

    c.car.SetTag("Player");
    // A number outside the chain's steps: even with the right tag, the stay must leave the number,
    // the arrow and the checkpoints alone.
    c.nav.point = 4;
    c.nav.OnTriggerStay(c.car);
    EXPECT_EQ(c.nav.point, 4);
    EXPECT_EQ(c.head.target.get(), c.points[0]);
    EXPECT_EQ(c.Switched(), (std::vector<bool>{true, true, true, true}));
}

TEST(MissionPathNavigator, AShortPathIsReportedAndDoesNotCrash) {
    testing::Harness h;
    auto& nav = h.Object("Zone").AddComponent<PathNavigator>();
    nav.navPath = {&h.Object("Only")};
    h.Step();
    EXPECT_TRUE(
        h.log.Contains("PathNavigator on \"Zone\": navPath holds 1 checkpoints; it needs 4."));
    GameObject& car = h.Object("Car");
    car.SetTag("Player");
    // The number still climbs from 1 to 3 and holds there, although the checkpoints it would
    // switch do not exist and no arrow has been assigned.
    for (int i = 0; i < 4; ++i) nav.OnTriggerStay(car);
    EXPECT_EQ(nav.point, 3);
}

TEST(MissionFollower, KeepsToTheActiveVehicle) {
    testing::Harness h;
    // Carries the same tag as the car and is created first, but is inactive; a follower that
    // picked it would miss the car's move below.
    GameObject& parked = h.Object("Parked");
    parked.SetTag("Player");
    parked.SetActive(false);
    GameObject& car = h.Object("Car");
    car.SetTag("Player");
    GameObject& follower = h.Object("Follower");
    follower.AddComponent<GetTransfer>();
    h.Step();
    car.transform().SetPosition({4, 0, -2});
    car.transform().SetLocalEulerAngles({0, 75, 0});
    h.Step();
    EXPECT_EQ(follower.transform().position(), Vec3(4, 0, -2));
    EXPECT_NEAR(follower.transform().localEulerAngles().y, 75, 1e-3);
}

// A camera path's event component on its own, without the mission manager. The light, the panel
// and the mover all begin off or at rest, so any change seen in a test comes from the message it
// sent.
struct CameraPathFixture {
    testing::Harness h;
    GameObject& camera = h.Object("Camera");
    SplineMover& mover = camera.AddComponent<SplineMover>();
    GameObject& walkie = h.Object("Walkie");
    Light& light = walkie.AddComponent<Light>();
    GameObject& panel = h.Object("Panel");
    GameObject& events = h.Object("Path Events");
    AudioSource& source = events.AddComponent<AudioSource>();
    WayPointEventManager& wp = events.AddComponent<WayPointEventManager>();

    CameraPathFixture() {
        // A silent clip under the name that WalkieSounds looks for.
        h.world.Service<Audio>().AddClip({"walkie", 44100, std::vector<float>(4410, 0.0f)});
        light.SetEnabled(false);
        panel.SetActive(false);
        mover.speed = 0;
        wp.camPath = {&mover, &walkie};
        wp.briefingDialog = &panel;
        wp.wakieSound = "walkie";
        // The fields are filled in before this first frame, so the component starts with its path,
        // panel and sound in place.
        h.Step();
    }
};

// The delay runs on scaled time. One second passes, five paused seconds add nothing, 0.9 s more
// makes 1.9 and the light is still off, then 0.2 s makes 2.1 and it has rung. A delay on unscaled
// time would fire during the pause.
TEST(MissionCameraPathEvents, InvokeNextRingsTwoUnpausedSecondsLater) {
    CameraPathFixture f;
    f.events.SendMessage("InvokeNext");
    f.h.Advance(1);
    f.h.world.SetTimeScale(0);
    f.h.Advance(5);
    EXPECT_FALSE(f.light.enabled());
    f.h.world.SetTimeScale(1);
    f.h.Advance(0.9);
    EXPECT_FALSE(f.light.enabled());
    f.h.Advance(0.2);
    EXPECT_TRUE(f.light.enabled());
    EXPECT_EQ(f.mover.speed, 2);
    EXPECT_EQ(f.h.world.Service<Tweens>().liveCount(), 1u);
    EXPECT_EQ(WalkieSounds(f.h.world, "Path Events"), 1);
}

TEST(MissionCameraPathEvents, SetSpeedAndTheBriefingPanel) {
    CameraPathFixture f;
    f.events.SendMessage("SetSpeed", 3.5f);
    EXPECT_EQ(f.mover.speed, 3.5f);
    // Zero has to be applied like any other speed, since it is what brings the camera to a halt.
    f.events.SendMessage("SetSpeed", 0.0f);
    EXPECT_EQ(f.mover.speed, 0);
    f.events.SendMessage("SetBriefActive");
    EXPECT_TRUE(f.panel.activeSelf());
}

}  // namespace
}  // namespace siren
