// The game's sound files: WAV read by SDL's loader, which needs no SDL_Init and
// so serves headless runs too. It takes PCM of 8 to 32 bits, 32-bit float,
// ADPCM, A-law and mu-law, plain or extensible; the samples are mixed down to
// mono here. Anything else is refused with the reason.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace siren {

struct AudioClip {
    std::string name;
    int sampleRate = 44100;
    std::vector<float> samples;  // mono, -1..1
    [[nodiscard]] float length() const {
        return samples.empty() ? 0 : float(samples.size()) / float(sampleRate);
    }
};

struct WavError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

inline constexpr std::uintmax_t kMaxWavBytes = std::uintmax_t{128} << 20;

// Throws WavError saying what is wrong and where (LoadWav adds the path).
[[nodiscard]] AudioClip DecodeWav(std::span<const uint8_t> bytes, std::string name);
[[nodiscard]] AudioClip LoadWav(const std::filesystem::path& path, std::string name);

// A sine tone with short fades at both ends, for generated sounds.
[[nodiscard]] AudioClip GenerateTone(std::string name, float frequency, float seconds,
                                     float amplitude = 0.5f, int sampleRate = 44100);

}  // namespace siren
