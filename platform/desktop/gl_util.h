// Small OpenGL helpers shared by the scene and UI renderers: shader
// programs and the picture-to-texture cache. GL functions come from epoxy.
#pragma once

#include <epoxy/gl.h>

#include <memory>
#include <string>
#include <unordered_map>

#include "platform/render/picture.h"

namespace siren::gl {

// Compiles and links; throws std::runtime_error with the driver's log.
GLuint MakeProgram(const char* vertexSource, const char* fragmentSource, const char* name);

// GL textures of decoded pictures, made on first use. A picture that was
// released (a replaced download) frees its texture at the next Purge.
class TextureCache {
public:
    TextureCache() = default;
    TextureCache(const TextureCache&) = delete;
    TextureCache& operator=(const TextureCache&) = delete;
    ~TextureCache();
    [[nodiscard]] GLuint Get(const std::shared_ptr<const Picture>& picture, bool repeat);
    void Purge();

private:
    struct Entry {
        std::weak_ptr<const Picture> picture;
        GLuint texture = 0;
    };
    std::unordered_map<const Picture*, Entry> entries_;
};

// A texture from pixels, RGBA top row first (as Picture holds them).
GLuint MakeTexture(int width, int height, const unsigned char* rgba, bool repeat, bool mipmaps);

}  // namespace siren::gl
