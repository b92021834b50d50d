/*
 * Turns encoded image bytes into a Picture in two steps: the header gives the size, and pixels are
 * decoded only when that size is within the limits. Each check that fails throws PictureError, so
 * a returned Picture has positive sides.
 */
#include "platform/render/picture.h"

#include <stb_image.h>

#include <climits>
#include <memory>
#include <string>

namespace siren {

Picture DecodePicture(std::span<const uint8_t> bytes, int maxWidth, int maxHeight) {
    if (bytes.empty()) throw PictureError("the picture is empty (0 bytes)");
    if (bytes.size() > size_t(INT_MAX)) throw PictureError("the picture is too large to decode");
    const int size = int(bytes.size());
    int width = 0, height = 0, channels = 0;
    if (!stbi_info_from_memory(bytes.data(), size, &width, &height, &channels))
        throw PictureError(std::string("not a picture that can be decoded (") +
                           stbi_failure_reason() + ")");
    if (width <= 0 || height <= 0 || width > maxWidth || height > maxHeight)
        throw PictureError("the picture is " + std::to_string(width) + "x" +
                           std::to_string(height) + ", larger than the limit of " +
                           std::to_string(maxWidth) + "x" + std::to_string(maxHeight));
    // The 4 asks for RGBA whatever the file stores, while channels receives the file's own count.
    // The deleter frees the buffer even if the copy below throws.
    std::unique_ptr<stbi_uc, void (*)(void*)> pixels(
        stbi_load_from_memory(bytes.data(), size, &width, &height, &channels, 4), &stbi_image_free);
    if (!pixels)
        throw PictureError(std::string("the picture could not be decoded (") +
                           stbi_failure_reason() + ")");
    Picture picture;
    picture.width = width;
    picture.height = height;
    // A 2x3 picture copies 2 * 3 * 4 = 24 bytes.
    picture.rgba.assign(pixels.get(), pixels.get() + size_t(width) * size_t(height) * 4);
    return picture;
}

}  // namespace siren
