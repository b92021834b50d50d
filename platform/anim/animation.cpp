/*
 * Plays keyframed clips on game objects. AnimationSet puts clips and controllers into the world's
 * AnimationLibrary; Animator picks a clip through parameters and rules, ClipPlayer by name, and
 * both drive a ClipState that moves the time on, fires events and writes sampled values to the
 * object and its children. Playback holds pointers into the library, so the clips there must stay
 * in place. Events and activation can run game code in mid-frame, so a run number tells ClipState
 * whether the playback it was advancing is still the current one.
 */
#include "platform/anim/animation.h"

#include <algorithm>
#include <cmath>

#include "platform/core/log.h"
#include "platform/render/render.h"
#include "platform/ui/ui.h"

namespace siren {

namespace {

// A looping clip much shorter than a frame would loop forever; past this
// many passes in one frame the rest is skipped.
constexpr int kMaxPassesPerFrame = 64;

const char* TrackName(TrackProperty p) {
    const std::string_view name = EnumName(p);
    return name.empty() ? "unknown" : name.data();
}

// Finds the first key later than the time and blends from the key before it. With keys of 0 at 1 s
// and 10 at 3 s, a time of 1.5 s gives t = 0.25 and the value 2.5. Outside the keys the nearest
// end value holds, and Active tracks step without blending. The keys must be sorted, which AddClip
// sees to.
Vec4 Sample(const AnimationTrack& track, float time) {
    const std::vector<Keyframe>& keys = track.keys;
    if (keys.empty()) return Vec4(0);
    // Of two keys at the same time the later in the list wins from that moment, which makes a
    // clean jump in value possible.
    auto after = std::upper_bound(keys.begin(), keys.end(), time,
                                  [](float t, const Keyframe& k) { return t < k.time; });
    if (after == keys.begin()) return keys.front().value;
    if (after == keys.end() || track.property == TrackProperty::Active) return (after - 1)->value;
    const Keyframe& a = *(after - 1);
    const Keyframe& b = *after;
    const float span = b.time - a.time;
    const float t = span > 0 ? (time - a.time) / span : 1.0f;
    return a.value + (b.value - a.value) * t;
}

}  // namespace

// ---------------------------------------------------------------- records

const EnumTable& SirenEnumTable(TrackProperty*) {
    // The pointer parameter is never read; its type only selects the overload for the enum. The
    // table is built once, on the first call.
    static const EnumTable t{{"LocalPosition", int(TrackProperty::LocalPosition)},
                             {"LocalRotation", int(TrackProperty::LocalRotation)},
                             {"LocalScale", int(TrackProperty::LocalScale)},
                             {"CanvasGroupAlpha", int(TrackProperty::CanvasGroupAlpha)},
                             {"ImageFill", int(TrackProperty::ImageFill)},
                             {"MaterialColor", int(TrackProperty::MaterialColor)},
                             {"Active", int(TrackProperty::Active)}};
    return t;
}

const EnumTable& SirenEnumTable(WrapMode*) {
    static const EnumTable t{{"Default", int(WrapMode::Default)},
                             {"Once", int(WrapMode::Once)},
                             {"Loop", int(WrapMode::Loop)},
                             {"ClampForever", int(WrapMode::ClampForever)}};
    return t;
}

const EnumTable& SirenEnumTable(CullingMode*) {
    static const EnumTable t{{"AlwaysAnimate", int(CullingMode::AlwaysAnimate)},
                             {"CullUpdateTransforms", int(CullingMode::CullUpdateTransforms)},
                             {"CullCompletely", int(CullingMode::CullCompletely)}};
    return t;
}

// A member added to one of these records must also be listed in its Describe before Fields knows
// of it.
void Keyframe::Describe(Fields<Keyframe>& f) {
    f.field("time", &Keyframe::time).field("value", &Keyframe::value);
}

void AnimationTrack::Describe(Fields<AnimationTrack>& f) {
    f.field("path", &AnimationTrack::path)
        .field("property", &AnimationTrack::property)
        .field("keys", &AnimationTrack::keys);
}

void AnimationEventDef::Describe(Fields<AnimationEventDef>& f) {
    f.field("time", &AnimationEventDef::time)
        .field("op", &AnimationEventDef::op)
        .field("argument", &AnimationEventDef::argument);
}

void AnimationClip::Describe(Fields<AnimationClip>& f) {
    f.field("name", &AnimationClip::name)
        .field("length", &AnimationClip::length)
        .field("wrap", &AnimationClip::wrap)
        .field("tracks", &AnimationClip::tracks)
        .field("events", &AnimationClip::events);
}

void ControllerRule::Describe(Fields<ControllerRule>& f) {
    f.field("parameter", &ControllerRule::parameter)
        .field("equals", &ControllerRule::equals)
        .field("clip", &ControllerRule::clip);
}

void AnimatorController::Describe(Fields<AnimatorController>& f) {
    f.field("name", &AnimatorController::name)
        .field("defaultClip", &AnimatorController::defaultClip)
        .field("rules", &AnimatorController::rules);
}

void AnimatorParameter::Describe(Fields<AnimatorParameter>& f) {
    f.field("name", &AnimatorParameter::name).field("value", &AnimatorParameter::value);
}

// ---------------------------------------------------------------- library

AnimationLibrary::AnimationLibrary(World&) {}

// Brings a clip into the form playback relies on: a length of at least zero, and keys and events
// in time order. A clip with the name of an earlier one replaces it.
void AnimationLibrary::AddClip(AnimationClip clip) {
    if (clip.name.empty()) {
        Log::Error("An animation clip without a name cannot be added; give it a name.");
        return;
    }
    // Written as a negation so that NaN is caught as well; a plain test for less than zero would
    // let it through.
    if (!(clip.length >= 0)) {
        Log::Error("Animation clip \"" + clip.name + "\" has a negative length; it plays as 0.");
        clip.length = 0;
    }
    // The stable sort keeps keys of equal time in their given order, on which Sample's choice
    // between them depends.
    for (AnimationTrack& track : clip.tracks)
        std::stable_sort(track.keys.begin(), track.keys.end(),
                         [](const Keyframe& a, const Keyframe& b) { return a.time < b.time; });
    // FireEvents walks this list by index and stops at the first event still to come, so an
    // unsorted one would hold back those behind it.
    std::stable_sort(
        clip.events.begin(), clip.events.end(),
        [](const AnimationEventDef& a, const AnimationEventDef& b) { return a.time < b.time; });
    for (const AnimationEventDef& e : clip.events)
        if (e.time > clip.length)
            Log::Warning("Animation clip \"" + clip.name + "\": event \"" + e.op + "\" at " +
                         ArgToString(e.time) + " s lies past the clip's length of " +
                         ArgToString(clip.length) + " s and never fires.");
    // Replaced in place, so players holding the clip keep a valid pointer.
    const std::string name = clip.name;
    // The key is copied out beforehand because the move takes the clip's own name with it. A
    // player in mid-clip keeps its time and event index and reads the new contents from then on.
    clips_[name] = std::move(clip);
}

void AnimationLibrary::AddController(AnimatorController controller) {
    if (controller.name.empty()) {
        Log::Error("An animator controller without a name cannot be added; give it a name.");
        return;
    }
    const std::string name = controller.name;
    controllers_[name] = std::move(controller);
}

const AnimationClip* AnimationLibrary::FindClip(const std::string& name) const {
    auto it = clips_.find(name);
    return it == clips_.end() ? nullptr : &it->second;
}

const AnimatorController* AnimationLibrary::FindController(const std::string& name) const {
    auto it = controllers_.find(name);
    return it == controllers_.end() ? nullptr : &it->second;
}

// The library is shared by the world, so where two sets use the same name, the one that wakes last
// wins.
void AnimationSet::Awake() {
    AnimationLibrary& library = world().Service<AnimationLibrary>();
    for (const AnimationClip& c : clips) library.AddClip(c);
    for (const AnimatorController& c : controllers) library.AddController(c);
}

// ---------------------------------------------------------------- clip state

ClipState::ClipState(const ClipState& other) {
    *this = other;
}

// Copies the playback position but not the resolved targets, which belong to the source's object.
// Empty refs of the same number make Apply look up each path again under the new owner.
ClipState& ClipState::operator=(const ClipState& other) {
    clip_ = other.clip_;
    wrap_ = other.wrap_;
    time_ = other.time_;
    playing_ = other.playing_;
    nextEvent_ = other.nextEvent_;
    run_ = other.run_ + 1;
    targets_.assign(other.targets_.size(), ObjectRef());
    warned_ = other.warned_;
    return *this;
}

// Default falls back to the clip's own mode, and to Once if that is Default too or there is no
// clip, so wrap_ is never left as Default here.
void ClipState::SetWrap(WrapMode wrap) {
    if (wrap == WrapMode::Default) wrap = clip_ ? clip_->wrap : WrapMode::Once;
    wrap_ = wrap == WrapMode::Default ? WrapMode::Once : wrap;
}

void ClipState::Restart(const AnimationClip* clip, WrapMode wrap) {
    // Must be set before SetWrap, which reads the clip's mode.
    clip_ = clip;
    SetWrap(wrap);
    time_ = 0;
    playing_ = clip != nullptr;
    nextEvent_ = 0;
    // A new run number makes an Advance still on the stack stop before it touches the new clip.
    ++run_;
    const size_t tracks = clip ? clip->tracks.size() : 0;
    targets_.assign(tracks, ObjectRef());
    warned_.assign(tracks, false);
}

void ClipState::Reserve(size_t tracks) {
    targets_.reserve(tracks);
    warned_.reserve(tracks);
}

// Keeps the clip and the time, but ends the run so that an Advance in progress returns at its next
// check.
void ClipState::Stop() {
    playing_ = false;
    ++run_;
}

bool ClipState::StillRunning(const GameObject& object, uint32_t run) const {
    return run == run_ && playing_ && object.activeInHierarchy() && !object.destroyed();
}

// Moves the time on, fires the events passed, then writes the pose. For a loop of 1 s at 0.9 s, a
// step of 0.3 s fires the events up to 1 s, wraps to 0.2 s and fires those up to 0.2 s. A step of
// zero still writes the pose but fires nothing, so an event at time 0 waits for the first positive
// step.
void ClipState::Advance(GameObject& object, float dt) {
    if (!clip_ || !playing_) return;
    const uint32_t run = run_;
    const float length = clip_->length;
    if (dt > 0) {
        time_ += dt;
        if (wrap_ == WrapMode::Loop && length > 0) {
            // Every pass the frame steps over fires its events once.
            int passes = 0;
            while (time_ >= length) {
                if (!FireEvents(object, length, run)) return;
                time_ -= length;
                // Reset on each wrap, so that the next pass starts again from the first event.
                nextEvent_ = 0;
                if (++passes == kMaxPassesPerFrame) {
                    // The remainder keeps the phase of the loop; events of the passes skipped here
                    // do not fire.
                    time_ = std::fmod(time_, length);
                    break;
                }
            }
        } else {
            // A looping clip of length 0 comes here too, because subtracting its length would
            // never bring the time down.
            time_ = std::min(time_, length);
        }
        if (!FireEvents(object, time_, run)) return;
    }
    // The pose comes after the events, so a clip replaced by a receiver writes nothing more.
    Apply(object, run);
    if (!StillRunning(object, run)) return;
    // Ends a Once clip only after its last pose is written. ClampForever goes on playing and
    // writes that pose again each frame.
    if (wrap_ == WrapMode::Once && time_ >= length) playing_ = false;
}

bool ClipState::FireEvents(GameObject& object, float upTo, uint32_t run) {
    // The index moves on before the receivers are called, so an event is not repeated if one of
    // them causes another advance. The clip is read afresh on each pass because it may have been
    // replaced.
    while (clip_ && nextEvent_ < clip_->events.size() && clip_->events[nextEvent_].time <= upTo) {
        // A copy: a receiver may replace the clip in the library.
        const AnimationEventDef e = clip_->events[nextEvent_++];
        const std::string clipName = clip_->name;
        bool received = false;
        // Receivers may add or remove components: index, and re-check.
        for (size_t i = 0; i < object.components().size(); ++i)
            received |=
                object.world().Call(*object.components()[i], e.op, e.argument, CallVia::Event);
        if (!received)
            Log::Error("Animation event \"" + e.op + "\" of clip \"" + clipName +
                       "\" has no receiver on \"" + object.name() +
                       "\"; add a component with that operation to the object.");
        // The event may have switched the object off or destroyed it.
        if (!StillRunning(object, run)) return false;
    }
    return true;
}

// Writes the sampled value of each track to its target. Targets are looked up by path and kept in
// targets_; one that is not found is tried again each frame, so a child added later is picked up.
void ClipState::Apply(GameObject& object, uint32_t run) {
    const AnimationClip* clip = clip_;
    // A clip replaced in the library may have more tracks than targets_ was sized for; the extra
    // ones wait for the next Restart.
    for (size_t i = 0; i < clip->tracks.size() && i < targets_.size(); ++i) {
        const AnimationTrack& track = clip->tracks[i];
        GameObject* target = targets_[i].get();
        if (!target) {
            if (track.path.empty()) {
                target = &object;
            } else if (Transform* t = object.transform().Find(track.path)) {
                target = &t->gameObject();
            }
            targets_[i] = target;
        }
        auto missing = [&](const char* what) {
            // One error for each track until Restart clears the flags; otherwise a bad track would
            // log every frame.
            if (warned_[i]) return;
            warned_[i] = true;
            Log::Error("Animation clip \"" + clip->name + "\" on \"" + object.name() + "\": its " +
                       TrackName(track.property) + " track needs " + what + "; check the clip.");
        };
        if (!target) {
            missing(("a child at \"" + track.path + "\"").c_str());
            continue;
        }
        const Vec4 v = Sample(track, time_);
        Transform& tr = target->transform();
        switch (track.property) {
            case TrackProperty::LocalPosition:
                tr.SetLocalPosition(Vec3(v));
                break;
            case TrackProperty::LocalRotation:
                // Angles are blended number by number, not along the shortest turn: halfway from
                // 350 to 10 is 180.
                tr.SetLocalEulerAngles(Vec3(v));
                break;
            case TrackProperty::LocalScale:
                tr.SetLocalScale(Vec3(v));
                break;
            case TrackProperty::CanvasGroupAlpha:
                if (auto* g = target->GetComponent<CanvasGroup>())
                    g->alpha = v.x;
                else
                    missing(("a CanvasGroup on \"" + target->name() + "\"").c_str());
                break;
            case TrackProperty::ImageFill:
                if (auto* img = target->GetComponent<Image>())
                    img->SetFillAmount(v.x);
                else
                    missing(("an Image on \"" + target->name() + "\"").c_str());
                break;
            case TrackProperty::MaterialColor:
                if (auto* r = target->GetComponent<MeshRenderer>())
                    r->material.color = {v.x, v.y, v.z, v.w};
                else
                    missing(("a MeshRenderer on \"" + target->name() + "\"").c_str());
                break;
            case TrackProperty::Active:
                // Only a real change calls SetActive, since that can run game code. It may also
                // switch off the animated object itself, so the run is checked before the next
                // track.
                if (target->activeSelf() != (v.x != 0)) {
                    target->SetActive(v.x != 0);
                    if (!StillRunning(object, run)) return;
                }
                break;
        }
    }
}

// ---------------------------------------------------------------- animator

// A handful of parameters: a flat list, with room for those code sets
// beyond the scene's, made when the scene is built.
constexpr size_t kSpareParameters = 8;
// The game's clips drive one or two properties.
constexpr size_t kTracksReserved = 4;

// Reserves space up front so that the first few parameters added by code, and clips with few
// tracks, need no allocation during play.
void Animator::Prepare() {
    params_.reserve(parameters.size() + kSpareParameters);
    state_.Reserve(kTracksReserved);
}

// The pointer leads into params_ and holds only until a parameter is added.
float* Animator::FindParameter(std::string_view name) const {
    for (auto& [key, value] : params_)
        if (key == name) return &value;
    return nullptr;
}

// Copies the scene's parameters once, on first use, so values can be set or read before the
// animator is enabled. Later changes to the parameters list have no effect, and of two entries
// with the same name the first counts.
void Animator::Seed() const {
    if (seeded_) return;
    seeded_ = true;
    for (const AnimatorParameter& p : parameters)
        if (!FindParameter(p.name)) params_.emplace_back(p.name, p.value);
}

// An unchanged value returns early without choosing again. A disabled animator only stores the
// value, and OnEnable makes the choice.
void Animator::Set(const std::string& name, float value) {
    Seed();
    if (float* known = FindParameter(name)) {
        if (*known == value) return;
        *known = value;
    } else {
        params_.emplace_back(name, value);
    }
    if (isActiveAndEnabled()) Choose();
}

void Animator::SetInteger(const std::string& name, int value) {
    // Stored as a float, which is exact for whole numbers up to 16777216 in size.
    Set(name, float(value));
}
void Animator::SetBool(const std::string& name, bool value) {
    Set(name, value ? 1.0f : 0.0f);
}
void Animator::SetFloat(const std::string& name, float value) {
    Set(name, value);
}

float Animator::GetFloat(const std::string& name) const {
    Seed();
    const float* known = FindParameter(name);
    return known ? *known : 0.0f;
}
int Animator::GetInteger(const std::string& name) const {
    // Rounds to the nearest whole number, with halves away from zero: 1.4 gives 1, 2.5 gives 3.
    return int(std::lround(GetFloat(name)));
}
bool Animator::GetBool(const std::string& name) const {
    return GetFloat(name) != 0;
}

const AnimatorController* Animator::ControllerDef() {
    // Only a controller that was found is served from the cache; a missing one is searched for on
    // each call until it turns up.
    if (controllerDef_ && controller == resolvedController_) return controllerDef_;
    if (!library_) library_ = &world().Service<AnimationLibrary>();
    controllerDef_ = controller.empty() ? nullptr : library_->FindController(controller);
    resolvedController_ = controller;
    return controllerDef_;
}

// Takes the clip of the first rule whose parameter matches, else the default clip, so the order of
// the rules is their priority. Without a controller the wanted name stays empty, and any current
// clip is dropped.
void Animator::Choose() {
    wanted_.clear();
    if (!controller.empty()) {
        if (const AnimatorController* c = ControllerDef()) {
            wanted_ = c->defaultClip;
            for (const ControllerRule& rule : c->rules)
                if (GetInteger(rule.parameter) == rule.equals) {
                    wanted_ = rule.clip;
                    break;
                }
        }
    }
    const AnimationClip* current = state_.clip();
    // Comparing names lets a running clip continue when a parameter change leads to the same
    // choice. It also means that a finished Once clip is not replayed by being chosen again.
    if ((current ? current->name : std::string()) != wanted_) Resolve();
}

void Animator::Resolve() {
    const AnimationClip* clip =
        wanted_.empty() ? nullptr : world().Service<AnimationLibrary>().FindClip(wanted_);
    state_.Restart(clip);
}

void Animator::OnEnable() {
    library_ = nullptr;  // a copy from a template keeps no other world's pointers
    controllerDef_ = nullptr;
    Seed();
    state_.Restart(nullptr);  // each enable plays the choice from its start
    // Needs the clip cleared just before: with the old name still in place, Choose would see no
    // change and the playback stopped by OnDisable would stay stopped.
    Choose();
}

void Animator::OnDisable() {
    state_.Stop();
}

void Animator::Update() {
    // The library may be filled after this animator was enabled (scene
    // order), so a missing controller or clip is looked for again here.
    const bool noController = !controller.empty() && !ControllerDef();
    // Skipped without a controller, so that the error below can name what is missing.
    if (!noController && !state_.clip()) Choose();
    // reported_ limits this to one error, though the search itself goes on every frame.
    if (!reported_ && (noController || (!wanted_.empty() && !state_.clip()))) {
        reported_ = true;
        Log::Error("Animator on \"" + name() + "\": " +
                   (noController ? "no controller named \"" + controller + "\""
                                 : "no clip named \"" + wanted_ + "\"") +
                   " in the animation library; add it to an AnimationSet.");
    }
    // A negative speed holds the clip still; it does not play backwards.
    state_.Advance(gameObject(), world().time().deltaTime * std::max(0.0f, speed));
}

// ---------------------------------------------------------------- clip player

void ClipPlayer::Prepare() {
    state_.Reserve(kTracksReserved);
}

// Looks the clip up and starts it. With restart false, a clip already playing keeps its time and
// only takes the current wrap mode. A missing clip sets pending_, which makes Update try again,
// and clears the state so that the previous clip does not play on meanwhile.
void ClipPlayer::Resolve(bool restart) {
    const AnimationClip* c = world().Service<AnimationLibrary>().FindClip(clip);
    if (!c) {
        pending_ = true;
        state_.Restart(nullptr);
        return;
    }
    pending_ = false;
    if (!restart && state_.playing() && state_.clip() == c) {
        state_.SetWrap(wrapMode);
        return;
    }
    state_.Restart(c, wrapMode);
}

// Calling this while the clip runs does not rewind it; a finished or stopped clip starts over.
void ClipPlayer::Play() {
    if (clip.empty()) {
        Log::Error("ClipPlayer on \"" + name() + "\": Play without a clip; set its clip first.");
        return;
    }
    Resolve(false);
}

void ClipPlayer::Play(const std::string& clipName) {
    // The field keeps the name, so a retry from Update or a later enable plays this clip.
    clip = clipName;
    Play();
}

void ClipPlayer::Stop() {
    // Without this, a clip still being searched for would start after the stop as soon as it was
    // found.
    pending_ = false;
    state_.Stop();
}

void ClipPlayer::OnEnable() {
    if (playOnEnable && !clip.empty()) Resolve(true);
}

void ClipPlayer::OnDisable() {
    // pending_ is left alone, so a search still open carries on once the player is enabled again.
    state_.Stop();
}

void ClipPlayer::Update() {
    if (pending_) {
        // Retried before Advance, so a clip found now plays from this very frame.
        Resolve(true);
        if (pending_ && !reported_) {
            reported_ = true;
            Log::Error("ClipPlayer on \"" + name() + "\": no clip named \"" + clip +
                       "\" in the animation library; add it to an AnimationSet.");
        }
    }
    state_.Advance(gameObject(), world().time().deltaTime);
}

// ---------------------------------------------------------------- registration

SIREN_COMPONENT(AnimationSet) {
    c.field("clips", &AnimationSet::clips).field("controllers", &AnimationSet::controllers);
}

SIREN_COMPONENT(Animator) {
    c.field("controller", &Animator::controller)
        .field("speed", &Animator::speed)
        .field("cullingMode", &Animator::cullingMode)
        .field("parameters", &Animator::parameters);
}

SIREN_COMPONENT(ClipPlayer) {
    c.field("clip", &ClipPlayer::clip)
        .field("wrapMode", &ClipPlayer::wrapMode)
        .field("playOnEnable", &ClipPlayer::playOnEnable);
    // The cast picks the overload without arguments; the bare name would be ambiguous.
    c.op("Play", static_cast<void (ClipPlayer::*)()>(&ClipPlayer::Play));
    c.op("Stop", &ClipPlayer::Stop);
}

}  // namespace siren
