#include "platform/audio/wav.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <numbers>

#include "platform/core/json_doc.h"
#include "platform/core/text_file.h"

namespace siren {

namespace {

// SDL refuses a data chunk that the file cuts short instead of playing what is
// there, and ignores the RIFF size, which some editors write wrong.
void RefuseTruncatedFiles() {
    SDL_SetHintWithPriority(SDL_HINT_WAVE_TRUNCATION, "strict", SDL_HINT_OVERRIDE);
}

struct SdlWav {
    SDL_AudioSpec layout{};
    Uint8* data = nullptr;
    Uint32 size = 0;
    ~SdlWav() { SDL_FreeWAV(data); }
};

// One sample of SDL's output formats as -1..1; non-finite floats are silence.
template <SDL_AudioFormat F>
float SampleAt(const uint8_t* p) {
    if constexpr (F == AUDIO_U8) {
        return (float(*p) - 128.0f) / 128.0f;
    } else if constexpr (F == AUDIO_S16LSB) {
        return float(int16_t(uint16_t(p[0] | (p[1] << 8)))) / 32768.0f;
    } else {
        const uint32_t raw = uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) |
                             (uint32_t(p[3]) << 24);
        if constexpr (F == AUDIO_S32LSB) {
            return float(double(int32_t(raw)) / 2147483648.0);
        } else {
            float v;
            std::memcpy(&v, &raw, sizeof v);
            return std::isfinite(v) ? std::clamp(v, -1.0f, 1.0f) : 0.0f;
        }
    }
}

template <SDL_AudioFormat F>
void MixDown(const uint8_t* data, size_t frames, size_t channels, float* out) {
    constexpr size_t kBytes = SDL_AUDIO_BITSIZE(F) / 8;
    for (size_t i = 0; i < frames; ++i) {
        const uint8_t* frame = data + i * channels * kBytes;
        float sum = 0;
        for (size_t ch = 0; ch < channels; ++ch) sum += SampleAt<F>(frame + ch * kBytes);
        out[i] = sum / float(channels);
    }
}

std::string FourCc(const uint8_t* p) {
    std::string s;
    for (int i = 0; i < 4; ++i) s += (p[i] >= 0x20 && p[i] < 0x7f) ? char(p[i]) : '?';
    return s;
}

// SDL sizes a compressed file's samples from its header alone: a 50-byte
// ADPCM file can ask for 4 GB. Our sounds are plain samples, so only the
// encodings that decode to at most twice their size get through.
void CheckEncoding(SDL_RWops* in, Sint64 at, uint32_t size) {
    uint8_t fmt[26] = {};
    const size_t wanted = std::min<size_t>(size, sizeof fmt);
    if (size < 2 || SDL_RWseek(in, at, RW_SEEK_SET) != at || SDL_RWread(in, fmt, wanted, 1) != 1)
        return;  // SDL names a format chunk it cannot read
    uint16_t tag = uint16_t(fmt[0] | (fmt[1] << 8));
    // An extensible header keeps the real encoding in its sub-format.
    if (tag == 0xFFFE && wanted >= 26) tag = uint16_t(fmt[24] | (fmt[25] << 8));
    constexpr uint16_t kPcm = 1, kFloat = 3, kALaw = 6, kMuLaw = 7;
    if (tag == kPcm || tag == kFloat || tag == kALaw || tag == kMuLaw) return;
    throw WavError("the sound is stored in encoding " + std::to_string(tag) +
                   " (compressed); the game reads PCM, float, A-law and mu-law WAV files: "
                   "export it as 16-bit PCM");
}

// SDL allocates what a chunk claims before it reads it, so a 3 KB file that
// claims a 4 GB data chunk would cost 4 GB: every chunk must fit in the file.
// SDL also reads a file whose RIFF header is missing, from its "WAVE"; the
// chunks then start at byte 4. Anything else is left to SDL to name.
void CheckChunksFit(SDL_RWops* in) {
    const Sint64 total = SDL_RWsize(in);
    uint8_t header[12];
    if (total < 12 || SDL_RWread(in, header, 12, 1) != 1) return;
    Sint64 pos;
    if (std::memcmp(header, "RIFF", 4) == 0 && std::memcmp(header + 8, "WAVE", 4) == 0)
        pos = 12;
    else if (std::memcmp(header, "WAVE", 4) == 0)
        pos = 4;
    else
        return;
    while (pos + 8 <= total && SDL_RWseek(in, pos, RW_SEEK_SET) == pos &&
           SDL_RWread(in, header, 8, 1) == 1) {
        const uint32_t size = uint32_t(header[4]) | (uint32_t(header[5]) << 8) |
                              (uint32_t(header[6]) << 16) | (uint32_t(header[7]) << 24);
        const Sint64 remain = total - pos - 8;
        if (Sint64(size) > remain)
            throw WavError("the \"" + FourCc(header) + "\" chunk at byte " + std::to_string(pos) +
                           " claims " + std::to_string(size) + " bytes but only " +
                           std::to_string(remain) + " remain; the file is cut short");
        if (std::memcmp(header, "fmt ", 4) == 0) CheckEncoding(in, pos + 8, size);
        pos += 8 + Sint64(size) + (size & 1);  // chunks are padded to even sizes
    }
}

struct CloseRw {
    void operator()(SDL_RWops* in) const { SDL_RWclose(in); }
};

AudioClip Decode(std::unique_ptr<SDL_RWops, CloseRw> in, std::string name) {
    if (!in) throw WavError(std::string("cannot read the sound (") + SDL_GetError() + ")");
    CheckChunksFit(in.get());
    if (SDL_RWseek(in.get(), 0, RW_SEEK_SET) != 0)
        throw WavError(std::string("cannot read the sound (") + SDL_GetError() + ")");
    RefuseTruncatedFiles();
    SdlWav wav;
    // SDL closes the source whatever it finds.
    if (!SDL_LoadWAV_RW(in.release(), 1, &wav.layout, &wav.data, &wav.size))
        throw WavError(std::string("not a WAV file that can be read (") + SDL_GetError() + ")");
    const int channels = wav.layout.channels;
    if (channels < 1 || channels > 16)
        throw WavError("the file has " + std::to_string(channels) + " channels; expected 1 to 16");
    if (wav.layout.freq < 1000 || wav.layout.freq > 384000)
        throw WavError("the sample rate " + std::to_string(wav.layout.freq) +
                       " Hz is out of range (1000 to 384000)");

    AudioClip clip;
    clip.name = std::move(name);
    clip.sampleRate = wav.layout.freq;
    const size_t frameBytes = size_t(channels) * SDL_AUDIO_BITSIZE(wav.layout.format) / 8;
    const size_t frames = frameBytes ? wav.size / frameBytes : 0;
    clip.samples.resize(frames);
    switch (wav.layout.format) {
        case AUDIO_U8:
            MixDown<AUDIO_U8>(wav.data, frames, size_t(channels), clip.samples.data());
            break;
        case AUDIO_S16LSB:
            MixDown<AUDIO_S16LSB>(wav.data, frames, size_t(channels), clip.samples.data());
            break;
        case AUDIO_S32LSB:
            MixDown<AUDIO_S32LSB>(wav.data, frames, size_t(channels), clip.samples.data());
            break;
        case AUDIO_F32LSB:
            MixDown<AUDIO_F32LSB>(wav.data, frames, size_t(channels), clip.samples.data());
            break;
        default:
            throw WavError("SDL gave the samples in format " + std::to_string(wav.layout.format) +
                           ", which the game cannot mix");
    }
    return clip;
}

std::string SizeProblem(std::uintmax_t size) {
    if (size == 0) return "the file is empty (0 bytes)";
    if (size > kMaxWavBytes)
        return "the file is " + std::to_string(size) + " bytes, more than the limit of " +
               std::to_string(kMaxWavBytes);
    return {};
}

}  // namespace

AudioClip DecodeWav(std::span<const uint8_t> bytes, std::string name) {
    if (std::string why = SizeProblem(bytes.size()); !why.empty()) throw WavError(why);
    return Decode(
        std::unique_ptr<SDL_RWops, CloseRw>(SDL_RWFromConstMem(bytes.data(), int(bytes.size()))),
        std::move(name));
}

// SDL reads the file itself: a copy of its bytes beside SDL's samples would
// cost a page-faulting buffer per sound.
AudioClip LoadWav(const std::filesystem::path& path, std::string name) {
    if (std::string why = NotARegularFile(path, kMaxFileBytes); !why.empty())
        throw WavError(path.string() + ": " + why);
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(path, ec);
    if (ec) throw WavError(path.string() + ": cannot read the file (" + ec.message() + ")");
    if (std::string why = SizeProblem(size); !why.empty())
        throw WavError(path.string() + ": " + why);
    std::unique_ptr<SDL_RWops, CloseRw> in(SDL_RWFromFile(path.c_str(), "rb"));
    if (!in) throw WavError(path.string() + ": cannot read the file (" + SDL_GetError() + ")");
    try {
        return Decode(std::move(in), std::move(name));
    } catch (const WavError& e) {
        throw WavError(path.string() + ": " + e.what());
    }
}

AudioClip GenerateTone(std::string name, float frequency, float seconds, float amplitude,
                       int sampleRate) {
    AudioClip clip;
    clip.name = std::move(name);
    clip.sampleRate = std::max(sampleRate, 1);
    const size_t count = size_t(std::max(0.0f, seconds) * float(clip.sampleRate));
    const size_t fade = std::min(count / 2, size_t(clip.sampleRate / 200));  // 5 ms, no clicks
    clip.samples.resize(count);
    for (size_t i = 0; i < count; ++i) {
        const float t = float(i) / float(clip.sampleRate);
        float gain = amplitude;
        if (fade > 0)
            gain *= std::min({1.0f, float(i) / float(fade), float(count - 1 - i) / float(fade)});
        clip.samples[i] = gain * std::sin(2.0f * std::numbers::pi_v<float> * frequency * t);
    }
    return clip;
}

}  // namespace siren
