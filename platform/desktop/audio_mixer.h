// Mixes the game's voices into an output buffer: the backend side of the
// Audio service for the desktop. The mixer is plain code (tests drive Mix
// directly); SdlAudioBackend feeds it to an SDL audio device.
#pragma once

#include <SDL2/SDL_audio.h>

#include <memory>
#include <mutex>
#include <vector>

#include "platform/audio/audio.h"

namespace siren {

class AudioMixer final : public AudioBackend {
public:
    explicit AudioMixer(int outputRate) : rate_(outputRate) {}

    void Play(const AudioClip& clip, float volume, bool loop, uint64_t voice) override;
    void SetVolume(uint64_t voice, float volume) override;
    void Stop(uint64_t voice) override;
    void SetListener(float volume, bool paused) override;
    void SetPitchPan(uint64_t voice, float pitch, float pan) override;

    // Adds nothing and advances nothing while the listener is paused.
    // `out` holds frames × channels interleaved floats, overwritten.
    void Mix(float* out, int frames, int channels);
    [[nodiscard]] size_t voiceCount() const;

private:
    struct Voice {
        uint64_t id = 0;
        std::shared_ptr<const std::vector<float>> samples;
        double position = 0;  // in clip samples
        double step = 1;      // clip samples per output frame, at pitch 1
        float pitch = 1;
        float pan = 0;  // -1 left .. 1 right
        float volume = 1;
        bool loop = false;
    };
    std::shared_ptr<const std::vector<float>> SamplesOf(const AudioClip& clip);

    mutable std::mutex mutex_;  // the device callback runs on its own thread
    int rate_;
    std::vector<Voice> voices_;
    float listenerVolume_ = 1;
    bool paused_ = false;
    // The game may replace a clip in place while it plays: voices mix their own copy.
    struct Cached {
        const float* data = nullptr;
        size_t size = 0;
        std::shared_ptr<const std::vector<float>> samples;
    };
    std::vector<Cached> cache_;
};

// An SDL audio device playing an AudioMixer. Open fails (nullptr, logged)
// when there is no device; the game then stays on the silent backend.
class SdlAudioBackend final : public AudioBackend {
public:
    static std::unique_ptr<SdlAudioBackend> Open();
    ~SdlAudioBackend() override;

    void Play(const AudioClip& clip, float volume, bool loop, uint64_t voice) override {
        mixer_->Play(clip, volume, loop, voice);
    }
    void SetVolume(uint64_t voice, float volume) override { mixer_->SetVolume(voice, volume); }
    void Stop(uint64_t voice) override { mixer_->Stop(voice); }
    void SetListener(float volume, bool paused) override { mixer_->SetListener(volume, paused); }
    void SetPitchPan(uint64_t voice, float pitch, float pan) override {
        mixer_->SetPitchPan(voice, pitch, pan);
    }
    [[nodiscard]] size_t voiceCount() const { return mixer_->voiceCount(); }
    // Silence from the device while held (a hidden window), whatever plays.
    void Hold(bool held);

private:
    SdlAudioBackend() = default;
    static void Callback(void* self, Uint8* stream, int bytes);
    SDL_AudioDeviceID device_ = 0;
    int channels_ = 2;
    std::unique_ptr<AudioMixer> mixer_;
};

}  // namespace siren
