// PNG bytes of a picture, for tests that serve one over HTTP or decode one.
#pragma once

#include <stb_image_write.h>

#include <string>

#include "platform/render/picture.h"

namespace siren::testing {

inline std::string EncodePng(const Picture& image) {
    std::string png;
    stbi_write_png_to_func(
        [](void* out, void* data, int size) {
            static_cast<std::string*>(out)->append(static_cast<const char*>(data), size_t(size));
        },
        &png, image.width, image.height, 4, image.rgba.data(), image.width * 4);
    return png;
}

}  // namespace siren::testing
