/*
 * Runs clips and animators in a small test world and checks which events fire, when they fire and
 * what the tracks change. A clip is first added to the world's AnimationLibrary, then an object
 * that plays it is built between BeginBuild and EndBuild, so its fields are set before its
 * components wake. As frames pass, events call operations by name on the object's components, and
 * AnimReceiver records them. Many tests pass one long frame on purpose, to cross several events or
 * passes at once. The animator tests choose clips through parameters and rules, and the last test
 * loads a clip from JSON.
 */
#include "platform/anim/animation.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/render/render.h"
#include "platform/ui/ui.h"
#include "tests/support/harness.h"

namespace siren {
namespace {

// Records every event it receives with the game time it came at.
struct AnimReceiver : Component {
    std::vector<std::string> marks;
    std::vector<double> times;
    std::vector<int> taken;
    void Mark(const std::string& what) {
        marks.push_back(what);
        times.push_back(world().time().time);
        // The log outlives the object, so a test can still look for a mark after the receiver has
        // been destroyed.
        Log::Info("mark " + what);
    }
    void Take(int v) { taken.push_back(v); }
    void Off() {
        marks.push_back("off");
        gameObject().SetActive(false);
    }
    // Destroy takes effect at the end of the frame, so the receiver still exists while this event
    // returns. Playback has to notice the pending destruction by itself.
    void Kill() {
        marks.push_back("kill");
        world().Destroy(gameObject());
    }
};

SIREN_COMPONENT(AnimReceiver) {
    c.op("Mark", &AnimReceiver::Mark)
        .op("Take", &AnimReceiver::Take)
        .op("Off", &AnimReceiver::Off)
        .op("Kill", &AnimReceiver::Kill);
}

// Writes the struck state from its OnEnable, as a citizen's control does.
struct ParameterWriter : Component {
    // Needs an Animator on the same object, because the pointer is used without a check.
    void OnEnable() override { GetComponent<Animator>()->SetInteger("CitizenAnim", 4); }
};

SIREN_COMPONENT(ParameterWriter) {}

AnimationEventDef Event(float time, std::string op, Arg arg = {}) {
    AnimationEventDef e;
    e.time = time;
    e.op = std::move(op);
    e.argument = std::move(arg);
    return e;
}

AnimationClip Clip(std::string name, float length, WrapMode wrap,
                   std::vector<AnimationEventDef> events = {}) {
    AnimationClip c;
    c.name = std::move(name);
    c.length = length;
    c.wrap = wrap;
    c.events = std::move(events);
    return c;
}

// An empty path means the playing object itself. Otherwise the path names a child, with a slash
// between levels, as in body/arm.
AnimationTrack Track(TrackProperty p, std::vector<Keyframe> keys, std::string path = "") {
    AnimationTrack t;
    t.property = p;
    t.keys = std::move(keys);
    t.path = std::move(path);
    return t;
}

class ClipTest : public ::testing::Test {
protected:
    AnimationLibrary& library() { return h.world.Service<AnimationLibrary>(); }

    // An object playing `clip` from its enable, with a receiver.
    GameObject& Player(const std::string& clip, const std::string& name = "fade") {
        // The build bracket delays waking until the clip name is set, otherwise the player would
        // be enabled with no clip. The two pointers follow the latest object built, so a second
        // call moves them away from the first.
        h.world.BeginBuild();
        GameObject& o = h.Object(name);
        receiver = &o.AddComponent<AnimReceiver>();
        player = &o.AddComponent<ClipPlayer>();
        player->clip = clip;
        h.world.EndBuild();
        return o;
    }

    testing::Harness h;
    AnimReceiver* receiver = nullptr;
    ClipPlayer* player = nullptr;
};

TEST_F(ClipTest, EventsFireAtTheirGameTimesUnderEveryTimeScale) {
    struct Case {
        float timeScale;
        double seconds;       // unscaled time run
        int fired;            // events seen by then
        double lastUnscaled;  // unscaled time of the last one, or -1
    };
    // The events lie at 0.5, 1 and 1.5 seconds of game time. At scale 0.5, 4 real seconds give 2
    // game seconds, so all three fire and the last is due at 1.5 / 0.5 = 3.0. After 1.9 real
    // seconds the clip is at 0.95 and has passed one event.
    const Case cases[] = {{1, 2, 3, 1.5}, {0.5f, 4, 3, 3.0}, {0.5f, 1.9, 1, 1.0}, {0, 5, 0, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE("time scale " + std::to_string(c.timeScale));
        testing::Harness local;
        // The events are given as b, a, c on purpose, so the expected order a, b, c depends on
        // sorting.
        local.world.Service<AnimationLibrary>().AddClip(
            Clip("fade", 2, WrapMode::Once,
                 {Event(1.0f, "Mark", "b"), Event(0.5f, "Mark", "a"), Event(1.5f, "Mark", "c")}));
        local.world.SetTimeScale(c.timeScale);
        local.world.BeginBuild();
        GameObject& o = local.Object("fade");
        auto& r = o.AddComponent<AnimReceiver>();
        o.AddComponent<ClipPlayer>().clip = "fade";
        local.world.EndBuild();

        local.Advance(c.seconds);
        ASSERT_EQ(int(r.marks.size()), c.fired);
        const std::vector<std::string> order{"a", "b", "c"};
        EXPECT_EQ(r.marks, std::vector<std::string>(order.begin(), order.begin() + c.fired))
            << "events are sorted by time when the clip is added";
        // Skips the frozen case, where there is no last mark and the division would be by zero. An
        // event is noticed in the first frame at or after its time, which is why the tolerance is
        // one frame.
        if (c.fired > 0) {
            // Game time of the last mark, back to unscaled seconds.
            EXPECT_NEAR(r.times.back() / c.timeScale, c.lastUnscaled, 1.0 / 60 + 1e-4);
        }
    }
}

TEST_F(ClipTest, ALongFrameFiresEachPassOnceInOrder) {
    library().AddClip(
        Clip("loop", 1, WrapMode::Loop, {Event(0.2f, "Mark", "a"), Event(0.6f, "Mark", "b")}));
    library().AddClip(
        Clip("once", 1, WrapMode::Once, {Event(0.2f, "Mark", "a"), Event(0.6f, "Mark", "b")}));

    Player("loop");
    // A single frame covers two and a half passes: a and b twice, then the a at 2.2. The b at 2.6
    // is not due yet and comes with the next frame, which ends at 2.7.
    h.world.Frame(2.5f);
    EXPECT_EQ(receiver->marks, (std::vector<std::string>{"a", "b", "a", "b", "a"}));
    h.world.Frame(0.2f);  // 2.7: the b of the third pass
    EXPECT_EQ(receiver->marks.size(), 6u);

    Player("once", "once");
    // The first frame runs far past the end of the clip, and the second shows that a finished clip
    // does not fire its events again.
    h.world.Frame(5.0f);
    h.world.Frame(5.0f);
    EXPECT_EQ(receiver->marks, (std::vector<std::string>{"a", "b"}));
    EXPECT_FALSE(player->isPlaying());
}

TEST_F(ClipTest, ReactivationReplaysFromTheStart) {
    library().AddClip(
        Clip("fade", 1, WrapMode::Once, {Event(0.5f, "Mark", "half"), Event(1, "Mark", "end")}));
    GameObject& fade = Player("fade");
    h.world.Frame(0.75f);
    ASSERT_EQ(receiver->marks, (std::vector<std::string>{"half"}));

    fade.SetActive(false);
    h.world.Frame(5.0f);  // switched off: nothing more
    EXPECT_EQ(receiver->marks.size(), 1u);

    fade.SetActive(true);
    // Resuming from 0.75 would reach 1.0 here and fire "end". Starting from 0 gives 0.25, so
    // nothing fires until the next frame reaches 0.55.
    h.world.Frame(0.25f);
    EXPECT_EQ(receiver->marks.size(), 1u) << "the replay starts at 0, not where it stopped";
    h.world.Frame(0.3f);
    EXPECT_EQ(receiver->marks, (std::vector<std::string>{"half", "half"}));
    // The clip is 1 second long and "end" sits exactly at that time. An event on the last instant
    // still fires when a frame runs beyond it.
    h.world.Frame(1.0f);
    EXPECT_EQ(receiver->marks.back(), "end");
}

TEST_F(ClipTest, AnEventThatSwitchesTheObjectOffEndsThePass) {
    // The fade's shape: its last events report the end, then switch it off.
    library().AddClip(Clip("fade", 1, WrapMode::Loop,
                           {Event(0.5f, "Mark", "over"), Event(0.5f, "Off"),
                            Event(0.5f, "Mark", "late"), Event(0.9f, "Mark", "later")}));
    GameObject& fade = Player("fade");
    h.world.Frame(3.0f);  // a long frame would otherwise run three passes
    EXPECT_EQ(receiver->marks, (std::vector<std::string>{"over", "off"}));
    EXPECT_FALSE(fade.activeSelf());

    fade.SetActive(true);  // switched on again by the next fade request
    h.world.Frame(0.6f);
    EXPECT_EQ(receiver->marks, (std::vector<std::string>{"over", "off", "over", "off"}));
}

TEST_F(ClipTest, AnEventThatDestroysTheObjectEndsThePass) {
    library().AddClip(
        Clip("die", 1, WrapMode::Once, {Event(0.1f, "Kill"), Event(0.2f, "Mark", "after")}));
    // The reference is taken before the frame so that it can report the object's end. Afterwards
    // the receiver pointer can no longer be used, which is why the check goes through the log.
    ObjectRef ref = &Player("die");
    h.world.Frame(1.0f);
    EXPECT_FALSE(ref) << "destroyed at the end of that frame";
    EXPECT_FALSE(h.log.Contains("mark after"));
    // Runs further frames with the player gone, so anything still holding on to it would be
    // touched here.
    h.Step(2);
}

TEST_F(ClipTest, AnEventWithoutReceiverIsReported) {
    library().AddClip(Clip("fade", 1, WrapMode::Once, {Event(0.1f, "AnimationOver")}));
    Player("fade");
    h.world.Frame(0.5f);
    EXPECT_TRUE(h.log.Contains(
        "Animation event \"AnimationOver\" of clip \"fade\" has no receiver on \"fade\"; "
        "add a component with that operation to the object."));
}

TEST_F(ClipTest, EventArgumentsReachTheOperation) {
    library().AddClip(
        Clip("arg", 1, WrapMode::Once, {Event(0.1f, "Take", 7), Event(0.2f, "Take", 2.9f)}));
    // The float 2.9 arrives as 2: the conversion cuts off the fraction and does not round.
    Player("arg");
    h.world.Frame(0.5f);
    EXPECT_EQ(receiver->taken, (std::vector<int>{7, 2})) << "a number is converted to the op's int";
}

TEST_F(ClipTest, TracksDriveAlphaFillPositionColourAndActive) {
    AnimationClip clip = Clip("show", 2, WrapMode::Once);
    // Single-number tracks such as alpha and fill use the same four-part keys as positions and
    // colours. The fill track has a middle key, so its two halves are blended separately.
    clip.tracks = {
        Track(TrackProperty::CanvasGroupAlpha, {{0, Vec4(0)}, {2, Vec4(1)}}),
        Track(TrackProperty::ImageFill, {{0, Vec4(1)}, {1, Vec4(0.5f)}, {2, Vec4(0)}}, "face"),
        Track(TrackProperty::LocalPosition, {{0, Vec4(0, 0, 0, 0)}, {2, Vec4(10, 0, -4, 0)}},
              "body/arm"),
        Track(TrackProperty::MaterialColor, {{0, Vec4(1, 1, 1, 1)}, {2, Vec4(1, 0, 0, 0)}}, "body"),
        Track(TrackProperty::Active, {{0, Vec4(0)}, {1.5f, Vec4(1)}}, "light"),
    };
    library().AddClip(clip);

    h.world.BeginBuild();
    GameObject& root = h.Object("clock");
    auto& group = root.AddComponent<CanvasGroup>();
    auto& face = h.Object("face", &root).AddComponent<Image>();
    GameObject& body = h.Object("body", &root);
    auto& renderer = body.AddComponent<MeshRenderer>();
    GameObject& arm = h.Object("arm", &body);
    GameObject& light = h.Object("light", &root);
    root.AddComponent<ClipPlayer>().clip = "show";
    h.world.EndBuild();

    // At 0.5 of 2 seconds the two-key tracks are a quarter of the way: alpha 0.25, x 2.5, z -1 and
    // green 0.75. The fill is halfway between its first two keys, 1 and 0.5, which also gives
    // 0.75.
    h.world.Frame(0.5f);
    EXPECT_FLOAT_EQ(group.alpha, 0.25f);
    EXPECT_FLOAT_EQ(face.fillAmount(), 0.75f);
    EXPECT_FLOAT_EQ(arm.transform().localPosition().x, 2.5f);
    EXPECT_FLOAT_EQ(arm.transform().localPosition().z, -1.0f);
    EXPECT_FLOAT_EQ(renderer.material.color.g, 0.75f);
    EXPECT_FALSE(light.activeSelf()) << "active steps, it does not blend";

    // At 1.5 the fill is halfway from 0.5 to 0, so 0.25. The light turns on exactly at its second
    // key, so a key counts from its own time onward.
    h.world.Frame(1.0f);  // 1.5
    EXPECT_FLOAT_EQ(face.fillAmount(), 0.25f);
    EXPECT_TRUE(light.activeSelf());

    h.world.Frame(3.0f);  // past the end: the last keys hold
    EXPECT_FLOAT_EQ(group.alpha, 1.0f);
    EXPECT_FLOAT_EQ(face.fillAmount(), 0.0f);
    EXPECT_EQ(renderer.material.color, (Color{1, 0, 0, 0}));
}

TEST_F(ClipTest, ATrackWithoutItsComponentIsReportedOnce) {
    AnimationClip clip = Clip("fade", 1, WrapMode::Loop);
    clip.tracks = {Track(TrackProperty::CanvasGroupAlpha, {{0, Vec4(0)}, {1, Vec4(1)}})};
    library().AddClip(clip);
    Player("fade");
    // The loop runs for many frames over two passes, and the missing CanvasGroup is reported once,
    // not per frame or per pass.
    h.Advance(2);
    EXPECT_EQ(
        h.log.Count(
            "Animation clip \"fade\" on \"fade\": its CanvasGroupAlpha track needs a CanvasGroup "
            "on \"fade\"; check the clip."),
        1);
}

TEST_F(ClipTest, PlayKeepsARunningClipAndRestartsAFinishedOne) {
    library().AddClip(Clip("walk", 1, WrapMode::Once, {Event(0.5f, "Mark", "step")}));
    Player("walk");
    // The helper has already started the clip through its enable, so it is stopped here to give
    // Play a clean start.
    player->playOnEnable = false;
    player->Stop();
    player->Play("walk");
    h.world.Frame(0.3f);
    // Without a rewind the clip reaches 0.6 in the next frame and passes the step at 0.5. A rewind
    // would leave it at 0.3 with no mark, and a follower calling Play repeatedly would hold it
    // near its start.
    player->Play("walk");  // as a follower does every physics step
    h.world.Frame(0.3f);
    EXPECT_EQ(receiver->marks.size(), 1u) << "a second Play does not rewind a playing clip";
    h.world.Frame(1.0f);
    EXPECT_FALSE(player->isPlaying());
    // Play without a name starts the current clip again. Since it has finished, it runs from 0 and
    // marks a second step.
    player->Play();
    h.world.Frame(0.6f);
    EXPECT_EQ(receiver->marks.size(), 2u);
}

TEST_F(ClipTest, AnUnknownClipIsReportedOnce) {
    Player("nothing");
    h.Step(3);
    EXPECT_EQ(
        h.log.Count(
            "ClipPlayer on \"fade\": no clip named \"nothing\" in the animation library; add it to "
            "an AnimationSet."),
        1);
}

TEST_F(ClipTest, ACopyOfAPlayingObjectAnimatesItsOwnChildren) {
    AnimationClip clip = Clip("open", 1, WrapMode::Once);
    clip.tracks = {
        Track(TrackProperty::LocalPosition, {{0, Vec4(0)}, {1, Vec4(10, 0, 0, 0)}}, "panel")};
    library().AddClip(clip);
    h.world.BeginBuild();
    GameObject& door = h.Object("door");
    GameObject& panel = h.Object("panel", &door);
    auto& p = door.AddComponent<ClipPlayer>();
    p.clip = "open";
    p.playOnEnable = false;
    h.world.EndBuild();
    p.Play();
    h.world.Frame(0.25f);

    // The copy is made at 0.25 and carries on from there even though playOnEnable is false. After
    // another 0.25 both panels stand at 5; a restart would put the copy's panel at 2.5. The copy
    // also has to look up its own panel, not keep the one found for the door.
    GameObject& copy = h.world.Instantiate(door);
    h.world.Frame(0.25f);
    EXPECT_FLOAT_EQ(panel.transform().localPosition().x, 5);
    EXPECT_FLOAT_EQ(copy.transform().Find("panel")->localPosition().x, 5);
}

// The player is enabled before the set has added its clips to the library, so a clip not found at
// that moment must not be given up for good.
TEST_F(ClipTest, AnimationSetFilledLaterInTheSceneStillPlays) {
    // The player comes first in the scene, the set after it.
    h.world.BeginBuild();
    GameObject& o = h.Object("fade");
    receiver = &o.AddComponent<AnimReceiver>();
    o.AddComponent<ClipPlayer>().clip = "fade";
    h.Object("clips").AddComponent<AnimationSet>().clips = {
        Clip("fade", 1, WrapMode::Once, {Event(0.1f, "Mark", "x")})};
    h.world.EndBuild();
    h.world.Frame(0.5f);
    EXPECT_EQ(receiver->marks, (std::vector<std::string>{"x"}));
}

// ---------------------------------------------------------------- animator

class AnimatorTest : public ::testing::Test {
protected:
    void SetUp() override {
        AnimationLibrary& lib = h.world.Service<AnimationLibrary>();
        AnimationClip idle = Clip("idle", 1, WrapMode::Loop);
        idle.tracks = {Track(TrackProperty::LocalScale, {{0, Vec4(1)}, {1, Vec4(1)}})};
        lib.AddClip(idle);
        AnimationClip death = Clip("death", 2, WrapMode::ClampForever, {Event(1, "Mark", "fell")});
        death.tracks = {
            Track(TrackProperty::LocalRotation, {{0, Vec4(0)}, {2, Vec4(90, 0, 0, 0)}})};
        lib.AddClip(death);
        lib.AddClip(Clip("walk", 1, WrapMode::Loop));
        AnimatorController c;
        c.name = "Citizen";
        c.defaultClip = "idle";
        // A rule names a parameter, a value and the clip to play when they match. Without a match
        // the controller falls back to its default clip, idle.
        c.rules = {{"CitizenAnim", 4, "death"}, {"CitizenAnim", 7, "walk"}, {"Running", 1, "walk"}};
        lib.AddController(c);
    }

    Animator& Citizen(float initial = 0) {
        h.world.BeginBuild();
        GameObject& o = h.Object("citizen");
        receiver = &o.AddComponent<AnimReceiver>();
        auto& a = o.AddComponent<Animator>();
        a.controller = "Citizen";
        // The value is set before EndBuild, so the animator wakes with it and begins in the
        // matching clip.
        a.parameters = {{"CitizenAnim", initial}};
        h.world.EndBuild();
        return a;
    }

    testing::Harness h;
    AnimReceiver* receiver = nullptr;
};

TEST_F(AnimatorTest, ParametersChooseTheClip) {
    struct Case {
        const char* parameter;
        int value;
        const char* clip;
    };
    // The value 21 has no rule and falls back to idle. A true bool matches the rule that asks for
    // 1, so bools and integers are compared in the same way.
    const Case cases[] = {{"CitizenAnim", 0, "idle"},
                          {"CitizenAnim", 4, "death"},
                          {"CitizenAnim", 7, "walk"},
                          {"CitizenAnim", 21, "idle"},
                          {"Running", 1, "walk"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.parameter) + " " + std::to_string(c.value));
        Animator& a = Citizen();
        if (std::string(c.parameter) == "Running")
            a.SetBool(c.parameter, c.value != 0);
        else
            a.SetInteger(c.parameter, c.value);
        h.Step();
        EXPECT_EQ(a.currentClip(), c.clip);
        ASSERT_NE(a.state().clip(), nullptr);
        EXPECT_EQ(a.state().clip()->name, c.clip);
        // Destruction is carried out at the end of a frame, so the step removes this citizen
        // before the next case builds another with the same name.
        h.world.Destroy(a.gameObject());
        h.Step();
    }
}

TEST_F(AnimatorTest, DeathStatePlaysItsClipOnGameTimeScaledBySpeed) {
    Animator& a = Citizen();
    a.speed = 2;
    h.world.Frame(0.25f);
    // The change of parameter starts the death clip at 0, whatever time idle had reached. The
    // angles below count from here.
    a.SetInteger("CitizenAnim", 4);  // struck
    EXPECT_EQ(a.GetInteger("CitizenAnim"), 4);
    // At 0.5 of 2 seconds the turn is a quarter of 90 degrees, 22.5. The next frame brings the
    // clip to exactly 1.0, where the event fires and the angle is 45.
    h.world.Frame(0.25f);  // 0.5 s of clip at speed 2
    EXPECT_NEAR(a.gameObject().transform().localEulerAngles().x, 22.5f, 1e-3);
    EXPECT_TRUE(receiver->marks.empty());
    h.world.Frame(0.25f);
    EXPECT_EQ(receiver->marks, (std::vector<std::string>{"fell"}));

    a.speed = 0;
    h.world.Frame(1.0f);
    EXPECT_NEAR(a.gameObject().transform().localEulerAngles().x, 45.0f, 1e-3)
        << "speed 0 holds the pose";
    a.speed = 1;
    // The clip ends at 90 degrees and stays there. The event at 1 was fired before the pause and
    // must not come again when time moves on from it.
    h.world.Frame(5.0f);
    EXPECT_NEAR(a.gameObject().transform().localEulerAngles().x, 90.0f, 1e-3)
        << "clamped at its end";
    EXPECT_EQ(receiver->marks.size(), 1u);
}

TEST_F(AnimatorTest, SettingTheSameValueDoesNotRestartTheClip) {
    Animator& a = Citizen(4);
    h.world.Frame(0.5f);
    a.SetInteger("CitizenAnim", 4);
    // Played straight through, the clip is at 1.1 and has passed the event at 1. A restart at the
    // second SetInteger would leave it at 0.6 with no mark.
    h.world.Frame(0.6f);
    EXPECT_EQ(receiver->marks, (std::vector<std::string>{"fell"}));
}

TEST_F(AnimatorTest, AParameterWrittenBeforeTheAnimatorWakesIsKept) {
    // The writer comes first on the object, so it writes before the
    // animator has taken its scene values.
    h.world.BeginBuild();
    GameObject& o = h.Object("citizen");
    o.AddComponent<ParameterWriter>();
    auto& a = o.AddComponent<Animator>();
    a.controller = "Citizen";
    a.parameters = {{"CitizenAnim", 0}};
    h.world.EndBuild();
    // The scene lists 0 for this parameter. Taking the scene values when the animator wakes must
    // not overwrite the 4 that is already there, or the animator would start in idle.
    EXPECT_EQ(a.GetInteger("CitizenAnim"), 4);
    EXPECT_EQ(a.currentClip(), "death");
}

TEST_F(AnimatorTest, DisabledAnimatorHoldsAndReenableRestarts) {
    Animator& a = Citizen(4);
    h.world.Frame(0.5f);
    a.SetEnabled(false);
    h.world.Frame(5.0f);
    EXPECT_TRUE(receiver->marks.empty());
    a.SetEnabled(true);
    // Resuming would bring the clip to 1.0 and fire the event here. From a restart it stands at
    // 0.5, and the next frame takes it to 1.1.
    h.world.Frame(0.5f);
    EXPECT_TRUE(receiver->marks.empty()) << "restarted from 0, not resumed at 0.5";
    h.world.Frame(0.6f);
    EXPECT_EQ(receiver->marks.size(), 1u);
}

TEST_F(AnimatorTest, AnUnknownControllerIsReportedOnce) {
    h.world.BeginBuild();
    auto& a = h.Object("door").AddComponent<Animator>();
    a.controller = "PoliceDoor";
    h.world.EndBuild();
    h.Step(3);
    EXPECT_EQ(h.log.Count("Animator on \"door\": no controller named \"PoliceDoor\" in the "
                          "animation library; add "
                          "it to an AnimationSet."),
              1);
}

// ---------------------------------------------------------------- scene records

struct NoRefs : FieldReader {
    ObjectRef ReadObject(const Json&) override { return {}; }
    Component* ReadComponent(const Json&, const ClassInfo&) override { return nullptr; }
};

TEST(AnimationRecords, AClipLoadsFromSceneJson) {
    const Json j = Json::parse(R"({
        "name": "fade", "length": 1.5, "wrap": "Loop",
        "tracks": [{"property": "CanvasGroupAlpha", "keys": [{"time": 0, "value": [0, 0, 0, 0]}]}],
        "events": [{"time": 1.5, "op": "AnimationOver"}, {"time": 0.5, "op": "OnSetSpeed", "argument": 2.5},
                   {"time": 0.7, "op": "OnFuncInvoke", "argument": "setVanSpeed"}]
    })");
    NoRefs refs;
    AnimationClip clip;
    FieldCodec<AnimationClip>::Load(clip, j, refs);
    EXPECT_EQ(clip.wrap, WrapMode::Loop);
    ASSERT_EQ(clip.events.size(), 3u);
    // The events stay in the order of the file, with the one at 1.5 first, since sorting belongs
    // to adding a clip to the library. An event with no argument loads as having none, which is
    // different from a zero or an empty text.
    EXPECT_FALSE(HasArg(clip.events[0].argument));
    EXPECT_EQ(clip.events[1].argument, Arg(2.5f));
    EXPECT_EQ(clip.events[2].argument, Arg(std::string("setVanSpeed")));
    // The number goes through a float and back, and 2.5 has an exact float form, so the saved
    // value can be compared directly.
    EXPECT_EQ(SaveValue(clip)["events"][1]["argument"], 2.5);

    const Json bad = Json::parse(R"({"tracks": [{"property": "Alpha"}]})");
    try {
        FieldCodec<AnimationClip>::Load(clip, bad, refs);
        FAIL() << "an unknown track property must be refused";
    } catch (const FieldError& e) {
        // The error has to list a valid property name, so whoever wrote "Alpha" can see what to
        // put there. The test catches the error itself because it checks the text as well as the
        // type.
        EXPECT_NE(std::string(e.what()).find("CanvasGroupAlpha"), std::string::npos) << e.what();
    }
}

}  // namespace
}  // namespace siren
