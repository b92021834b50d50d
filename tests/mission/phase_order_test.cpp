// Each mission from its opening to the complete screen, with the scene's own
// events (opening animation, trigger zones, the vehicle's hits) played by the
// test. The trace records every change of task and arrow target at a frame's
// end.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "mission/arrow_head.h"
#include "shell/preferences.h"
#include "tests/mission/mission_scene.h"

namespace siren {
namespace {

using testing::MissionScene;

struct Beat {
    std::string what;
    std::function<void(MissionScene&)> act;
    double then;  // seconds to run afterwards
};

// What the scene does, as the other components would.
Beat OpeningLine() {
    return {"opening line", [](MissionScene& s) { s.current().starUp->SendMessage("AtAnimStart"); },
            5};
}
Beat FadeCallerComesOn() {  // shows the third line 2 s in, fades 3 s later
    return {"opening's fade caller",
            [](MissionScene& s) { s.current().fadeCaller->SetActive(true); }, 6};
}
Beat ThirdLineThenFade() {  // as level 4's start-up mover does
    return {"third line, fade 3 s later",
            [](MissionScene& s) {
                s.gm().starupBrief = 3;
                s.gm().OnMissionBriefings();
                s.Advance(3);
                s.gm().OnFadeAnimation();
            },
            2};
}
Beat ReachZone() {  // a destination zone starts the fade
    return {"reach zone", [](MissionScene& s) { s.gm().OnFadeAnimation(); }, 2};
}
Beat ZoneSetsFive() {
    return {"zone sets 5",
            [](MissionScene& s) {
                s.gm().task = 5;
                s.gm().OnFadeAnimation();
            },
            2};
}
Beat ArrivalSetFades() {  // its fader, 2 s and then 4 s after it came on
    return Beat{"arrival set fades", [](MissionScene&) {}, 7};
}
Beat HitTarget() {  // the vehicle retags its target, then reports it
    return {"hit target",
            [](MissionScene& s) {
                s.arrowTarget()->SetTag("Untagged");
                s.gm().gameObject().SendMessage("OnPlayerCollision_Actor");
            },
            5};
}
Beat VanStops() {
    return {"van stops", [](MissionScene& s) { s.gm().gameObject().SendMessage("Kidnaper_Stop1"); },
            7};
}
Beat Wait(double seconds) {
    return {"wait", [](MissionScene&) {}, seconds};
}

struct MissionCase {
    int level;
    std::vector<Beat> beats;
    std::vector<std::string> trace;
    const char* vehicle;
};

void PrintTo(const MissionCase& mission, std::ostream* os) {
    *os << "level " << mission.level;
}

std::string Describe(MissionScene& s) {
    std::string entry = std::to_string(s.gm().task);
    if (s.arrow->activeInHierarchy())
        if (GameObject* t = s.arrowTarget()) entry += ">" + t->name();
    return entry;
}

void Record(MissionScene& s, std::vector<std::string>& trace) {
    std::string now = Describe(s);
    if (trace.empty() || trace.back() != now) trace.push_back(now);
}

void RunRecording(MissionScene& s, double seconds, std::vector<std::string>& trace) {
    const double end = s.h.world.time().unscaledTime + seconds - 1e-9;
    while (s.h.world.time().unscaledTime < end) {
        s.Step();
        Record(s, trace);
    }
}

class MissionPhaseOrder : public ::testing::TestWithParam<MissionCase> {};

TEST_P(MissionPhaseOrder, RunsItsPhasesToTheCompleteScreen) {
    const MissionCase& mission = GetParam();
    MissionScene s;
    s.Load(mission.level);
    EXPECT_TRUE(s.h.world.Find(mission.vehicle)) << "the mission's vehicle is on";
    std::vector<std::string> trace;
    Record(s, trace);
    for (const Beat& beat : mission.beats) {
        SCOPED_TRACE(beat.what);
        beat.act(s);
        Record(s, trace);
        RunRecording(s, beat.then, trace);
    }
    RunRecording(s, 10, trace);

    EXPECT_EQ(trace, mission.trace);
    EXPECT_TRUE(s.completeScreen->activeSelf());
    EXPECT_FALSE(s.failScreen->activeSelf());
    EXPECT_EQ(Preferences::Instance().LevelUnlock(), 2);
    ASSERT_FALSE(s.adCalls.empty());
    EXPECT_EQ(s.adCalls.back(), "ShowSequence(2)");
}

INSTANTIATE_TEST_SUITE_P(
    EightMissions, MissionPhaseOrder,
    ::testing::Values(
        MissionCase{1,
                    {OpeningLine(), OpeningLine(), FadeCallerComesOn(), ReachZone(),
                     ArrivalSetFades(), HitTarget()},
                    {"1", "2>Marker 1", "3", "4>Target", "5>Target", "6"},
                    "Police Car"},
        MissionCase{2,
                    {OpeningLine(), OpeningLine(), FadeCallerComesOn(), ReachZone(),
                     ArrivalSetFades(), HitTarget()},
                    {"1", "2>Marker 1", "3", "4>Target", "5>Target", "6"},
                    "Police Car"},
        // Task 4 passes within one call: the convoy drive is task 5 at once.
        MissionCase{
            3,
            {OpeningLine(), FadeCallerComesOn(), ReachZone(), ArrivalSetFades(), ReachZone()},
            {"1", "2>Marker 1", "3", "5>Marker 2", "6"},
            "Police Car"},
        MissionCase{4,
                    {OpeningLine(), ThirdLineThenFade(), HitTarget()},
                    {"1", "2>Target", "5>Target", "6"},
                    "Police Car"},
        // Starts in task 3; the arrow is never given a target.
        MissionCase{5, {Wait(8), ZoneSetsFive()}, {"3", "4", "5", "6"}, "Prison Van"},
        MissionCase{6, {VanStops(), HitTarget()}, {"1", "3", "4>Target", "6>Target"}, "Police Car"},
        MissionCase{7,
                    {Wait(8), ReachZone(), Wait(5), ZoneSetsFive()},
                    {"1", "2>Marker 2", "3", "4>Marker 1", "5>Marker 1", "6"},
                    "Prison Van"},
        MissionCase{8,
                    {HitTarget(), HitTarget(), HitTarget()},
                    {"2>Target", "4>Prisoner 2", "4>Prisoner 3", "6>Prisoner 3"},
                    "Police Car"}),
    [](const ::testing::TestParamInfo<MissionCase>& info) {
        return "Level" + std::to_string(info.param.level);
    });

}  // namespace
}  // namespace siren
