// Clip animation: keyframed tracks and timed events, played by an Animator
// (parameters choose the clip through a controller) or by a ClipPlayer (a
// clip set by code, loop or once). Both advance in their Update on game
// time, so a time scale of 0 holds them.
//
// Clips and controllers live in the world's AnimationLibrary by name; scene
// files fill it through AnimationSet components.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/core/world.h"

namespace siren {

enum class TrackProperty {
    LocalPosition,
    LocalRotation,
    LocalScale,  // Vec3 (rotation as Euler degrees)
    CanvasGroupAlpha,
    ImageFill,
    MaterialColor,
    Active
};
const EnumTable& SirenEnumTable(TrackProperty*);

struct Keyframe {
    float time = 0;
    Vec4 value{0};  // x for scalars, xyz for vectors, rgba for colours, x != 0 for active
    static void Describe(Fields<Keyframe>& f);
};

// Values between keys are linear; Active steps (the last key at or before
// the time holds).
struct AnimationTrack {
    std::string path;  // child path under the animated object ("" = itself)
    TrackProperty property = TrackProperty::LocalPosition;
    std::vector<Keyframe> keys;  // sorted by time when the clip is added
    static void Describe(Fields<AnimationTrack>& f);
};

// Calls `op` (with its optional argument) on the components of the animated
// object that have it, as a by-name call, once per pass, in time order.
struct AnimationEventDef {
    float time = 0;
    std::string op;
    Arg argument;
    static void Describe(Fields<AnimationEventDef>& f);
};

// Default: the clip's own wrap (for a ClipPlayer's override); a clip whose
// wrap is Default plays once.
enum class WrapMode { Default, Once, Loop, ClampForever };
const EnumTable& SirenEnumTable(WrapMode*);

struct AnimationClip {
    std::string name;
    float length = 1;
    WrapMode wrap = WrapMode::Once;
    std::vector<AnimationTrack> tracks;
    std::vector<AnimationEventDef> events;  // sorted by time when the clip is added
    static void Describe(Fields<AnimationClip>& f);
};

// Maps parameter values to clips: the first matching rule wins.
struct ControllerRule {
    std::string parameter;  // an int or bool parameter (a bool is 0 or 1)
    int equals = 0;
    std::string clip;
    static void Describe(Fields<ControllerRule>& f);
};

struct AnimatorController {
    std::string name;
    std::string defaultClip;  // when no rule matches; may be empty (nothing plays)
    std::vector<ControllerRule> rules;
    static void Describe(Fields<AnimatorController>& f);
};

// The clip and controller tables of a world. Adding a name again replaces
// the earlier entry in place.
class AnimationLibrary : public WorldService {
public:
    static constexpr int kOrder = ServiceOrder::kAnimation;
    explicit AnimationLibrary(World& world);
    void AddClip(AnimationClip clip);
    void AddController(AnimatorController controller);
    [[nodiscard]] const AnimationClip* FindClip(const std::string& name) const;
    [[nodiscard]] const AnimatorController* FindController(const std::string& name) const;

private:
    std::unordered_map<std::string, AnimationClip> clips_;
    std::unordered_map<std::string, AnimatorController> controllers_;
};

// Scene data: puts its clips and controllers into the library when it awakes.
class AnimationSet : public Component {
public:
    std::vector<AnimationClip> clips;
    std::vector<AnimatorController> controllers;
    void Awake() override;
};

enum class CullingMode { AlwaysAnimate, CullUpdateTransforms, CullCompletely };
const EnumTable& SirenEnumTable(CullingMode*);

// Samples one clip on an object and fires its events; shared by Animator
// and ClipPlayer.
class ClipState {
public:
    ClipState() = default;
    // A copy (an instantiated object) finds its own track targets again.
    ClipState(const ClipState& other);
    ClipState& operator=(const ClipState& other);

    [[nodiscard]] const AnimationClip* clip() const { return clip_; }
    [[nodiscard]] float time() const { return time_; }
    [[nodiscard]] bool playing() const { return playing_; }
    [[nodiscard]] WrapMode wrap() const { return wrap_; }
    void SetWrap(WrapMode wrap);

    // From the start; the pose at time 0 is applied at the next Advance.
    void Restart(const AnimationClip* clip, WrapMode wrap = WrapMode::Default);
    void Stop();
    // Room for clips of that many tracks, so a restart allocates nothing.
    void Reserve(size_t tracks);
    // Advances by dt, fires the events passed over (every pass of a looping
    // clip), then applies the tracks. An event that switches the object off,
    // destroys it, or restarts or stops this state ends the pass there.
    void Advance(GameObject& object, float dt);

private:
    bool FireEvents(GameObject& object, float upTo, uint32_t run);
    void Apply(GameObject& object, uint32_t run);
    bool StillRunning(const GameObject& object, uint32_t run) const;

    const AnimationClip* clip_ = nullptr;
    WrapMode wrap_ = WrapMode::Once;
    float time_ = 0;
    bool playing_ = false;
    size_t nextEvent_ = 0;
    uint32_t run_ = 0;                // moves on at every Restart and Stop
    std::vector<ObjectRef> targets_;  // per track, resolved when first needed
    std::vector<bool> warned_;        // per track: missing target reported
};

struct AnimatorParameter {
    std::string name;
    float value = 0;  // ints and bools (0 or 1) too
    static void Describe(Fields<AnimatorParameter>& f);
};

// Parameters choose the clip through the controller; a change of the chosen
// clip starts it from the beginning, and each enable restarts the choice.
class Animator : public Component {
public:
    std::string controller;  // an AnimatorController name
    float speed = 1;         // playback speed; 0 holds, negative counts as 0
    // Kept for the scenes; headless runs see everything, so it culls nothing.
    CullingMode cullingMode = CullingMode::AlwaysAnimate;
    std::vector<AnimatorParameter> parameters;  // initial values from the scene

    void SetInteger(const std::string& name, int value);
    [[nodiscard]] int GetInteger(const std::string& name) const;
    void SetBool(const std::string& name, bool value);
    [[nodiscard]] bool GetBool(const std::string& name) const;
    void SetFloat(const std::string& name, float value);
    [[nodiscard]] float GetFloat(const std::string& name) const;
    void SetTrigger(const std::string& name) { SetBool(name, true); }

    // The clip the controller picks for the current parameters ("" = none).
    [[nodiscard]] const std::string& currentClip() const { return wanted_; }
    [[nodiscard]] const ClipState& state() const { return state_; }

    void Prepare() override;
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

private:
    [[nodiscard]] float* FindParameter(std::string_view name) const;
    void Seed() const;
    void Set(const std::string& name, float value);
    void Choose();
    void Resolve();
    [[nodiscard]] const AnimatorController* ControllerDef();

    mutable std::vector<std::pair<std::string, float>> params_;
    // Looked up at enable and kept; a controller not there yet is looked
    // for again each frame until the library has it.
    AnimationLibrary* library_ = nullptr;
    const AnimatorController* controllerDef_ = nullptr;
    std::string resolvedController_;
    mutable bool seeded_ = false;
    std::string wanted_;
    bool reported_ = false;  // a missing controller or clip, logged once
    ClipState state_;
};

// Plays a clip set by code or the scene: on enable when playOnEnable is set
// (from the start each time), or on Play().
class ClipPlayer : public Component {
public:
    std::string clip;
    WrapMode wrapMode = WrapMode::Default;  // Default: the clip's own
    bool playOnEnable = true;

    // Plays `clip` from the start, unless that clip is already playing (then
    // it carries on, with the current wrapMode).
    void Play();
    void Play(const std::string& clipName);
    void Stop();
    [[nodiscard]] bool isPlaying() const { return pending_ || state_.playing(); }
    [[nodiscard]] const ClipState& state() const { return state_; }

    void Prepare() override;
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

private:
    void Resolve(bool restart);

    ClipState state_;
    bool pending_ = false;  // asked for before the library held the clip
    bool reported_ = false;
};

}  // namespace siren
