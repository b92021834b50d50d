/*
 * Mixes playing sound clips into one float stream and feeds it to an SDL audio device. Play turns
 * a clip into a voice holding shared samples and a read position; the other setters find voices by
 * id and change or remove them. SDL calls Callback for each buffer, which has Mix add up the
 * voices and drop the finished ones. One mutex guards the voice list and listener state, since SDL
 * runs the callback on its own thread.
 */
#include "platform/desktop/audio_mixer.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cmath>

#include "platform/core/log.h"

namespace siren {

// Takes no lock itself; Play calls it with the mutex held. Voices share ownership of the copy, so
// dropping a cache entry doesn't cut off a voice still playing it.
std::shared_ptr<const std::vector<float>> AudioMixer::SamplesOf(const AudioClip& clip) {
    for (const Cached& c : cache_)
        if (c.data == clip.samples.data() && c.size == clip.samples.size()) return c.samples;
    auto copy = std::make_shared<const std::vector<float>>(clip.samples);
    // At 64 entries the one added first goes, however recently it was used.
    if (cache_.size() >= 64) cache_.erase(cache_.begin());
    cache_.push_back({clip.samples.data(), clip.samples.size(), copy});
    return copy;
}

void AudioMixer::Play(const AudioClip& clip, float volume, bool loop, uint64_t voice) {
    if (clip.samples.empty() || clip.sampleRate <= 0) return;
    std::lock_guard lock(mutex_);
    Voice v;
    v.id = voice;
    v.samples = SamplesOf(clip);
    // Source samples to advance per output frame: a 22050 Hz clip on a 44100 Hz device gives 0.5,
    // so each sample spans two frames.
    v.step = double(clip.sampleRate) / double(rate_);
    v.volume = std::clamp(volume, 0.0f, 1.0f);
    v.loop = loop;
    voices_.push_back(std::move(v));
}

void AudioMixer::SetVolume(uint64_t voice, float volume) {
    std::lock_guard lock(mutex_);
    for (Voice& v : voices_)
        if (v.id == voice) v.volume = std::clamp(volume, 0.0f, 1.0f);
}

void AudioMixer::SetPitchPan(uint64_t voice, float pitch, float pan) {
    std::lock_guard lock(mutex_);
    for (Voice& v : voices_)
        if (v.id == voice) {
            // The lower bound keeps the step above zero, so a one-shot voice still reaches its end
            // and gets removed.
            v.pitch = std::clamp(pitch, 0.05f, 8.0f);
            v.pan = std::clamp(pan, -1.0f, 1.0f);
        }
}

void AudioMixer::Stop(uint64_t voice) {
    std::lock_guard lock(mutex_);
    std::erase_if(voices_, [&](const Voice& v) { return v.id == voice; });
}

void AudioMixer::SetListener(float volume, bool paused) {
    std::lock_guard lock(mutex_);
    listenerVolume_ = std::clamp(volume, 0.0f, 1.0f);
    paused_ = paused;
}

size_t AudioMixer::voiceCount() const {
    std::lock_guard lock(mutex_);
    return voices_.size();
}

void AudioMixer::Mix(float* out, int frames, int channels) {
    std::fill(out, out + size_t(frames) * size_t(channels), 0.0f);
    std::lock_guard lock(mutex_);
    // Returns after the silence fill but before positions move, so voices resume where they
    // stopped.
    if (paused_) return;
    for (Voice& v : voices_) {
        const std::vector<float>& s = *v.samples;
        const double n = double(s.size());
        const float gain = v.volume * listenerVolume_;
        // A balance: the middle leaves both sides whole, a side fades the other.
        const float left = gain * std::min(1.0f, 1 - v.pan);
        const float right = gain * std::min(1.0f, 1 + v.pan);
        const double step = v.step * double(v.pitch);
        for (int f = 0; f < frames; ++f) {
            if (v.position >= n) {
                if (!v.loop) break;
                // One step can pass a short loop's end by more than its length, so take the
                // remainder: position 250.5 in 100 samples becomes 50.5.
                v.position = std::fmod(v.position, n);
            }
            // Linear interpolation between neighbours; a loop reads its start after its end.
            const size_t i = size_t(v.position);
            const double frac = v.position - double(i);
            const size_t j = i + 1 < s.size() ? i + 1 : (v.loop ? 0 : i);
            const float sample = float(s[i] + (s[j] - s[i]) * frac);
            float* frame = out + size_t(f) * size_t(channels);
            if (channels == 1) {
                frame[0] += sample * gain;
            } else {
                frame[0] += sample * left;
                frame[1] += sample * right;
                for (int c = 2; c < channels; ++c) frame[c] += sample * gain;
            }
            v.position += step;
        }
    }
    std::erase_if(
        voices_, [](const Voice& v) { return !v.loop && v.position >= double(v.samples->size()); });
    // Many loud voices at once: limit softly instead of wrapping around.
    for (size_t k = 0; k < size_t(frames) * size_t(channels); ++k)
        if (std::fabs(out[k]) > 1) out[k] = std::tanh(out[k]);
}

std::unique_ptr<SdlAudioBackend> SdlAudioBackend::Open() {
    if (!SDL_WasInit(SDL_INIT_AUDIO) && SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        Log::Warning(std::string("Audio: no sound (") + SDL_GetError() + ")");
        return nullptr;
    }
    std::unique_ptr<SdlAudioBackend> b(new SdlAudioBackend());
    SDL_AudioSpec want{};
    want.freq = 44100;
    want.format = AUDIO_F32SYS;
    want.channels = 2;
    want.samples = 1024;
    want.callback = &SdlAudioBackend::Callback;
    want.userdata = b.get();
    SDL_AudioSpec have{};
    b->device_ =
        SDL_OpenAudioDevice(nullptr, 0, &want, &have,
                            SDL_AUDIO_ALLOW_FREQUENCY_CHANGE | SDL_AUDIO_ALLOW_CHANNELS_CHANGE);
    if (b->device_ == 0) {
        Log::Warning(std::string("Audio: no sound device (") + SDL_GetError() + ")");
        return nullptr;
    }
    b->channels_ = have.channels;
    b->mixer_ = std::make_unique<AudioMixer>(have.freq);
    // SDL opens devices paused, so the callback can't run until here, when the mixer and channel
    // count it needs are set.
    SDL_PauseAudioDevice(b->device_, 0);
    return b;
}

SdlAudioBackend::~SdlAudioBackend() {
    // Closing stops the callback before the mixer is destroyed.
    if (device_) SDL_CloseAudioDevice(device_);
}

void SdlAudioBackend::Callback(void* self, Uint8* stream, int bytes) {
    auto* b = static_cast<SdlAudioBackend*>(self);
    // A frame is one float per channel: 8192 bytes in stereo make 1024 frames.
    const int frames = bytes / int(sizeof(float)) / b->channels_;
    b->mixer_->Mix(reinterpret_cast<float*>(stream), frames, b->channels_);
}

void SdlAudioBackend::Hold(bool held) {
    SDL_PauseAudioDevice(device_, held ? 1 : 0);
}

}  // namespace siren
