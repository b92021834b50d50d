// The audio model: clips, sources and the global listener. Playback goes to
// a backend; the headless one records what played, for tests.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/core/world.h"

namespace siren {

struct AudioClip {
    std::string name;
    int sampleRate = 44100;
    std::vector<float> samples;  // mono
    [[nodiscard]] float length() const { return samples.empty() ? 0 : float(samples.size()) / float(sampleRate); }
};

struct PlayedSound {
    std::string clip;
    std::string source;  // object name
    float volume = 1;
    bool loop = false;
    double time = 0;     // game time it started
};

class AudioBackend {
public:
    virtual ~AudioBackend() = default;
    virtual void Play(const AudioClip& clip, float volume, bool loop, uint64_t voice) = 0;
    virtual void Stop(uint64_t voice) = 0;
    virtual void SetListener(float volume, bool paused) = 0;
};

// Per-world audio: the clip table, the listener and the backend.
class Audio : public WorldService {
public:
    explicit Audio(World& world);

    // Clips by name: loaded from content/audio/<name>.wav on first use, or
    // added by code (generated sounds).
    void AddClip(AudioClip clip);
    [[nodiscard]] const AudioClip* FindClip(const std::string& name);

    // The global listener.
    float listenerVolume = 1;
    bool listenerPaused = false;

    void SetBackend(std::unique_ptr<AudioBackend> backend);
    // Everything that started playing, in order (headless record).
    [[nodiscard]] const std::vector<PlayedSound>& played() const { return played_; }
    void ClearPlayed() { played_.clear(); }

    uint64_t Start(const AudioClip& clip, float volume, bool loop, const std::string& source);
    void Stop(uint64_t voice);
    void Update() override;

private:
    World& world_;
    std::vector<AudioClip> clips_;
    std::vector<PlayedSound> played_;
    std::unique_ptr<AudioBackend> backend_;
    uint64_t nextVoice_ = 1;
    float lastVolume_ = -1;
    bool lastPaused_ = false;
};

class AudioSource : public Component {
public:
    std::string clip;
    float volume = 1;
    bool loop = false;
    bool playOnAwake = false;
    bool mute = false;

    void Play();
    void Stop();
    void PlayOneShot(const std::string& clipName, float volumeScale = 1);
    [[nodiscard]] bool isPlaying() const;
    void Awake() override;
    void OnDisable() override;

private:
    uint64_t voice_ = 0;
    double endsAt_ = 0;  // game time the current non-looping play ends
};

}  // namespace siren
