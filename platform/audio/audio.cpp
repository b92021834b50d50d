#include "platform/audio/audio.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/core/log.h"
#include "platform/render/images.h"

namespace siren {

namespace {

float Volume01(float v) {
    return std::isnan(v) ? 0.0f : std::clamp(v, 0.0f, 1.0f);
}

}  // namespace

// ---------------------------------------------------------------- null backend

void NullAudioBackend::Play(const AudioClip& clip, float volume, bool loop, uint64_t voice) {
    voices.push_back({voice, clip.name, volume, loop, false});
}

void NullAudioBackend::SetVolume(uint64_t voice, float volume) {
    if (Voice* v = FindMutable(voice)) v->volume = volume;
}

void NullAudioBackend::Stop(uint64_t voice) {
    if (Voice* v = FindMutable(voice)) v->stopped = true;
}

void NullAudioBackend::SetListener(float volume, bool paused) {
    listenerVolume = volume;
    listenerPaused = paused;
    ++listenerUpdates;
}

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
      backend_(std::make_unique<NullAudioBackend>()) {}

void Audio::AddClip(AudioClip clip) {
    failed_.erase(clip.name);
    auto it = clips_.find(clip.name);
    if (it != clips_.end())
        it->second = std::move(clip);
    else
        clips_.emplace(clip.name, std::move(clip));
}

const AudioClip* Audio::FindClip(const std::string& name) {
    if (auto it = clips_.find(name); it != clips_.end()) return &it->second;
    if (failed_.contains(name)) return nullptr;
    std::string why;
    const auto path = AssetPath(contentRoot, "audio", name, ".wav", &why);
    try {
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

void Audio::SetBackend(std::unique_ptr<AudioBackend> backend) {
    backend_ = backend ? std::move(backend) : std::make_unique<NullAudioBackend>();
    lastVolume_ = -1;  // the new backend hears the listener at once
    SendListener();
}

uint64_t Audio::Start(const AudioClip& clip, float volume, bool loop, const std::string& source) {
    const uint64_t voice = nextVoice_++;
    volume = Volume01(volume);
    played_.push_back({clip.name, source, volume, loop, world_.time().time});
    backend_->Play(clip, volume, loop, voice);
    return voice;
}

void Audio::SetVolume(uint64_t voice, float volume) {
    if (voice) backend_->SetVolume(voice, Volume01(volume));
}

void Audio::Stop(uint64_t voice) {
    if (voice) backend_->Stop(voice);
}

void Audio::SendListener() {
    const float volume = Volume01(listenerVolume);
    if (volume == lastVolume_ && listenerPaused == lastPaused_) return;
    lastVolume_ = volume;
    lastPaused_ = listenerPaused;
    backend_->SetListener(volume, listenerPaused);
}

void Audio::Update() {
    SendListener();
}

// ---------------------------------------------------------------- sources

AudioSource::AudioSource(const AudioSource& other)
    : Component(other),
      clip(other.clip),
      volume(other.volume),
      loop(other.loop),
      playOnAwake(other.playOnAwake),
      mute(other.mute) {}

bool AudioSource::CanPlay(std::string_view what) const {
    if (isActiveAndEnabled()) return true;
    Log::Warning("AudioSource on \"" + name() + "\" cannot " + std::string(what) +
                 " while it is disabled or its object is inactive.");
    return false;
}

float AudioSource::VolumeFor(const Voice& v) const {
    return mute ? 0.0f : Volume01(volume * v.scale);
}

void AudioSource::StopVoice(Voice& v) {
    if (v.id)
        if (Audio* audio = world().FindService<Audio>()) audio->Stop(v.id);
    v = {};
}

void AudioSource::Play() {
    if (!CanPlay("play")) return;
    StopVoice(main_);
    if (clip.empty()) {
        Log::Error("AudioSource on \"" + name() + "\" has no clip to play; set its clip.");
        return;
    }
    Audio& audio = world().Service<Audio>();
    const AudioClip* c = audio.FindClip(clip);
    if (!c) return;  // FindClip said why
    main_.sent = VolumeFor(main_);
    main_.id = audio.Start(*c, main_.sent, loop, name());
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
    v.endsAt = world().time().time + double(c->length());
    oneShots_.push_back(v);
}

void AudioSource::Stop() {
    StopVoice(main_);
    for (Voice& v : oneShots_) StopVoice(v);
    oneShots_.clear();
}

bool AudioSource::isPlaying() const {
    const double now = world().time().time;
    auto live = [now](const Voice& v) { return v.id != 0 && now < v.endsAt; };
    return live(main_) || std::any_of(oneShots_.begin(), oneShots_.end(), live);
}

void AudioSource::OnEnable() {
    if (playOnAwake && !clip.empty()) Play();
}

void AudioSource::OnDisable() {
    Stop();
}

void AudioSource::Update() {
    const double now = world().time().time;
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
}

SIREN_COMPONENT(AudioSource) {
    c.field("clip", &AudioSource::clip);
    c.field("volume", &AudioSource::volume);
    c.field("loop", &AudioSource::loop);
    c.field("playOnAwake", &AudioSource::playOnAwake);
    c.field("mute", &AudioSource::mute);
    c.op("Play", &AudioSource::Play);
    c.op("Stop", &AudioSource::Stop);
}

}  // namespace siren
