// The audio model: clips, sources and the global listener. Playback goes to
// a backend; the headless one records what played, for tests.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/audio/wav.h"
#include "platform/core/world.h"

namespace siren {

struct PlayedSound {
    std::string clip;
    std::string source;  // object name
    float volume = 1;
    bool loop = false;
    double time = 0;  // game time it started
};

// Where sound goes. Voices are numbered by the caller; volumes are 0..1.
class AudioBackend {
public:
    virtual ~AudioBackend() = default;
    virtual void Play(const AudioClip& clip, float volume, bool loop, uint64_t voice) = 0;
    virtual void SetVolume(uint64_t voice, float volume) = 0;
    virtual void Stop(uint64_t voice) = 0;
    virtual void SetListener(float volume, bool paused) = 0;
    // Pitch scales the playback rate (1 as recorded); pan runs from -1 (left)
    // to 1 (right). A backend that cannot do either ignores it.
    virtual void SetPitchPan(uint64_t /*voice*/, float /*pitch*/, float /*pan*/) {}
};

// The headless backend: plays nothing, keeps the latest 1024 plays for tests.
class NullAudioBackend final : public AudioBackend {
public:
    NullAudioBackend();
    struct Voice {
        uint64_t voice = 0;
        std::string clip;
        float volume = 1;
        bool loop = false;
        bool stopped = false;
        float pitch = 1, pan = 0;
    };
    std::vector<Voice> voices;  // every Play, in order; volume follows SetVolume
    float listenerVolume = 1;
    bool listenerPaused = false;
    int listenerUpdates = 0;

    void Play(const AudioClip& clip, float volume, bool loop, uint64_t voice) override;
    void SetVolume(uint64_t voice, float volume) override;
    void Stop(uint64_t voice) override;
    void SetListener(float volume, bool paused) override;
    void SetPitchPan(uint64_t voice, float pitch, float pan) override;
    [[nodiscard]] const Voice* Find(uint64_t voice) const;

private:
    Voice* FindMutable(uint64_t voice);
};

// Per-world audio: the clip table, the listener and the backend.
class Audio : public WorldService {
public:
    static constexpr int kOrder = ServiceOrder::kAudio;
    explicit Audio(World& world);

    std::filesystem::path contentRoot;  // clips load from <contentRoot>/audio/

    // Clips by name: loaded from content/audio/<name>.wav on first use, or
    // added by code (generated sounds). A clip that cannot load logs one
    // error and reads as nullptr from then on. Pointers stay valid for the
    // world's life; AddClip with a known name replaces the clip in place.
    void AddClip(AudioClip clip);
    [[nodiscard]] const AudioClip* FindClip(const std::string& name);
    // Loads every clip of <contentRoot>/audio now, as the game does at its
    // start, so that no sound is read from disk mid-mission. A file that
    // does not load is left for FindClip to report at its first use.
    void LoadAll();

    // The global listener: reaches the backend at the next frame's update.
    float listenerVolume = 1;  // 0..1
    bool listenerPaused = false;
    // The player's mix, on top of the listener: music sources and the rest.
    float musicVolume = 1, effectsVolume = 1;  // 0..1
    // Where the ears are, for spatial sources: the main camera, taken at
    // each update (the world's origin facing +z when there is none).
    Vec3 listenerPosition{0};
    Vec3 listenerRight{1, 0, 0};

    // The app holds every sound while a full-screen ad covers the game, as a
    // phone does; the hold reaches the backend at once, since no frame of the
    // world runs meanwhile.
    void SetHeld(bool held);
    [[nodiscard]] bool held() const { return held_; }

    // Starts with a NullAudioBackend; the desktop sets the real one.
    void SetBackend(std::unique_ptr<AudioBackend> backend);
    [[nodiscard]] AudioBackend& backend() { return *backend_; }
    // What started playing, in order: the latest 1024 (headless record).
    [[nodiscard]] const std::vector<PlayedSound>& played() const { return played_; }
    void ClearPlayed() { played_.clear(); }

    uint64_t Start(const AudioClip& clip, float volume, bool loop, const std::string& source);
    void SetVolume(uint64_t voice, float volume);
    void SetPitchPan(uint64_t voice, float pitch, float pan);
    void Stop(uint64_t voice);
    void Update() override;

private:
    void SendListener();

    World& world_;
    std::unordered_map<std::string, AudioClip> clips_;
    std::unordered_set<std::string> failed_;
    std::vector<PlayedSound> played_;
    std::unique_ptr<AudioBackend> backend_;
    uint64_t nextVoice_ = 1;
    float lastVolume_ = -1;
    bool lastPaused_ = false;
    bool held_ = false;
};

// Plays clips by name. Playing state runs on game time: a clip that is not
// looping stops counting as playing its length after it started.
class AudioSource : public Component {
public:
    AudioSource() = default;
    // A copy (Instantiate) has the settings, not the original's voices.
    AudioSource(const AudioSource& other);

    std::string clip;
    float volume = 1;  // follows into the sounds already playing
    bool loop = false;
    bool playOnAwake = false;  // plays each time the source becomes enabled
    bool mute = false;
    bool music = false;  // under the music volume instead of the effects volume
    float pitch = 1;     // playback rate of the clip Play started; follows like volume
    // A spatial source is panned and fades with its distance to the listener:
    // full up to minDistance, silent from maxDistance on.
    bool spatial = false;
    float minDistance = 5, maxDistance = 80;

    // Plays `clip` from the start, replacing what Play started before.
    void Play();
    // Stops every sound of this source, one-shots too.
    void Stop();
    // Plays another clip once beside the current one, at volume × volumeScale.
    void PlayOneShot(const std::string& clipName, float volumeScale = 1);
    [[nodiscard]] bool isPlaying() const;

    void Prepare() override;
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

private:
    struct Voice {
        uint64_t id = 0;
        double endsAt = 0;  // game time; infinity when looping
        float scale = 1;
        float sent = -1;  // the volume the backend has
        float sentPitch = 1, sentPan = 0;
    };
    [[nodiscard]] bool CanPlay(std::string_view what) const;
    [[nodiscard]] float VolumeFor(const Voice& v) const;
    [[nodiscard]] float PanNow() const;
    void SendPitchPan(Voice& v, float pitch);
    void StopVoice(Voice& v);

    Voice main_;
    std::vector<Voice> oneShots_;
};

}  // namespace siren
