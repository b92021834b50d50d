/*
 * Builds shader programs and turns RGBA pictures into GL textures, keeping one texture per live
 * picture. MakeProgram compiles both stages through Compile and throws with the driver's log on
 * failure. TextureCache::Get makes textures through MakeTexture and recognises pictures by
 * address, with a weak pointer to tell a reused address from the same picture. All of it needs a
 * current GL context, the cache's destructor included.
 */
#include "platform/desktop/gl_util.h"

#include <stdexcept>
#include <vector>

namespace siren::gl {
namespace {

GLuint Compile(GLenum kind, const char* source, const char* name) {
    GLuint s = glCreateShader(kind);
    glShaderSource(s, 1, &source, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    // The log must be read before the shader is deleted, since it goes with the shader object.
    if (!ok) {
        char log[2048] = {};
        glGetShaderInfoLog(s, sizeof log, nullptr, log);
        glDeleteShader(s);
        throw std::runtime_error(std::string(name) +
                                 (kind == GL_VERTEX_SHADER ? " vertex" : " fragment") +
                                 " shader does not compile: " + log);
    }
    return s;
}

}  // namespace

GLuint MakeProgram(const char* vertexSource, const char* fragmentSource, const char* name) {
    const GLuint vs = Compile(GL_VERTEX_SHADER, vertexSource, name);
    const GLuint fs = Compile(GL_FRAGMENT_SHADER, fragmentSource, name);
    GLuint p = glCreateProgram();
    glAttachShader(p, vs);
    glAttachShader(p, fs);
    glLinkProgram(p);
    // Attached shaders are only marked for deletion here and go when the program does, so the
    // caller has just one object to free.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[2048] = {};
        glGetProgramInfoLog(p, sizeof log, nullptr, log);
        glDeleteProgram(p);
        throw std::runtime_error(std::string(name) + " shader does not link: " + log);
    }
    return p;
}

// Leaves the new texture bound on the active unit, so callers must bind their own before drawing.
GLuint MakeTexture(int width, int height, const unsigned char* rgba, bool repeat, bool mipmaps) {
    GLuint t = 0;
    glGenTextures(1, &t);
    glBindTexture(GL_TEXTURE_2D, t);
    // Rows are tightly packed, so no padding is assumed between them.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // GL's first row is the bottom one: flip so that v = 0 is the picture's bottom.
    std::vector<unsigned char> flipped(size_t(width) * size_t(height) * 4);
    const size_t row = size_t(width) * 4;
    // Row y comes from source row height - 1 - y: in a picture 4 high, row 0 takes source row 3.
    for (int y = 0; y < height; ++y)
        std::copy(rgba + size_t(height - 1 - y) * row, rgba + size_t(height - y) * row,
                  flipped.begin() + std::ptrdiff_t(size_t(y) * row));
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 flipped.data());
    const GLint wrap = repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    if (mipmaps) {
        // The mip chain is built from level 0, so this has to follow the upload. The mipmap filter
        // needs the complete chain; without one, plain linear filtering is set instead.
        glGenerateMipmap(GL_TEXTURE_2D);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    } else {
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    }
    return t;
}

TextureCache::~TextureCache() {
    for (auto& [key, e] : entries_) glDeleteTextures(1, &e.texture);
}

GLuint TextureCache::Get(const std::shared_ptr<const Picture>& picture, bool repeat) {
    // 0 is GL's "no texture"; callers test for it.
    if (!picture || picture->width <= 0 || picture->height <= 0) return 0;
    auto it = entries_.find(picture.get());
    if (it != entries_.end()) {
        // The address alone proves nothing, as a new picture can land where a freed one was; an
        // expired weak pointer locks to null and fails the comparison.
        if (it->second.picture.lock() == picture) return it->second.texture;
        // Same address, new picture: the old one was released.
        glDeleteTextures(1, &it->second.texture);
        entries_.erase(it);
    }
    const GLuint t =
        MakeTexture(picture->width, picture->height, picture->rgba.data(), repeat, true);
    // The repeat flag counts only when the texture is made; later calls get the texture as it
    // stands.
    entries_[picture.get()] = {picture, t};
    return t;
}

void TextureCache::Purge() {
    for (auto it = entries_.begin(); it != entries_.end();) {
        if (it->second.picture.expired()) {
            glDeleteTextures(1, &it->second.texture);
            // erase returns the next entry, so the loop advances by itself only when nothing was
            // removed.
            it = entries_.erase(it);
        } else {
            ++it;
        }
    }
}

}  // namespace siren::gl
