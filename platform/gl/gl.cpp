/*
 * Builds shader programs, sends uniforms and pipeline state to GL, uploads pictures as textures
 * and times spans of GPU work. A program goes from assembled text through two compiles and a link,
 * and a failed compile or link throws with the driver's log in the message. State calls compare
 * against a record of what was last sent and skip the driver when nothing changed, so the record
 * must be forgotten after GL calls made around it. Texture uploads bind through that same record.
 * Objects made here have to be released while their context is current.
 */
#include "platform/gl/gl.h"

#include <algorithm>
#include <cstdlib>
#include <stdexcept>
#include <string_view>
#include <vector>

namespace siren::gl {
namespace {

// The caller owns the returned shader; on failure it is deleted before the throw, so no GL object
// is left behind.
GLuint Compile(GLenum kind, const ShaderText& source) {
    GLuint s = glCreateShader(kind);
    const char* text = source.text.c_str();
    // A null length array makes GL read the string up to its terminator, which c_str() supplies.
    glShaderSource(s, 1, &text, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        std::vector<char> log(4096, '\0');
        glGetShaderInfoLog(s, GLsizei(log.size()), nullptr, log.data());
        glDeleteShader(s);
        throw std::runtime_error("shader does not compile:\n" + LocateLog(source, log.data()));
    }
    return s;
}

}  // namespace

ContextVersion WantedContext() {
    const char* wanted = std::getenv("SIREN_GL");
    // Only the exact value "es" switches the dialect; unset or anything else falls through to
    // ContextVersion's defaults.
    if (SIREN_GL_ES_ONLY || (wanted && std::string_view(wanted) == "es"))
        return {Dialect::Es30, 3, 0};
    return {};
}

std::string ContextProblem() {
#if SIREN_GL_ES_ONLY
    return {};
#else
    const int v = epoxy_gl_version();
    // epoxy gives a version as ten times the major plus the minor. A desktop driver at 3.1 yields
    // 31, below 33, and the message splits it again: 31 / 10 is 3 and 31 % 10 is 1.
    const int needed = epoxy_is_desktop_gl() ? 33 : 30;
    if (v >= needed) return {};
    return std::string("the driver gives ") + (epoxy_is_desktop_gl() ? "OpenGL " : "OpenGL ES ") +
           std::to_string(v / 10) + "." + std::to_string(v % 10) + ", the game needs " +
           (epoxy_is_desktop_gl() ? "3.3" : "3.0") +
           "; update the graphics driver, or try MESA_GL_VERSION_OVERRIDE=3.3";
#endif
}

void EnableMultisample() {
#if !SIREN_GL_ES_ONLY
    if (epoxy_is_desktop_gl() && glIsEnabled(GL_MULTISAMPLE) == GL_FALSE) glEnable(GL_MULTISAMPLE);
#endif
}

Dialect ContextDialect() {
#if SIREN_GL_ES_ONLY
    return Dialect::Es30;
#else
    return epoxy_is_desktop_gl() ? Dialect::Core33 : Dialect::Es30;
#endif
}

Program::Program(const std::filesystem::path& dir, const std::string& vertexFile,
                 const std::string& fragmentFile, std::span<const char* const> uniforms,
                 Dialect dialect) {
    // Both texts are assembled before the first GL object exists, so a missing file or bad include
    // throws with nothing to release.
    const ShaderText vsText = AssembleShader(dir, vertexFile, dialect);
    const ShaderText fsText = AssembleShader(dir, fragmentFile, dialect);
    const GLuint vs = Compile(GL_VERTEX_SHADER, vsText);
    GLuint fs = 0;
    try {
        fs = Compile(GL_FRAGMENT_SHADER, fsText);
    } catch (...) {
        glDeleteShader(vs);
        throw;
    }
    id_ = glCreateProgram();
    glAttachShader(id_, vs);
    glAttachShader(id_, fs);
    glLinkProgram(id_);
    // Attached shaders are only marked for deletion here; GL frees them when the program itself
    // goes.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(id_, GL_LINK_STATUS, &ok);
    if (!ok) {
        std::vector<char> log(4096, '\0');
        glGetProgramInfoLog(id_, GLsizei(log.size()), nullptr, log.data());
        // A constructor that throws never reaches ~Program, so the program has to be deleted here.
        glDeleteProgram(id_);
        id_ = 0;
        throw std::runtime_error(vertexFile + " and " + fragmentFile +
                                 " do not link: " + log.data());
    }
    locations_.reserve(uniforms.size());
    for (const char* name : uniforms) locations_.push_back(glGetUniformLocation(id_, name));
}

Program& Program::operator=(Program&& o) noexcept {
    // Swapping hands the old program to the moved-from object, whose destructor deletes it. The
    // move constructor relies on this too, starting from id 0 and no locations.
    std::swap(id_, o.id_);
    std::swap(locations_, o.locations_);
    return *this;
}

Program::~Program() {
    if (id_) glDeleteProgram(id_);
}

void SetUniform(GLint at, int v) {
    glUniform1i(at, v);
}
void SetUniform(GLint at, float v) {
    glUniform1f(at, v);
}
void SetUniform(GLint at, Vec2 v) {
    glUniform2f(at, v.x, v.y);
}
void SetUniform(GLint at, Vec3 v) {
    glUniform3f(at, v.x, v.y, v.z);
}
void SetUniform(GLint at, const Mat4& m) {
    // GL_FALSE means no transposing: the sixteen floats must lie together in column order.
    glUniformMatrix4fv(at, 1, GL_FALSE, &m[0][0]);
}
void SetUniform(GLint at, std::span<const Vec3> v) {
    // An empty span has no first element to take the address of.
    if (!v.empty()) glUniform3fv(at, GLsizei(v.size()), &v[0][0]);
}
void SetUniform(GLint at, std::span<const float> v) {
    if (!v.empty()) glUniform1fv(at, GLsizei(v.size()), v.data());
}

void StateCache::Forget() {
    // Clearing known_ makes the next Apply send everything; the bindings, unit and size get
    // out-of-range markers instead, so the next call of each kind fails its comparison and reaches
    // the driver.
    known_ = false;
    k_.program = k_.vao = k_.fbo = kUnknown;
    k_.textures.fill(kUnknown);
    k_.unit = -1;
    k_.width = k_.height = -1;
}

void StateCache::Apply(const PipelineState& s) {
    const bool all = !known_;
    const PipelineState& k = k_.state;
    auto toggle = [](GLenum cap, bool on) { on ? glEnable(cap) : glDisable(cap); };
    if (all || s.depthTest != k.depthTest) toggle(GL_DEPTH_TEST, s.depthTest);
    if (all || s.depthWrite != k.depthWrite) glDepthMask(s.depthWrite ? GL_TRUE : GL_FALSE);
    if (all || s.colorWrite != k.colorWrite) {
        const GLboolean c = s.colorWrite ? GL_TRUE : GL_FALSE;
        glColorMask(c, c, c, c);
    }
    if (all || s.cullBack != k.cullBack) toggle(GL_CULL_FACE, s.cullBack);
    if (all || s.blend != k.blend) {
        toggle(GL_BLEND, s.blend != Blend::Off);
        if (s.blend == Blend::Alpha) glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        // The separate alpha factors add coverage up. Source alpha 0.5 over target alpha 0.5
        // leaves 0.5 + 0.5 * 0.5 = 0.75, where the plain Alpha mode would leave 0.25 + 0.25 = 0.5.
        if (s.blend == Blend::AlphaOver)
            glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE,
                                GL_ONE_MINUS_SRC_ALPHA);
    }
    const bool offset = s.offsetFactor != 0 || s.offsetUnits != 0;
    const bool wasOffset = k.offsetFactor != 0 || k.offsetUnits != 0;
    if (all || offset != wasOffset) toggle(GL_POLYGON_OFFSET_FILL, offset);
    // The values are sent only while an offset is wanted. Going from 1, 1 to 0, 0 just disables
    // the capability, and a later 1, 1 differs from the recorded 0, 0 and is sent again.
    if (offset && (all || s.offsetFactor != k.offsetFactor || s.offsetUnits != k.offsetUnits))
        glPolygonOffset(s.offsetFactor, s.offsetUnits);
    // No PipelineState field changes these two, so setting them once after each Forget is enough.
    if (all) {
        glDepthFunc(GL_LEQUAL);  // every pass: the sky at the far plane passes
        glCullFace(GL_BACK);
    }
    k_.state = s;
    known_ = true;
}

void StateCache::UseProgram(const Program& p) {
    if (k_.program == p.id()) return;
    glUseProgram(p.id());
    k_.program = p.id();
}

void StateCache::BindVertexArray(GLuint vao) {
    if (k_.vao == vao) return;
    glBindVertexArray(vao);
    k_.vao = vao;
}

void StateCache::BindTexture(int unit, GLuint texture) {
    const auto u = size_t(std::clamp(unit, 0, int(k_.textures.size()) - 1));
    if (k_.textures[u] == texture) return;
    // glBindTexture acts on the active unit, so the unit has to be switched first.
    if (k_.unit != int(u)) glActiveTexture(GL_TEXTURE0 + GLenum(u));
    glBindTexture(GL_TEXTURE_2D, texture);
    k_.unit = int(u);
    k_.textures[u] = texture;
}

void StateCache::BindFramebuffer(GLuint fbo) {
    if (k_.fbo == fbo) return;
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    k_.fbo = fbo;
}

void StateCache::Viewport(int width, int height) {
    if (k_.width == width && k_.height == height) return;
    glViewport(0, 0, width, height);
    k_.width = width;
    k_.height = height;
}

GLuint MakeTexture(StateCache& state, int width, int height, const unsigned char* rgba, bool repeat,
                   bool mipmaps) {
    GLuint t = 0;
    glGenTextures(1, &t);
    state.BindTexture(0, t);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // GL's first row is the bottom one: flip so that v = 0 is the picture's bottom.
    std::vector<unsigned char> flipped(size_t(width) * size_t(height) * 4);
    const size_t row = size_t(width) * 4;
    // Whole rows are copied in reverse order: with height 3, y = 0 takes source row 2, y = 1 row 1
    // and y = 2 row 0.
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
        glGenerateMipmap(GL_TEXTURE_2D);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    } else {
        // GL's default minifying filter expects mipmaps; without this line a texture with a single
        // level would be incomplete and could not be sampled properly.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    }
    return t;
}

TextureCache::~TextureCache() {
    for (auto& [key, e] : entries_) glDeleteTextures(1, &e.texture);
}

GLuint TextureCache::Get(StateCache& state, const std::shared_ptr<const Picture>& picture,
                         bool repeat) {
    if (!picture || picture->width <= 0 || picture->height <= 0) return 0;
    auto it = entries_.find(picture.get());
    if (it != entries_.end()) {
        // The map key is a bare address and does not keep the picture alive, so the weak pointer
        // decides whether the entry still belongs to this picture.
        if (it->second.picture.lock() == picture) return it->second.texture;
        // Same address, new picture: the old one was released.
        glDeleteTextures(1, &it->second.texture);
        entries_.erase(it);
    }
    const GLuint t =
        MakeTexture(state, picture->width, picture->height, picture->rgba.data(), repeat, true);
    entries_[picture.get()] = {picture, t};
    return t;
}

void TextureCache::Purge() {
    for (auto it = entries_.begin(); it != entries_.end();) {
        // An expired picture can no longer be asked for, so its texture has no further use; erase
        // returns the next entry, which keeps the loop valid.
        if (it->second.picture.expired()) {
            glDeleteTextures(1, &it->second.texture);
            it = entries_.erase(it);
        } else {
            ++it;
        }
    }
}

#if SIREN_GL_ES_ONLY
GpuTimer::GpuTimer() = default;
GpuTimer::~GpuTimer() = default;
void GpuTimer::Begin() {}
void GpuTimer::End() {}
#else
GpuTimer::GpuTimer() {
    available_ = epoxy_is_desktop_gl() && epoxy_gl_version() >= 33;
    if (available_) glGenQueries(kRing, queries_.data());
}

GpuTimer::~GpuTimer() {
    if (available_) glDeleteQueries(kRing, queries_.data());
}

void GpuTimer::Begin() {
    if (!available_) return;
    // The oldest slot's answer first: by now it is long done.
    const auto i = size_t(next_);
    // This slot was last filled kRing Begin/End pairs ago. A result still not ready is dropped
    // rather than waited for, and ms_ keeps its earlier value; one of 2,500,000 ns becomes 2.5 ms.
    if (pending_[i]) {
        GLint ready = 0;
        glGetQueryObjectiv(queries_[i], GL_QUERY_RESULT_AVAILABLE, &ready);
        if (ready) {
            GLuint64 ns = 0;
            glGetQueryObjectui64v(queries_[i], GL_QUERY_RESULT, &ns);
            ms_ = double(ns) / 1e6;
        }
        pending_[i] = false;
    }
    glBeginQuery(GL_TIME_ELAPSED, queries_[i]);
}

void GpuTimer::End() {
    if (!available_) return;
    glEndQuery(GL_TIME_ELAPSED);
    // Only End marks the slot and moves on, so each Begin needs its End before the next Begin; the
    // index runs 0, 1, 2, 3, then 0.
    pending_[size_t(next_)] = true;
    next_ = (next_ + 1) % kRing;
}
#endif

}  // namespace siren::gl
