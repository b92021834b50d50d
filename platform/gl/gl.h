// Our thin layer over GL, the one the renderers call: programs built from
// shader files with their uniform locations found once at link, a cache of
// the pipeline state so a pass says what it needs and only changes reach
// the driver, textures, and GPU timers where the driver has them. The
// platform switch is gl_api.h; nothing here names a desktop-only call, so
// the same code runs on GL 3.3 core and on OpenGL ES 3.0 / WebGL 2.
#pragma once

#include <array>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <unordered_map>

#include "platform/core/math.h"
#include "platform/gl/gl_api.h"
#include "platform/gl/shader_source.h"
#include "platform/render/picture.h"

namespace siren::gl {

// The context the window should ask for: GL 3.3 core, or OpenGL ES 3.0
// when SIREN_GL=es is set (to try the browser's dialect on the desktop).
struct ContextVersion {
    Dialect dialect = Dialect::Core33;
    int major = 3, minor = 3;
};
[[nodiscard]] ContextVersion WantedContext();

// The dialect of the current context.
[[nodiscard]] Dialect ContextDialect();

// Empty when the current context can run the renderers; else what is
// missing and what to try.
[[nodiscard]] std::string ContextProblem();

// Multisampled windows smooth edges: desktop GL may need it switched on,
// OpenGL ES always has it on.
void EnableMultisample();

// A linked program and the locations of the uniforms its user sets, in the
// order of the names given (the user's slot enum). A uniform the compiler
// dropped has location -1, which GL ignores.
class Program {
public:
    Program() = default;
    // Throws std::runtime_error: the file and line, then the driver's words.
    Program(const std::filesystem::path& dir, const std::string& vertexFile,
            const std::string& fragmentFile, std::span<const char* const> uniforms,
            Dialect dialect);
    Program(Program&& o) noexcept { *this = std::move(o); }
    Program& operator=(Program&& o) noexcept;
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;
    ~Program();

    [[nodiscard]] GLuint id() const { return id_; }
    [[nodiscard]] GLint operator[](size_t slot) const {
        return slot < locations_.size() ? locations_[slot] : -1;
    }

private:
    GLuint id_ = 0;
    std::vector<GLint> locations_;
};

void SetUniform(GLint at, int v);
void SetUniform(GLint at, float v);
void SetUniform(GLint at, Vec2 v);
void SetUniform(GLint at, Vec3 v);
void SetUniform(GLint at, const Mat4& m);
void SetUniform(GLint at, std::span<const Vec3> v);
void SetUniform(GLint at, std::span<const float> v);

enum class Blend : uint8_t {
    Off,
    Alpha,      // colour over what is there
    AlphaOver,  // the same, and the target's alpha kept for a later blend
};

// What a pass needs of the fixed-function pipeline, declared once.
struct PipelineState {
    bool depthTest = true;
    bool depthWrite = true;
    bool colorWrite = true;
    bool cullBack = false;
    Blend blend = Blend::Off;
    float offsetFactor = 0;  // polygon offset; both 0: none
    float offsetUnits = 0;
};

// The state last set through it. Forget() after anyone else touched the
// context (the first use then sets everything once).
class StateCache {
public:
    StateCache() { Forget(); }
    void Forget();
    void Apply(const PipelineState& s);
    void UseProgram(const Program& p);
    void BindVertexArray(GLuint vao);
    void BindTexture(int unit, GLuint texture);
    void BindFramebuffer(GLuint fbo);
    void Viewport(int width, int height);

private:
    static constexpr GLuint kUnknown = ~0u;
    struct Known {
        PipelineState state;
        GLuint program = 0, vao = 0, fbo = 0;
        std::array<GLuint, 4> textures{};
        int unit = 0;
        int width = 0, height = 0;
    };
    bool known_ = false;
    Known k_;
};

// A texture from pixels, RGBA top row first (as Picture holds them); left
// bound to unit 0.
GLuint MakeTexture(StateCache& state, int width, int height, const unsigned char* rgba, bool repeat,
                   bool mipmaps);

// GL textures of decoded pictures, made on first use. A picture that was
// released (a replaced download) frees its texture at the next Purge.
class TextureCache {
public:
    TextureCache() = default;
    TextureCache(const TextureCache&) = delete;
    TextureCache& operator=(const TextureCache&) = delete;
    ~TextureCache();
    [[nodiscard]] GLuint Get(StateCache& state, const std::shared_ptr<const Picture>& picture,
                             bool repeat);
    void Purge();

private:
    struct Entry {
        std::weak_ptr<const Picture> picture;
        GLuint texture = 0;
    };
    std::unordered_map<const Picture*, Entry> entries_;
};

// GPU time of a span of commands, read a few frames later so nothing
// waits. Desktop GL 3.3 has timer queries; OpenGL ES 3.0 does not, and
// there available() is false and ms() stays negative.
class GpuTimer {
public:
    GpuTimer();
    ~GpuTimer();
    GpuTimer(const GpuTimer&) = delete;
    GpuTimer& operator=(const GpuTimer&) = delete;
    [[nodiscard]] bool available() const { return available_; }
    void Begin();
    void End();
    [[nodiscard]] double ms() const { return ms_; }  // the latest result read

private:
    static constexpr int kRing = 4;
    bool available_ = false;
    std::array<GLuint, kRing> queries_{};
    std::array<bool, kRing> pending_{};
    int next_ = 0;
    double ms_ = -1;
};

}  // namespace siren::gl
