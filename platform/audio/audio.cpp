/*
 * Plays named WAV clips through an exchangeable backend and keeps a bounded record of what was
 * started. An AudioSource asks the world's Audio service for its clip, which is loaded at first
 * use, and starts it under a voice number; later volume, pitch, pan and stop calls address the
 * backend by that number, with zero meaning no voice. Sources work out gain and pan from the
 * listener position that Audio takes from the main camera, and pass on only what changed. The
 * default backend just notes the calls.
 */
#include "platform/audio/audio.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/core/log.h"
#include "platform/render/images.h"
#include "platform/render/render.h"

namespace siren {

namespace {

// NaN compares false with both bounds and would pass through std::clamp, so it becomes silence
// first.
float Volume01(float v) {
    return std::isnan(v) ? 0.0f : std::clamp(v, 0.0f, 1.0f);
}

// The headless records keep the latest sounds only, in room made up front:
// a long run neither grows them nor allocates for them.
constexpr size_t kRecordsKept = 1024;

// Appends to a record that holds at most kRecordsKept entries (room made by
// its owner's constructor); when full, the oldest entry's room (its
// strings' too) takes the new one.
template <class T>
T& NextRecord(std::vector<T>& record) {
    if (record.size() < kRecordsKept) return record.emplace_back();
    // Moves the oldest entry to the back: a, b, c becomes b, c, a, and a's slot is returned. It
    // still holds its old values, so the caller must set every field.
    std::rotate(record.begin(), record.begin() + 1, record.end());
    return record.back();
}

}  // namespace

// ---------------------------------------------------------------- null backend

NullAudioBackend::NullAudioBackend() {
    voices.reserve(kRecordsKept);
}

void NullAudioBackend::Play(const AudioClip& clip, float volume, bool loop, uint64_t voice) {
    Voice& v = NextRecord(voices);
    v.voice = voice;
    v.clip.assign(clip.name);
    v.volume = volume;
    v.loop = loop;
    v.stopped = false;
    v.pitch = 1;
    v.pan = 0;
}

void NullAudioBackend::SetVolume(uint64_t voice, float volume) {
    if (Voice* v = FindMutable(voice)) v->volume = volume;
}

void NullAudioBackend::Stop(uint64_t voice) {
    if (Voice* v = FindMutable(voice)) v->stopped = true;
}

void NullAudioBackend::SetPitchPan(uint64_t voice, float pitch, float pan) {
    if (Voice* v = FindMutable(voice)) {
        v->pitch = pitch;
        v->pan = pan;
    }
}

void NullAudioBackend::SetListener(float volume, bool paused) {
    listenerVolume = volume;
    listenerPaused = paused;
    ++listenerUpdates;
}

// Gives null once a voice's entry has been pushed out of the record; the setters then do nothing.
const NullAudioBackend::Voice* NullAudioBackend::Find(uint64_t voice) const {
    for (const Voice& v : voices)
        if (v.voice == voice) return &v;
    return nullptr;
}

NullAudioBackend::Voice* NullAudioBackend::FindMutable(uint64_t voice) {
    return const_cast<Voice*>(Find(voice));
}

// ---------------------------------------------------------------- the service

Audio::Audio(World& world)
    : contentRoot(DefaultContentRoot()),
      world_(world),
      backend_(std::make_unique<NullAudioBackend>()) {
    played_.reserve(kRecordsKept);
}

void Audio::LoadAll() {
    std::error_code ec;
    // With the error code, a folder that cannot be opened gives an empty loop instead of an
    // exception.
    for (const auto& entry : std::filesystem::directory_iterator(contentRoot / "audio", ec)) {
        const std::filesystem::path& file = entry.path();
        if (file.extension() != ".wav") continue;
        const std::string name = file.stem().string();
        if (clips_.contains(name) || failed_.contains(name)) continue;
        const auto path = AssetPath(contentRoot, "audio", name, ".wav", nullptr);
        if (!path) continue;
        try {
            clips_.emplace(name, LoadWav(*path, name));
        } catch (const WavError&) {
            // FindClip reads it again at its first use, and says why it fails.
        }
    }
}

void Audio::AddClip(AudioClip clip) {
    failed_.erase(clip.name);
    auto it = clips_.find(clip.name);
    // Replaces the clip in place, so pointers that FindClip gave out earlier stay valid and see
    // the new sound.
    if (it != clips_.end())
        it->second = std::move(clip);
    else
        clips_.emplace(clip.name, std::move(clip));
}

const AudioClip* Audio::FindClip(const std::string& name) {
    if (auto it = clips_.find(name); it != clips_.end()) return &it->second;
    // A failed name is remembered, so its file is tried and reported here only once, until AddClip
    // supplies the clip.
    if (failed_.contains(name)) return nullptr;
    std::string why;
    const auto path = AssetPath(contentRoot, "audio", name, ".wav", &why);
    try {
        // Thrown so that a missing file and an unreadable one share the report below.
        if (!path) throw WavError(why);
        auto [it, added] = clips_.emplace(name, LoadWav(*path, name));
        return &it->second;
    } catch (const WavError& e) {
        Log::Error("Audio clip \"" + name + "\" could not be loaded: " + e.what() +
                   ". Put a WAV file in content/audio/ or fix the name.");
        failed_.insert(name);
        return nullptr;
    }
}

// Null installs the silent backend, so calls through backend_ need no check. Voices already
// started are not started again on the new backend. The -1 lies outside the range of Volume01, so
// SendListener cannot take the volume for unchanged.
void Audio::SetBackend(std::unique_ptr<AudioBackend> backend) {
    backend_ = backend ? std::move(backend) : std::make_unique<NullAudioBackend>();
    lastVolume_ = -1;  // the new backend hears the listener at once
    SendListener();
}

uint64_t Audio::Start(const AudioClip& clip, float volume, bool loop, const std::string& source) {
    const uint64_t voice = nextVoice_++;
    // Clamped before both uses, so the record and the backend hold the same volume.
    volume = Volume01(volume);
    PlayedSound& p = NextRecord(played_);
    p.clip.assign(clip.name);
    p.source.assign(source);
    p.volume = volume;
    p.loop = loop;
    p.time = world_.time().time;
    backend_->Play(clip, volume, loop, voice);
    return voice;
}

void Audio::SetVolume(uint64_t voice, float volume) {
    if (voice) backend_->SetVolume(voice, Volume01(volume));
}

void Audio::SetPitchPan(uint64_t voice, float pitch, float pan) {
    if (!voice) return;
    // Clamping alone would let NaN through, so values that are not finite fall back to normal
    // pitch and centre. A pitch of 0 becomes 0.05, one of 12 becomes 8.
    pitch = std::isfinite(pitch) ? std::clamp(pitch, 0.05f, 8.0f) : 1.0f;
    pan = std::isfinite(pan) ? std::clamp(pan, -1.0f, 1.0f) : 0.0f;
    backend_->SetPitchPan(voice, pitch, pan);
}

void Audio::Stop(uint64_t voice) {
    if (voice) backend_->Stop(voice);
}

// Kept apart from listenerPaused, so ending the hold does not resume a listener that is paused in
// its own right.
void Audio::SetHeld(bool held) {
    held_ = held;
    SendListener();
}

void Audio::SendListener() {
    const float volume = Volume01(listenerVolume);
    const bool paused = listenerPaused || held_;
    if (volume == lastVolume_ && paused == lastPaused_) return;
    lastVolume_ = volume;
    lastPaused_ = paused;
    backend_->SetListener(volume, paused);
}

void Audio::Update() {
    // Without a main camera the last known position and direction stay in force.
    if (const Camera* camera = Camera::Main(world_)) {
        listenerPosition = camera->transform().position();
        listenerRight = camera->transform().right();
    }
    SendListener();
}

// ---------------------------------------------------------------- sources

AudioSource::AudioSource(const AudioSource& other)
    : Component(other),
      clip(other.clip),
      volume(other.volume),
      loop(other.loop),
      playOnAwake(other.playOnAwake),
      mute(other.mute),
      music(other.music),
      pitch(other.pitch),
      spatial(other.spatial),
      minDistance(other.minDistance),
      maxDistance(other.maxDistance) {}

bool AudioSource::CanPlay(std::string_view what) const {
    if (isActiveAndEnabled()) return true;
    Log::Warning("AudioSource on \"" + name() + "\" cannot " + std::string(what) +
                 " while it is disabled or its object is inactive.");
    return false;
}

// Multiplies the source's volume, the voice's scale, the world's music or effects level and the
// distance falloff. Only the product is clamped: volume 0.5, scale 3 and level 0.5 give 0.75.
float AudioSource::VolumeFor(const Voice& v) const {
    if (mute) return 0;
    float gain = volume * v.scale;
    if (const Audio* audio = world().FindService<Audio>()) {
        gain *= Volume01(music ? audio->musicVolume : audio->effectsVolume);
        if (spatial) {
            // With minDistance 2, maxDistance 10 and d 6, the gain is multiplied by 2/6 and by
            // 4/8, about 0.17. Closer than near both factors are 1; from far onwards the second is
            // 0.
            const float d = glm::length(transform().position() - audio->listenerPosition);
            // For ordinary distances these floors keep near above zero and far beyond near, so
            // neither division below is by zero.
            const float near = std::max(minDistance, 0.01f);
            const float far = std::max(maxDistance, near + 0.01f);
            // Falls off like a real source, then fades out to nothing by `far`.
            gain *= near / std::max(d, near) * std::clamp((far - d) / (far - near), 0.0f, 1.0f);
        }
    }
    return Volume01(gain);
}

// Projects the direction to the source onto the listener's right: 0.8 straight to the right, 0
// ahead or behind, -0.8 to the left.
float AudioSource::PanNow() const {
    const Audio* audio = world().FindService<Audio>();
    if (!spatial || !audio) return 0;
    const Vec3 to = transform().position() - audio->listenerPosition;
    const float d = glm::length(to);
    if (d < 0.01f) return 0;
    // Never all in one ear: a source beside the head still reaches the other.
    return 0.8f * std::clamp(glm::dot(to / d, audio->listenerRight), -1.0f, 1.0f);
}

void AudioSource::SendPitchPan(Voice& v, float wantedPitch) {
    const float pan = PanNow();
    if (!v.id || (wantedPitch == v.sentPitch && pan == v.sentPan)) return;
    if (Audio* audio = world().FindService<Audio>()) audio->SetPitchPan(v.id, wantedPitch, pan);
    v.sentPitch = wantedPitch;
    v.sentPan = pan;
}

void AudioSource::StopVoice(Voice& v) {
    if (v.id)
        if (Audio* audio = world().FindService<Audio>()) audio->Stop(v.id);
    v = {};
}

void AudioSource::Play() {
    if (!CanPlay("play")) return;
    // Stopped before the clip is looked at, so a Play with an empty or unloadable clip still ends
    // the previous one.
    StopVoice(main_);
    if (clip.empty()) {
        Log::Error("AudioSource on \"" + name() + "\" has no clip to play; set its clip.");
        return;
    }
    Audio& audio = world().Service<Audio>();
    const AudioClip* c = audio.FindClip(clip);
    if (!c) return;  // FindClip said why
    // Worked out before the start, so the voice begins at its proper level, and kept in sent so
    // that Update does not send it again.
    main_.sent = VolumeFor(main_);
    main_.id = audio.Start(*c, main_.sent, loop, name());
    SendPitchPan(main_, pitch);
    // An endless loop gets an infinite end, so Update never drops it as finished.
    main_.endsAt =
        loop ? std::numeric_limits<double>::infinity() : world().time().time + double(c->length());
}

void AudioSource::PlayOneShot(const std::string& clipName, float volumeScale) {
    if (!CanPlay("play a one-shot")) return;
    if (clipName.empty()) {
        Log::Error("AudioSource on \"" + name() +
                   "\" was asked to play a one-shot without a clip.");
        return;
    }
    Audio& audio = world().Service<Audio>();
    const AudioClip* c = audio.FindClip(clipName);
    if (!c) return;
    Voice v;
    v.scale = volumeScale;
    v.sent = VolumeFor(v);
    v.id = audio.Start(*c, v.sent, false, name());
    SendPitchPan(v, 1);
    v.endsAt = world().time().time + double(c->length());
    // Each one-shot has its own voice, so it can overlap the main clip and other one-shots.
    oneShots_.push_back(v);
}

void AudioSource::Prepare() {
    oneShots_.reserve(8);
}

void AudioSource::Stop() {
    StopVoice(main_);
    // Clearing the list alone would forget the voices while the backend went on playing them.
    for (Voice& v : oneShots_) StopVoice(v);
    oneShots_.clear();
}

// Judged by world time, not by asking the backend, so the answer does not depend on which backend
// is installed.
bool AudioSource::isPlaying() const {
    const double now = world().time().time;
    auto live = [now](const Voice& v) { return v.id != 0 && now < v.endsAt; };
    return live(main_) || std::any_of(oneShots_.begin(), oneShots_.end(), live);
}

// Runs at each enable, not just the first; as OnDisable stops everything, the clip starts over.
void AudioSource::OnEnable() {
    if (playOnAwake && !clip.empty()) Play();
}

void AudioSource::OnDisable() {
    Stop();
}

void AudioSource::Update() {
    const double now = world().time().time;
    // Finished voices are forgotten first, so the updates below go only to voices still running.
    if (main_.id && now >= main_.endsAt) main_ = {};
    std::erase_if(oneShots_, [now](const Voice& v) { return now >= v.endsAt; });
    // Volume and mute are plain fields: pass on what changed since the last frame.
    Audio* audio = world().FindService<Audio>();
    if (!audio) return;
    auto follow = [&](Voice& v) {
        const float wanted = VolumeFor(v);
        if (v.id && wanted != v.sent) {
            audio->SetVolume(v.id, wanted);
            v.sent = wanted;
        }
    };
    follow(main_);
    for (Voice& v : oneShots_) follow(v);
    // A one-shot keeps its clip's pitch; the main clip follows the field.
    SendPitchPan(main_, pitch);
    for (Voice& v : oneShots_) SendPitchPan(v, 1);
}

SIREN_COMPONENT(AudioSource) {
    c.field("clip", &AudioSource::clip).sound();
    c.field("volume", &AudioSource::volume);
    c.field("loop", &AudioSource::loop);
    c.field("playOnAwake", &AudioSource::playOnAwake);
    c.field("mute", &AudioSource::mute);
    c.field("music", &AudioSource::music);
    c.field("pitch", &AudioSource::pitch);
    c.field("spatial", &AudioSource::spatial);
    c.field("minDistance", &AudioSource::minDistance);
    c.field("maxDistance", &AudioSource::maxDistance);
    c.op("Play", &AudioSource::Play);
    c.op("Stop", &AudioSource::Stop);
}

}  // namespace siren
