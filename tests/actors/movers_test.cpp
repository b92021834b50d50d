/*
 * Runs tween moves, delayed fades, an alpha fade and a repeating shake in a simulated world and
 * compares what happened with expected game times. A test builds objects in a Harness, steps it to
 * a chosen moment, then reads transforms, volumes, the log, or the briefings and fades a
 * StandInManager has recorded. Recorded times are compared within two frames, because a delay can
 * only end on a frame. Where a component's fields must be in place before it wakes, its object
 * stays inactive until they are set.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <nlohmann/json.hpp>
#include <optional>
#include <ostream>
#include <vector>

#include "actors/fades.h"
#include "actors/shake_me.h"
#include "actors/tween_movers.h"
#include "platform/audio/audio.h"
#include "platform/render/render.h"
#include "platform/tween/tween.h"
#include "tests/actors/stand_in_manager.h"
#include "tests/support/harness.h"

namespace siren {
namespace {

using testing::StandInManager;
constexpr double kFrame = 1.0 / 60;

// Steps whole frames until game time reaches t. The slack of 1e-9 absorbs rounding in the summed
// frame times, which could otherwise cost one extra frame. At a time scale of 0 the clock would
// stand still and this would not return; the pause test uses Advance instead.
void RunUntil(testing::Harness& h, double t) {
    while (h.world.time().time < t - 1e-9) h.Step();
}

// ---------------------------------------------------------------- DoTweenMoves

struct MoveCase {
    int level;
    // Expected calls in order of arrival: {0.5, 1} is a briefing at 0.5 s that carries starupBrief
    // 1.
    std::vector<StandInManager::Briefing> briefings;
    std::optional<double> funcNameAt;  // CallAnother reaches the manager's fade
    float walkieVolume;
    bool logsMoveMe;
};

// GoogleTest finds this by argument-dependent lookup and prints it as the parameter in failure
// messages, in place of a byte dump. It has to stay in the same namespace as MoveCase.
void PrintTo(const MoveCase& c, std::ostream* os) {
    *os << "level " << c.level;
}

class ActorDoTweenMoves : public ::testing::TestWithParam<MoveCase> {};

// Follows one mover through its wait, its move and what comes after. With timeToCall 2 the move
// begins at 2.5 s, and with deltaTime 5 it ends at 7.5 s. The field b is an offset, not a
// destination: (1, 2, 3) plus (10, 0, 10) ends at (11, 2, 13).
TEST_P(ActorDoTweenMoves, TimelineOfTheLevel) {
    const MoveCase& c = GetParam();
    testing::Harness h;
    StandInManager& gm = StandInManager::Create(h, c.level, 1);
    GameObject& walkie = h.Object("walkie");
    auto& sound = walkie.AddComponent<AudioSource>();
    sound.volume = 0;

    GameObject& mover = h.Object("mover");
    // Inactive while the fields are filled in, so that the timers, which count from activation,
    // start with the complete setup.
    mover.SetActive(false);
    mover.transform().SetPosition({1, 2, 3});
    auto& move = mover.AddComponent<DoTweenMoves>();
    move.b = {10, 0, 10};
    move.timeToCall = 2;
    move.deltaTime = 5;
    move.brf = &gm.gameObject();
    move.other = &gm.gameObject();
    move.walkie = &walkie;
    move.funcName = "CallAnother";
    mover.SetActive(true);  // at game time 0

    RunUntil(h, 2.45);
    EXPECT_EQ(mover.transform().position(), Vec3(1, 2, 3)) << "the move starts at 2.5 s";
    RunUntil(h, 3.75);  // a quarter in: x linear, z eased in
    // 1.25 s of the 5 s have passed, so x is 1 + 2.5 = 3.5. InOutQuad at 0.25 is 2 * 0.25 * 0.25 =
    // 0.125, so z has only reached 4.25. A frame moves x by about 0.033, which the tolerance of
    // 0.05 covers.
    EXPECT_NEAR(mover.transform().position().x, 1 + 2.5f, 0.05f);
    EXPECT_NEAR(mover.transform().position().z, 3 + 10 * ApplyEase(Ease::InOutQuad, 0.25f), 0.05f);
    // The readings at 7.45 and 7.55 s bracket the end of the move: the sound and the log line must
    // belong to the arrival and not come earlier.
    RunUntil(h, 7.45);
    EXPECT_FLOAT_EQ(sound.volume, 0);
    EXPECT_EQ(h.log.Contains("Move Me"), false);
    RunUntil(h, 7.55);
    EXPECT_NEAR(glm::distance(mover.transform().position(), Vec3(11, 2, 13)), 0, 1e-4);
    EXPECT_FLOAT_EQ(sound.volume, c.walkieVolume);
    EXPECT_EQ(h.log.Contains("Move Me"), c.logsMoveMe);
    // Well past the latest expected event at 11.5 s, so a surplus briefing or fade would show up
    // in the counts below.
    RunUntil(h, 15);

    // An assertion that ends the test, because the loop indexes both lists by the same i.
    ASSERT_EQ(gm.briefings.size(), c.briefings.size());
    for (size_t i = 0; i < c.briefings.size(); ++i) {
        EXPECT_NEAR(gm.briefings[i].time, c.briefings[i].time, 2 * kFrame) << "briefing " << i;
        EXPECT_EQ(gm.briefings[i].starupBrief, c.briefings[i].starupBrief) << "briefing " << i;
    }
    // Without a time, CallAnother must not have run at all: no fade is recorded and the mover is
    // still active.
    if (c.funcNameAt) {
        ASSERT_EQ(gm.fades.size(), 1u);
        EXPECT_NEAR(gm.fades[0], *c.funcNameAt, 2 * kFrame);
        EXPECT_FALSE(mover.activeSelf()) << "CallAnother hides its own object";
    } else {
        EXPECT_TRUE(gm.fades.empty());
        EXPECT_TRUE(mover.activeSelf());
    }
}

// Level 1 is the plain case: it makes the same move but expects no briefing, fade, sound or log
// line. The generator builds names such as Level4, and GoogleTest requires them to be unique, so a
// second case for the same level would need a different suffix.
INSTANTIATE_TEST_SUITE_P(Levels, ActorDoTweenMoves,
                         ::testing::Values(MoveCase{4, {{0.5, 1}, {7.5, 3}}, 10.5, 0, false},
                                           MoveCase{3, {{7.5, 1}}, 11.5, 1, true},
                                           MoveCase{1, {}, std::nullopt, 0, false}),
                         [](const auto& info) {
                             return "Level" + std::to_string(info.param.level);
                         });

// Calls the operation by its name rather than as a C++ method, so the test also fails if it is no
// longer registered under exactly this spelling.
TEST(ActorDoTweenMovesOps, SetFasleMeSwapsObjects) {
    testing::Harness h;
    GameObject& next = h.Object("next");
    next.SetActive(false);
    auto& move = h.Object("mover").AddComponent<DoTweenMoves>();
    move.other = &next;
    ASSERT_TRUE(h.world.Call(move, "SetFasleMe", {}, CallVia::Invoke));
    EXPECT_FALSE(move.gameObject().activeSelf());
    EXPECT_TRUE(next.activeSelf());
}

// Twenty units in twenty seconds is one unit per second, so z is near 10 halfway through. The
// tolerance of 0.05 is three frames of travel. At 21 s the tween is over and z must be the target
// itself.
TEST(ActorDoTweenSample, ReachesTheTargetInTwentySeconds) {
    testing::Harness h;
    GameObject& o = h.Object("sample");
    o.AddComponent<DoTweenSample>().targetPos = {0, 0, 20};
    RunUntil(h, 10 + kFrame);
    EXPECT_NEAR(o.transform().position().z, 10, 0.05f);
    RunUntil(h, 21);
    EXPECT_FLOAT_EQ(o.transform().position().z, 20);
}

// ---------------------------------------------------------------- fades

struct FadeCase {
    const char* name;
    bool rescue;  // CallFadeAnim_Rescue, else callFadeAnimation
    int task;
    std::vector<StandInManager::Briefing> briefings;
    // Expected game times of the fade calls; an empty list means that none may arrive.
    std::vector<double> fades;
};

void PrintTo(const FadeCase& c, std::ostream* os) {
    *os << c.name;
}

class ActorFadeCalls : public ::testing::TestWithParam<FadeCase> {};

// The task is given to the manager before the fader becomes active. Running to 30 s, far past the
// last expected call at 6 s, lets a call in the wrong task show up as a wrong count.
TEST_P(ActorFadeCalls, ActOnlyInTheirTask) {
    const FadeCase& c = GetParam();
    testing::Harness h;
    StandInManager& gm = StandInManager::Create(h, 2, c.task);
    GameObject& o = h.Object("fader");
    o.SetActive(false);
    if (c.rescue)
        o.AddComponent<CallFadeAnim_Rescue>().gm = &gm.gameObject();
    else
        o.AddComponent<callFadeAnimation>().gm = &gm.gameObject();
    o.SetActive(true);
    RunUntil(h, 30);

    ASSERT_EQ(gm.briefings.size(), c.briefings.size());
    for (size_t i = 0; i < c.briefings.size(); ++i) {
        EXPECT_NEAR(gm.briefings[i].time, c.briefings[i].time, 2 * kFrame);
        EXPECT_EQ(gm.briefings[i].starupBrief, c.briefings[i].starupBrief);
    }
    ASSERT_EQ(gm.fades.size(), c.fades.size());
    for (size_t i = 0; i < c.fades.size(); ++i) EXPECT_NEAR(gm.fades[i], c.fades[i], 2 * kFrame);
}

// Each component appears once with the task it acts in and once with another, where both lists
// must stay empty. In task 1 the start-up fade sends briefing 3 at 2 s and fades at 5 s.
INSTANTIATE_TEST_SUITE_P(Tasks, ActorFadeCalls,
                         ::testing::Values(FadeCase{"StartUpInTask1", false, 1, {{2, 3}}, {5}},
                                           FadeCase{"StartUpInTask2", false, 2, {}, {}},
                                           FadeCase{"RescueInTask3", true, 3, {}, {6}},
                                           FadeCase{"RescueInTask1", true, 1, {}, {}}),
                         [](const auto& info) { return std::string(info.param.name); });

// The rescue fade is due after 6 s of game time. The 3 s before the pause and 3.1 s after it make
// 6.1, so exactly one fade is expected; if the 10 paused seconds counted, it would already have
// arrived during the pause.
TEST(ActorFadeCalls, PauseHoldsTheDelays) {
    testing::Harness h;
    StandInManager& gm = StandInManager::Create(h, 2, 3);
    h.Object("fader").AddComponent<CallFadeAnim_Rescue>().gm = &gm.gameObject();
    h.Advance(3);
    h.world.SetTimeScale(0);
    h.Advance(10);
    EXPECT_TRUE(gm.fades.empty());
    h.world.SetTimeScale(1);
    h.Advance(3.1);
    EXPECT_EQ(gm.fades.size(), 1u);
}

// The link is left empty on purpose. The start-up fade first turns to the manager at 2 s, so by
// 2.1 s the log must hold the message.
TEST(ActorFadeCalls, MissingManagerSaysWhereToPointIt) {
    testing::Harness h;
    h.Object("fader").AddComponent<callFadeAnimation>();
    h.Advance(2.1);
    EXPECT_TRUE(h.log.Contains(
        "No mission manager for task: the reference is not set; point it at the \"Game "
        "Manager\" object."));
}

// Resolves the scene ids it is given: 1 is the manager's object.
class OneObjectReader final : public FieldReader {
public:
    explicit OneObjectReader(GameObject& o) : object_(&o) {}
    // Keeps each value it was asked for, so the test can see what the field passed on and not just
    // what came back.
    std::vector<Json> asked;
    ObjectRef ReadObject(const Json& j) override {
        asked.push_back(j);
        // Accepts the bare id or an object holding nothing but that id. A reference that still
        // carries a component or index compares unequal and yields an empty result.
        return j == Json(1) || j == Json{{"id", 1}} ? object_ : ObjectRef();
    }
    Component* ReadComponent(const Json&, const ClassInfo&) override { return nullptr; }

private:
    ObjectRef object_;
};

// The link takes two spellings of the same target: a bare id, and a component reference with name
// and index. For the second, the extra keys are dropped before the reader is asked, and the
// manager is then found on the resolved object.
TEST(ActorMissionLink, ReadsFromSceneFilesLikeAComponentReference) {
    testing::Harness h;
    StandInManager& gm = StandInManager::Create(h, 2, 3);
    auto& fader = h.Object("fader").AddComponent<CallFadeAnim_Rescue>();
    const FieldInfo* field = fader.classInfo().FindField("gm");
    ASSERT_NE(field, nullptr);
    OneObjectReader reader(gm.gameObject());
    for (const Json& j : {Json(1), Json{{"id", 1}, {"component", "GameManager"}, {"index", 0}}}) {
        // Cleared on each pass, or the link from the first spelling would let the second one
        // succeed without loading anything.
        fader.gm = {};
        field->load(&fader, j, reader);
        EXPECT_EQ(fader.gm.manager(), &gm) << j.dump();
    }
    EXPECT_EQ(reader.asked.back(), (Json{{"id", 1}})) << "the object part only";
    // Saving gives the object's name, not the id it was loaded from.
    EXPECT_EQ(field->save(&fader), Json("Game Manager"));
}

TEST(ActorFadeCoroutine, AlphaStepsDownToAboutATenth) {
    testing::Harness h;
    GameObject& o = h.Object("veil");
    auto& renderer = o.AddComponent<MeshRenderer>();
    renderer.material.color = {0.2f, 0.4f, 0.6f, 1};
    auto& fade = o.AddComponent<FadeCoroutine>();
    fade.Invoke("Fade", 0);  // started inside a frame, as a scene call would
    h.Step();
    EXPECT_FLOAT_EQ(renderer.material.color.a, 1);
    for (int frame = 1; frame <= 12; ++frame) {
        h.Step();
        const float expected = frame < 10 ? 1 - 0.1f * float(frame) : 0.1f;
        EXPECT_NEAR(renderer.material.color.a, expected, 1e-5) << "frame " << frame;
    }
    EXPECT_FLOAT_EQ(renderer.material.color.r, 0.2f) << "only the alpha changes";
    // The routine has to end, not merely stop changing the colour.
    EXPECT_EQ(h.world.runningRoutines(), 0u);
}

// ---------------------------------------------------------------- shakeMe

class ActorShakeMe : public ::testing::Test {
protected:
    // Runs after the members below are built but before the first frame, so the shakes start from
    // (5, 5, 5).
    ActorShakeMe() { o.transform().SetPosition({5, 5, 5}); }
    Vec3 Position() const { return o.transform().position(); }
    // Counts the live tweens of the whole world, where the shake is the only source in these
    // tests. The type needs its namespace because this method's name hides it inside the class.
    size_t Tweens() { return h.world.Service<siren::Tweens>().liveCount(); }

    // Declaration order matters here: the object is made by the harness, and the component is
    // added to the object.
    testing::Harness h;
    GameObject& o = h.Object("ring");
    shakeMe& shake = o.AddComponent<shakeMe>();
};

// Exact comparison is intended: whole numbers of this size have no rounding error as floats, so a
// position left between units fails.
bool WholeUnits(Vec3 p) {
    return p.x == std::round(p.x) && p.y == std::round(p.y) && p.z == std::round(p.z);
}

// 2.5 s is halfway through the first shake. Switching the object off must end the tween at once,
// and waiting until 30 s passes several of the 8 s repeats, none of which may move it.
TEST_F(ActorShakeMe, KilledMidShakeStaysAtAWholeUnitPosition) {
    RunUntil(h, 2.5);
    o.SetActive(false);
    const Vec3 left = Position();
    EXPECT_TRUE(WholeUnits(left)) << left.x << ", " << left.y << ", " << left.z;
    EXPECT_EQ(Tweens(), 0u);
    RunUntil(h, 30);
    EXPECT_EQ(Position(), left) << "the repeat does not shake an inactive object";
    EXPECT_EQ(Tweens(), 0u);
}

TEST_F(ActorShakeMe, ShakesFiveSecondsOfEveryEight) {
    int displaced[3] = {0, 0, 0};  // frames displaced in 0-5 s, 5-8 s, 8-13 s
    while (h.world.time().time < 13) {
        // A frame at or after 5 s already counts as quiet, so the shake must have put the object
        // back by then.
        h.Step();
        const double t = h.world.time().time;
        const int window = t < 5 ? 0 : t < 8 ? 1 : 2;
        if (Position() != Vec3(5, 5, 5)) ++displaced[window];
    }
    // Five seconds are about 300 frames. Asking for more than 100 leaves room for frames in which
    // the shake happens to be at the resting place.
    EXPECT_GT(displaced[0], 100);
    EXPECT_EQ(displaced[1], 0) << "3 quiet seconds";
    EXPECT_GT(displaced[2], 100);
}

TEST_F(ActorShakeMe, ReEnablingKeepsOneChainOfShakes) {
    size_t most = 0;
    // The object starts active, so these times switch it off, on, off and on again; the even
    // number leaves it active.
    for (double toggle : {6.0, 6.5, 7.0, 7.5}) {
        RunUntil(h, toggle);
        o.SetActive(!o.activeSelf());
    }
    // Enabled again at 6.5 and 7.5: only the chain from 7.5 shakes (7.5 to
    // 12.5, then from 15.5); the repeats due at 8 and 14.5 are stale. A shake
    // ends where it began, which the kill at 7 may have left displaced.
    std::optional<Vec3> rest;
    while (h.world.time().time < 40) {
        h.Step();
        most = std::max(most, Tweens());
        const double t = h.world.time().time;
        // The quiet gap runs from 12.5 to 15.5 s, trimmed by 0.05 s or three frames at each end. A
        // stale repeat at 14.5 s would fall inside it.
        if (t > 12.55 && t < 15.45) {
            if (!rest) rest = Position();
            EXPECT_EQ(Position(), *rest) << "t = " << t;
        }
    }
    // Exactly one: zero would mean that no shake ran, two that chains overlapped.
    EXPECT_EQ(most, 1u);
}

}  // namespace
}  // namespace siren
