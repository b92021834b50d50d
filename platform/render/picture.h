// Decoded pixels, the one picture type: image assets, raw images and
// downloaded pictures all hold it, and all decode through DecodePicture
// (stb_image, from Debian's libstb). Safe to call from any thread.
#pragma once

#include <cstdint>
#include <span>
#include <stdexcept>
#include <vector>

namespace siren {

// RGBA, 4 bytes per pixel, top row first.
struct Picture {
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;
};

struct PictureError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

inline constexpr int kMaxPictureSide = 8192;

// PNG, JPEG and the other formats stb_image reads. The limits are checked on
// the declared size, before any pixel is decoded. Throws PictureError saying
// what is wrong; callers add where the bytes came from.
[[nodiscard]] Picture DecodePicture(std::span<const uint8_t> bytes, int maxWidth = kMaxPictureSide,
                                    int maxHeight = kMaxPictureSide);

}  // namespace siren
