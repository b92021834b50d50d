// A sound file as the audio service loads it from content/audio/.
#include "platform/audio/wav.h"

#include <cstddef>
#include <cstdint>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    try {
        (void)siren::DecodeWav(std::span<const uint8_t>(data, size), "fuzz");
    } catch (const siren::WavError&) {
    }
    return 0;
}
