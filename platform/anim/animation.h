// Clip animation: keyframed tracks and timed events, played by an Animator
// (parameters choose the clip through a controller) or by a ClipPlayer (a
// clip set by code, loop or once).
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include "platform/core/world.h"

namespace siren {

enum class TrackProperty {
    LocalPosition, LocalRotation, LocalScale,  // Vec3 (rotation as Euler degrees)
    CanvasGroupAlpha, ImageFill, MaterialColor, Active
};
const EnumTable& SirenEnumTable(TrackProperty*);

struct Keyframe {
    float time = 0;
    Vec4 value{0};  // x for scalars, xyz for vectors, rgba for colours, x != 0 for active
    static void Describe(Fields<Keyframe>& f);
};

struct AnimationTrack {
    std::string path;  // child path under the animated object ("" = itself)
    TrackProperty property = TrackProperty::LocalPosition;
    std::vector<Keyframe> keys;  // sorted by time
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

enum class WrapMode { Once, Loop, ClampForever };
const EnumTable& SirenEnumTable(WrapMode*);

struct AnimationClip {
    std::string name;
    float length = 1;
    WrapMode wrap = WrapMode::Once;
    std::vector<AnimationTrack> tracks;
    std::vector<AnimationEventDef> events;
    static void Describe(Fields<AnimationClip>& f);
};

// Maps parameter values to clips: the first matching rule wins.
struct ControllerRule {
    std::string parameter;  // an int or bool parameter
    int equals = 0;
    std::string clip;
    static void Describe(Fields<ControllerRule>& f);
};

struct AnimatorController {
    std::string name;
    std::string defaultClip;
    std::vector<ControllerRule> rules;
    static void Describe(Fields<AnimatorController>& f);
};

// The clip and controller tables, filled from content/ and scene files.
class AnimationLibrary : public WorldService {
public:
    explicit AnimationLibrary(World& world);
    void AddClip(AnimationClip clip);
    void AddController(AnimatorController controller);
    [[nodiscard]] const AnimationClip* FindClip(const std::string& name) const;
    [[nodiscard]] const AnimatorController* FindController(const std::string& name) const;

private:
    std::unordered_map<std::string, AnimationClip> clips_;
    std::unordered_map<std::string, AnimatorController> controllers_;
};

enum class CullingMode { AlwaysAnimate, CullUpdateTransforms, CullCompletely };
const EnumTable& SirenEnumTable(CullingMode*);

// Samples one clip on an object and fires its events; shared by Animator
// and ClipPlayer.
struct ClipState {
    const AnimationClip* clip = nullptr;
    float time = 0;
    bool playing = false;
    // Advances by dt, applies the tracks, fires the events passed over.
    void Advance(GameObject& object, float dt);
    void Restart(const AnimationClip* c);
};

class Animator : public Component {
public:
    std::string controller;  // an AnimatorController name
    float speed = 1;
    CullingMode cullingMode = CullingMode::AlwaysAnimate;

    void SetInteger(const std::string& name, int value);
    [[nodiscard]] int GetInteger(const std::string& name) const;
    void SetBool(const std::string& name, bool value);
    [[nodiscard]] bool GetBool(const std::string& name) const;
    void SetFloat(const std::string& name, float value);
    [[nodiscard]] float GetFloat(const std::string& name) const;
    void SetTrigger(const std::string& name) { SetBool(name, true); }

    [[nodiscard]] const std::string& currentClip() const;
    void Update() override;
    void OnEnable() override;

    // Parameters as written in the scene (initial values).
    std::vector<std::pair<std::string, float>> initialParameters;

private:
    void Choose();
    std::unordered_map<std::string, float> params_;
    ClipState state_;
};

// Plays a clip set by code or the scene: on enable when playOnEnable is set
// (from the start each time), or on Play().
class ClipPlayer : public Component {
public:
    std::string clip;
    WrapMode wrapMode = WrapMode::Once;
    bool playOnEnable = true;

    void Play();
    void Play(const std::string& clipName);
    void Stop();
    [[nodiscard]] bool isPlaying() const { return state_.playing; }
    void OnEnable() override;
    void Update() override;

private:
    ClipState state_;
};

}  // namespace siren
