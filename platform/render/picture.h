// Decoded pixels, the one picture type: image assets, raw images and
// downloaded pictures all hold it.
#pragma once

#include <cstdint>
#include <vector>

namespace siren {

// RGBA, 4 bytes per pixel, top row first.
struct Picture {
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;
};

}  // namespace siren
