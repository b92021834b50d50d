/*
 * Draws the 3D scene of a world in passes: shadow, opaque, sky, transparent and, for a scaled
 * picture, present. Draw runs a frame: MakeFrame gathers camera and light values, Collect culls
 * the renderers and sorts them into batches_ and transparent_, then Run wraps each pass in its
 * state and clocks. Meshes are drawn instanced, and DrawInstances refills the one instanceVbo_ for
 * each draw. GL bindings go through state_, which remembers them, so code that binds behind its
 * back must call Forget. The order within Draw matters, since later steps read sizes, planes and
 * lists that earlier ones leave in members.
 */
#include "platform/desktop/scene_renderer.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "platform/anim/animation.h"
#include "platform/core/log.h"
#include "platform/desktop/body_motion.h"
#include "platform/desktop/meshes.h"
#include "platform/desktop/view_planes.h"
#include "platform/physics/physics_components.h"
#include "platform/render/images.h"

namespace siren {
namespace {

// The uniforms each program's user sets: slots, and their names in the same order.
enum Lit {
    // The values index the program's uniforms, so a new entry goes at the same place here and in
    // kLitUniforms.
    kViewProj,
    kShadowMat,
    kShadows,
    kShadowTexel,
    kShadowNormalOffset,
    kSunDir,
    kSunColor,
    kSkyAmbient,
    kGroundAmbient,
    kFogColor,
    kFogDensity,
    kCamPos,
    kLightCount,
    kLightPos,
    kLightColor,
    kLightRange,
    kLightDir,
    kLightCos,
    kTex,
    kShadowMap,
    kLitCount
};
constexpr const char* kLitUniforms[] = {
    "uViewProj",   "uShadowMat", "uShadows",    "uShadowTexel",   "uShadowNormalOffset",
    "uSunDir",     "uSunColor",  "uSkyAmbient", "uGroundAmbient", "uFogColor",
    "uFogDensity", "uCamPos",    "uLightCount", "uLightPos",      "uLightColor",
    "uLightRange", "uLightDir",  "uLightCos",   "uTex",           "uShadowMap"};
// This catches a missing name but not a wrong order: two swapped names still compile and send
// values to each other's uniforms.
static_assert(std::size(kLitUniforms) == kLitCount);
constexpr const char* kSkyUniforms[] = {"uInvViewProj", "uZenith", "uHorizon", "uGround",
                                        "uSunDir"};
// Unscoped enums share the namespace, so the sun's slot here needs another name than kSunDir,
// which is already 5 in Lit.
enum Sky { kInvViewProj, kZenith, kHorizon, kGround, kSkySunDir };
constexpr const char* kDepthUniforms[] = {"uViewProj"};
constexpr const char* kPresentUniforms[] = {"uScene"};

// Colours in scene files are as a painter picks them (sRGB); light adds up
// in linear values.

// Each pass's pipeline state, said once.
constexpr gl::PipelineState kShadowState{.offsetFactor = 1.5f, .offsetUnits = 2.0f};
constexpr gl::PipelineState kOpaqueState{};
constexpr gl::PipelineState kSkyState{.depthWrite = false};
// Without depth writes one transparent surface cannot hide another, so overlapping ones all blend.
constexpr gl::PipelineState kTransparentState{.depthWrite = false, .blend = gl::Blend::Alpha};
constexpr gl::PipelineState kPresentState{.depthTest = false};

Vec3 Linear(Vec3 c) {
    return glm::pow(glm::max(c, Vec3(0)), Vec3(2.2f));
}
// Alpha is coverage, not light, and passes unchanged.
Vec4 Linear(Color c) {
    return {Linear(Vec3(c.r, c.g, c.b)), c.a};
}

// Value noise for the detail pattern: soft blotches and ripples, tiling.
std::vector<unsigned char> DetailPixels(int size) {
    // Unsigned arithmetic wraps on overflow, which the mixing relies on. The low 16 bits are
    // scaled to 0..1, and the same lattice point gives the same value each time.
    auto hash = [](int x, int y) {
        uint32_t h = uint32_t(x) * 374761393u + uint32_t(y) * 668265263u;
        h = (h ^ (h >> 13)) * 1274126177u;
        return float((h ^ (h >> 16)) & 0xffff) / 65535.0f;
    };
    const int cell = 8;
    // The size should be a multiple of 8 for the pattern to tile, and at least 8, or the modulo
    // below divides by zero. The constructor's 64 gives 8 cells a side.
    const int cells = size / cell;
    std::vector<unsigned char> px(size_t(size) * size_t(size) * 4);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const float fx = float(x) / cell, fy = float(y) / cell;
            const int x0 = int(fx), y0 = int(fy);
            const float tx = fx - float(x0), ty = fy - float(y0);
            // Wrapping the lattice joins opposite edges: at x = 60, fx is 7.5 and x0 is 7, so the
            // right-hand corner is 8 % 8 = 0, the first column again.
            auto at = [&](int i, int j) { return hash((x0 + i) % cells, (y0 + j) % cells); };
            const float v = Lerp(Lerp(at(0, 0), at(1, 0), tx), Lerp(at(0, 1), at(1, 1), tx), ty);
            const auto b = static_cast<unsigned char>(std::clamp(v, 0.0f, 1.0f) * 255);
            unsigned char* p = &px[(size_t(y) * size_t(size) + size_t(x)) * 4];
            p[0] = p[1] = p[2] = b;
            p[3] = 255;
        }
    return px;
}

// The search starts at the object itself, so the nearest component wins; a null object or no match
// gives null.
template <class T>
T* InParents(const GameObject* o) {
    for (; o; o = o->parent())
        if (T* t = o->GetComponent<T>()) return t;
    return nullptr;
}

}  // namespace

// Fills a mesh's bounds, buffers and vertex array. The vertex array is left bound, so callers bind
// 0 after their last upload.
void SceneRenderer::UploadMesh(GpuMesh& m, const void* vertices, size_t vertexCount,
                               const uint32_t* indices, size_t indexCount) {
    // Model vertices are read through MeshVertex below, so both types must share one layout. The
    // assert checks the size only; the order of the fields has to be kept by hand.
    static_assert(sizeof(MeshVertex) == sizeof(ModelVertex));
    const auto* v = static_cast<const MeshVertex*>(vertices);
    // A bounding sphere for culling: the box's centre and farthest corner.
    Vec3 lo(0), hi(0);
    for (size_t i = 0; i < vertexCount; ++i) {
        // The first vertex starts the box, so a mesh far from the origin does not get the origin
        // in its bounds. With no vertices the centre and radius stay 0.
        lo = i ? glm::min(lo, v[i].position) : v[i].position;
        hi = i ? glm::max(hi, v[i].position) : v[i].position;
    }
    m.center = (lo + hi) * 0.5f;
    // Half the box's diagonal: a unit cube gets about 0.866. This can exceed the tightest sphere
    // but does not cut off a vertex.
    m.radius = glm::length(hi - lo) * 0.5f;
    m.count = GLsizei(indexCount);
    const size_t vertexBytes = vertexCount * sizeof(MeshVertex);
    GLuint& vao = m.vao;
    GLuint& vbo = m.vbo;
    GLuint& ebo = m.ebo;
    glGenVertexArrays(1, &vao);
    state_.BindVertexArray(vao);
    glGenBuffers(1, &vbo);
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(vertexBytes), vertices, GL_STATIC_DRAW);
    glGenBuffers(1, &ebo);
    // The element buffer binding is stored in the bound vertex array, so that one must be bound
    // before this.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ebo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(indexCount * sizeof(uint32_t)), indices,
                 GL_STATIC_DRAW);
    const auto stride = GLsizei(sizeof(MeshVertex));
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const void*>(offsetof(MeshVertex, position)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const void*>(offsetof(MeshVertex, normal)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const void*>(offsetof(MeshVertex, uv)));
    glBindBuffer(GL_ARRAY_BUFFER, instanceVbo_);
    // Slots 3 to 9 advance once per instance: four matrix columns, colour, params and uv. Only the
    // switches are set here; DrawInstances sets their pointers before each draw.
    for (GLuint i = 3; i <= 9; ++i) {
        glEnableVertexAttribArray(i);
        glVertexAttribDivisor(i, 1);
    }
}

// Values worked out once per frame and shared by the passes. MakeFrame fills most of it; Draw then
// sets shadows, and PlaceShadowBox sets shadowMat and shadow, which have meaning only while
// shadows is true.
struct SceneRenderer::Frame {
    Mat4 viewProj;
    Mat4 shadowMat{1};
    ViewPlanes view, shadow;  // what the camera sees; what can throw a shadow it sees
    Vec3 camPos;
    Vec3 camForward;
    Vec3 sunDir;
    Vec3 sunColor;
    Vec3 zenith, horizon, ground;
    Vec3 skyAmbient, groundAmbient;
    float fogDensity = 0;
    float shadowRadius = 70;  // half the side of the sun's shadow box, metres
    float time = 0;
    bool shadows = false;
    // Only the first lightCount entries of the arrays below are set; the rest hold no usable
    // values.
    int lightCount = 0;
    Vec3 lightPos[8];
    Vec3 lightColor[8];
    float lightRange[8];
    Vec3 lightDir[8];
    float lightCos[8];
};

// Needs a current GL context, since programs, buffers and textures are made at once. The shadow
// map and the scaled target wait for EnsureTargets.
SceneRenderer::SceneRenderer(const std::filesystem::path& shaders)
    : motion_(std::make_unique<BodyMotion>()),
      shadowPass_(RenderPassKind::Shadow, kShadowState),
      opaquePass_(RenderPassKind::Opaque, kOpaqueState),
      skyPass_(RenderPassKind::Sky, kSkyState),
      transparentPass_(RenderPassKind::Transparent, kTransparentState),
      presentPass_(RenderPassKind::Present, kPresentState) {
    const gl::Dialect d = gl::ContextDialect();
    litProgram_ = gl::Program(shaders, "scene.vert", "scene.frag", kLitUniforms, d);
    skyProgram_ = gl::Program(shaders, "sky.vert", "sky.frag", kSkyUniforms, d);
    depthProgram_ = gl::Program(shaders, "depth.vert", "depth.frag", kDepthUniforms, d);
    presentProgram_ = gl::Program(shaders, "present.vert", "present.frag", kPresentUniforms, d);
    // A core profile refuses to draw with no vertex array bound, so the sky and present triangles,
    // which read no attributes, use this empty one.
    glGenVertexArrays(1, &emptyVao_);
    glGenBuffers(1, &instanceVbo_);
    // The index is the MeshKind value, and later lookups use meshes_[size_t(kind)], so the array
    // must cover just the primitive kinds BuildPrimitive accepts, with none left out.
    for (size_t k = 0; k < meshes_.size(); ++k) {
        const MeshData data = BuildPrimitive(MeshKind(k));
        GpuMesh& m = meshes_[k];
        UploadMesh(m, data.vertices.data(), data.vertices.size(), data.indices.data(),
                   data.indices.size());
    }
    // Unbound so that a later element buffer binding does not change the last mesh's array.
    state_.BindVertexArray(0);
    const std::vector<unsigned char> detail = DetailPixels(64);
    detailTexture_ = gl::MakeTexture(state_, 64, 64, detail.data(), true, true);
}

// The context must still be current here. Targets that were never made have the name 0, which the
// glDelete calls ignore.
SceneRenderer::~SceneRenderer() {
    auto drop = [](GpuMesh& m) {
        glDeleteBuffers(1, &m.vbo);
        glDeleteBuffers(1, &m.ebo);
        glDeleteVertexArrays(1, &m.vao);
    };
    for (GpuMesh& m : meshes_) drop(m);
    for (auto& [key, g] : models_) {
        for (GpuMesh& m : g.meshes) drop(m);
        glDeleteTextures(GLsizei(g.textures.size()), g.textures.data());
    }
    glDeleteBuffers(1, &instanceVbo_);
    glDeleteVertexArrays(1, &emptyVao_);
    glDeleteTextures(1, &detailTexture_);
    glDeleteTextures(1, &shadowMap_);
    glDeleteFramebuffers(1, &shadowFbo_);
    glDeleteFramebuffers(1, &sceneFbo_);
    glDeleteRenderbuffers(1, &sceneColor_);
    glDeleteRenderbuffers(1, &sceneDepth_);
    glDeleteFramebuffers(1, &resolveFbo_);
    glDeleteTextures(1, &sceneTexture_);
}

// Returns the GPU copy of a model, uploading it on first use. The cache is keyed by address and
// holds a weak pointer, so it does not keep the model itself alive.
SceneRenderer::GpuModel* SceneRenderer::Upload(const std::shared_ptr<const Model>& model) {
    auto it = models_.find(model.get());
    // The address alone proves nothing, as a new model can be allocated where a freed one was; the
    // weak pointer tells them apart.
    if (it != models_.end() && it->second.model.lock() == model) return &it->second;
    if (it != models_.end()) {  // same address, new model: the old one was released
        for (GpuMesh& m : it->second.meshes) {
            glDeleteBuffers(1, &m.vbo);
            glDeleteBuffers(1, &m.ebo);
            glDeleteVertexArrays(1, &m.vao);
        }
        glDeleteTextures(GLsizei(it->second.textures.size()), it->second.textures.data());
        // Without the erase, the emplace below would find the key taken and keep the entry whose
        // GL objects were just deleted.
        models_.erase(it);
    }
    GpuModel g;
    g.model = model;
    for (const ModelMesh& mm : model->meshes) {
        GpuMesh m;
        UploadMesh(m, mm.vertices.data(), mm.vertices.size(), mm.indices.data(), mm.indices.size());
        g.meshes.push_back(m);
    }
    state_.BindVertexArray(0);
    for (const Picture& p : model->textures)
        g.textures.push_back(gl::MakeTexture(state_, p.width, p.height, p.rgba.data(), true, true));
    return &models_.emplace(model.get(), std::move(g)).first->second;
}

// Takes the size of the 3D picture, not the window. Draw calls it before anything reads
// shadowSize_ or sceneReady_.
void SceneRenderer::EnsureTargets(int width, int height) {
    const int size = std::clamp(quality.shadowMapSize, 256, 4096);
    // The map is rebuilt only when the clamped size changes: a request for 8192 gives 4096 once
    // and then matches. Turning shadows off keeps the old map for when they return.
    if (quality.shadows && size != shadowSize_) {
        if (!shadowFbo_) glGenFramebuffers(1, &shadowFbo_);
        if (!shadowMap_) glGenTextures(1, &shadowMap_);
        state_.BindTexture(0, shadowMap_);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, size, size, 0, GL_DEPTH_COMPONENT,
                     GL_UNSIGNED_INT, nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        // With comparison on, a lookup returns how far the reference depth passes the test rather
        // than the stored depth, and linear filtering can blend neighbouring results.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
        state_.BindFramebuffer(shadowFbo_);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowMap_, 0);
        const GLenum none = GL_NONE;
        // The framebuffer has depth only, so its colour draw and read buffers are turned off;
        // desktop GL could otherwise report it as incomplete.
        glDrawBuffers(1, &none);
        glReadBuffer(GL_NONE);
        state_.BindFramebuffer(0);
        shadowSize_ = size;
    }
    // Draw uses the same 0.99 limit to decide on the scaled path, so the two must change together.
    if (quality.resolutionScale < 0.99f) EnsureSceneTarget(width, height);
}

void SceneRenderer::EnsureSceneTarget(int width, int height) {
    // The window's sample count, so the scaled scene keeps its smooth edges.
    GLint samples = 0;
    // GL_SAMPLES describes the bound framebuffer, so the window's must be bound before the query.
    state_.BindFramebuffer(0);
    glGetIntegerv(GL_SAMPLES, &samples);
    // Sizes are recorded even when the target turns out incomplete, so a failure is logged once
    // per change of size or sample count and not every frame.
    if (width == sceneWidth_ && height == sceneHeight_ && samples == sceneSamples_) return;
    if (!sceneFbo_) {
        glGenFramebuffers(1, &sceneFbo_);
        glGenRenderbuffers(1, &sceneColor_);
        glGenRenderbuffers(1, &sceneDepth_);
        glGenFramebuffers(1, &resolveFbo_);
        glGenTextures(1, &sceneTexture_);
    }
    state_.BindTexture(0, sceneTexture_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    state_.BindTexture(0, 0);
    state_.BindFramebuffer(resolveFbo_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, sceneTexture_, 0);
    state_.BindFramebuffer(sceneFbo_);
    if (samples > 0) {
        // A multisampled renderbuffer cannot be sampled as a texture, so PresentScaled first
        // resolves it into sceneTexture_ through resolveFbo_.
        glBindRenderbuffer(GL_RENDERBUFFER, sceneColor_);
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_RGBA8, width, height);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER,
                                  sceneColor_);
    } else {  // no resolve needed: the scene draws straight into the texture
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, sceneTexture_,
                               0);
    }
    glBindRenderbuffer(GL_RENDERBUFFER, sceneDepth_);
    // Depth must have the colour buffer's sample count for a complete framebuffer; 0 samples gives
    // ordinary storage.
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_DEPTH_COMPONENT24, width, height);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, sceneDepth_);
    sceneReady_ = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    if (!sceneReady_)
        Log::Error("Render: the scaled scene's target is incomplete; drawing at full size");
    state_.BindFramebuffer(0);
    sceneWidth_ = width;
    sceneHeight_ = height;
    sceneSamples_ = samples;
}

// Puts the scaled scene into the window: resolve the samples if there are any, then stretch the
// texture over the window with one triangle.
void SceneRenderer::PresentScaled(RenderPass& pass, int width, int height) {
    if (sceneSamples_ > 0) {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, sceneFbo_);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, resolveFbo_);
        // Both rectangles are the same size because a multisample resolve cannot scale; the
        // stretching is left to the textured draw.
        glBlitFramebuffer(0, 0, sceneWidth_, sceneHeight_, 0, 0, sceneWidth_, sceneHeight_,
                          GL_COLOR_BUFFER_BIT, GL_NEAREST);
        state_.Forget();  // the blit bound its own framebuffers
        // Forget also dropped the state that Begin applied for this pass, so it is applied again.
        state_.Apply(pass.state());
    }
    state_.BindFramebuffer(0);
    state_.Viewport(width, height);
    state_.UseProgram(presentProgram_);
    gl::SetUniform(presentProgram_[0], 0);
    state_.BindTexture(0, sceneTexture_);
    state_.BindVertexArray(emptyVao_);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    pass.Counted(1);
    // Unbound so that the texture is not still attached to unit 0 when the next frame's scene is
    // drawn into it.
    state_.BindTexture(0, 0);
    // The UI draws next, over the scaled picture, with its own depth.
    glClear(GL_DEPTH_BUFFER_BIT);
}

// Builds the camera matrices, sky colours, fog and lights for a frame. It takes the window's size,
// which serves only for the aspect ratio.
SceneRenderer::Frame SceneRenderer::MakeFrame(World& world, const Camera& camera, int width,
                                              int height) const {
    Frame f;
    f.time = float(world.time().time);
    // A camera that follows a moving body moves with its drawn pose.
    Mat4 camCorrection(1);
    if (const auto* params = camera.gameObject().GetComponent<DrawParams>())
        camCorrection = motion_->CorrectionOf(params->moveWith.get());
    const Transform& ct = camera.transform();
    // The engine looks down +z with x to the right; GL's eye looks down -z.
    const Mat4 camWorld =
        camCorrection * glm::translate(Mat4(1), ct.position()) * glm::mat4_cast(ct.rotation());
    // In the camera's matrix, column 3 is its position and column 2 its forward axis (+z).
    f.camPos = Vec3(camWorld[3]);
    f.camForward = glm::normalize(Vec3(camWorld[2]));
    // The z flip comes after the inverse: a point 5 units ahead has z = 5 in camera space and
    // becomes -5, where glm::perspective expects what is in view.
    const Mat4 view = glm::scale(Mat4(1), {1, 1, -1}) * glm::inverse(camWorld);
    // The limits keep the projection valid: near stays above 0 and far at least 1 beyond it, so
    // their difference is never 0.
    const float nearClip = std::max(camera.nearClip, 0.01f);
    const float farClip = std::max(camera.farClip, nearClip + 1);
    const Mat4 proj = glm::perspective(glm::radians(std::clamp(camera.fieldOfView, 1.0f, 170.0f)),
                                       float(width) / float(height), nearClip, farClip);
    f.viewProj = proj * view;
    f.view = ViewPlanes(f.viewProj);

    const Vec3 background(camera.background.r, camera.background.g, camera.background.b);
    // The three sky colours come from the background and are mixed as sRGB before Linear. A grey
    // of 0.5 gives 0.425 for the zenith and 0.775 for the horizon before conversion.
    f.zenith = Linear(background * 0.85f);
    f.horizon = Linear(glm::mix(background, Vec3(1), 0.55f));
    f.ground =
        Linear(glm::mix(glm::mix(background, Vec3(1), 0.5f), Vec3(0.4f, 0.38f, 0.34f), 0.6f));
    // A world without a Lighting object uses the type's default values.
    const Lighting defaults;
    const Lighting* lighting = world.FindObjectOfType<Lighting>();
    const Lighting& l = lighting ? *lighting : defaults;
    f.skyAmbient = glm::mix(f.zenith, f.horizon, 0.5f) * l.skyAmbient.value;
    f.groundAmbient =
        Linear(Vec3(l.groundColor.r, l.groundColor.g, l.groundColor.b)) * l.groundAmbient.value;
    // The density makes distance times density reach 1.2 at the fog distance or the far plane,
    // whichever is nearer: a limit of 120 gives 0.01, one of 60 gives 0.02.
    f.fogDensity = 1.2f / std::min(farClip, l.fogDistance.value);
    f.shadowRadius = l.shadowDistance.value;
    AddLights(world, f, l.sunStrength.value);
    return f;
}

// Chooses one sun and up to eight lamps from the enabled lights, in the order the world returns
// them.
void SceneRenderer::AddLights(World& world, Frame& f, float sunStrength) {
    // This sun stands unless an enabled directional light replaces it below, so a scene without
    // one is still lit.
    f.sunDir = glm::normalize(Vec3(-0.35f, -0.8f, 0.45f));
    f.sunColor = Vec3(1.0f, 0.93f, 0.82f) * sunStrength;
    bool sunFound = false;
    for (Light* l : world.FindObjectsOfType<Light>()) {
        if (!l->isActiveAndEnabled()) continue;
        // The colour is made linear before the intensity is applied, so doubling the intensity
        // doubles the light.
        const Vec3 c = Linear(Vec3(l->color.r, l->color.g, l->color.b)) * l->intensity;
        if (l->kind == LightKind::Directional) {
            // The first enabled directional light is the sun; later ones are skipped and do not
            // use up a lamp slot.
            if (sunFound) continue;
            sunFound = true;
            f.sunDir = glm::normalize(l->transform().forward());
            f.sunColor = c * sunStrength;
        } else if (f.lightCount < 8) {
            f.lightPos[f.lightCount] = l->transform().position();
            f.lightColor[f.lightCount] = c;
            f.lightRange[f.lightCount] = std::max(l->range, 0.1f);
            f.lightDir[f.lightCount] = glm::normalize(l->transform().forward());
            // A spot stores the cosine of half its angle: 60 degrees gives cos 30, about 0.866.
            // Other lamps get -2, which is below any cosine, so no direction counts as outside
            // their cone.
            f.lightCos[f.lightCount] =
                l->kind == LightKind::Spot
                    ? std::cos(glm::radians(std::clamp(l->spotAngle, 1.0f, 179.0f) / 2))
                    : -2.0f;
            ++f.lightCount;
        }
    }
}

// A pass that is switched off is neither begun nor ended, so its figures keep the defaults Draw
// set: no draw calls and a negative GPU time.
template <class DrawFn>
void SceneRenderer::Run(RenderPass& pass, const RenderPassSwitches& on, DrawFn&& draw) {
    if (!on.On(pass.kind())) return;
    pass.Begin(state_);
    draw(pass);
    pass.End(stats_);
}

void SceneRenderer::Draw(World& world, int width, int height) {
    stats_ = {};
    state_.Forget();  // the UI and the window used the context since
    Camera* camera = Camera::Main(world);
    // Without a camera or a window area there is no scene to draw; the window gets a plain dark
    // colour and the frame's figures stay empty.
    if (!camera || width <= 0 || height <= 0) {
        glClearColor(0.05f, 0.05f, 0.07f, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        return;
    }
    const RenderPasses* passes = world.FindService<RenderPasses>();
    const RenderPassSwitches on = passes ? passes->switches : RenderPassSwitches{};
    // Must run before MakeFrame and Collect, as both ask motion_ for corrections to the drawn
    // poses.
    motion_->Update(world);
    // Without the present pass the scene draws straight into the window.
    const float scale =
        on.On(RenderPassKind::Present) ? std::clamp(quality.resolutionScale, 0.25f, 1.0f) : 1.0f;
    // A window of 1280 x 720 at scale 0.5 gives 640 x 360; the lower limit of 1 keeps a tiny
    // window from asking for an empty target.
    const int w = std::max(1, int(float(width) * scale)),
              h = std::max(1, int(float(height) * scale));
    EnsureTargets(w, h);

    // The window's own size is passed, not w and h, so rounding of the scaled size does not
    // distort the picture.
    Frame f = MakeFrame(world, *camera, width, height);
    f.shadows = quality.shadows && shadowSize_ > 0 && on.On(RenderPassKind::Shadow);
    // Comes before Collect, because Add tests shadow casters against the planes set here.
    if (f.shadows) PlaceShadowBox(f);
    Collect(f, world);
    if (f.shadows) Run(shadowPass_, on, [&](RenderPass& p) { DrawShadowPass(p, f); });

    // If the scaled target could not be made, the scene is drawn at full size straight into the
    // window.
    const bool scaled = scale < 0.99f && sceneReady_;
    state_.BindFramebuffer(scaled ? sceneFbo_ : 0);
    state_.Viewport(scaled ? w : width, scaled ? h : height);
    state_.Apply(kOpaqueState);  // depth writes on for the clear
    // The sky covers every pixel the scene leaves; without it, a plain colour.
    const bool clearColor = scaled || !on.On(RenderPassKind::Sky);
    if (clearColor) glClearColor(0, 0, 0, 1);
    glClear(GL_DEPTH_BUFFER_BIT | (clearColor ? GL_COLOR_BUFFER_BIT : 0));
    // The order counts: the sky fills what the opaque pass left, and glass blends over both. Glass
    // writes no depth, so a sky drawn after it would paint over it.
    Run(opaquePass_, on, [&](RenderPass& p) { DrawOpaque(p, f); });
    Run(skyPass_, on, [&](RenderPass& p) { DrawSky(p, f); });
    if (!transparent_.empty())
        Run(transparentPass_, on, [&](RenderPass& p) { DrawTransparent(p, f); });
    if (scaled) Run(presentPass_, on, [&](RenderPass& p) { PresentScaled(p, width, height); });
    // Leaves no mesh's vertex array bound for later code to change by accident.
    state_.BindVertexArray(0);
    textures_.Purge();
}

// Rebuilds the frame's draw lists from the enabled mesh renderers. It needs the view planes, and
// with shadows on the shadow planes, to be ready in the frame.
void SceneRenderer::Collect(const Frame& f, World& world) {
    // The batches are emptied but not removed: batchIndex_ stores their positions, and the vectors
    // keep their memory for the next frame.
    for (Batch& b : batches_) {
        b.instances.clear();
        b.nearness.clear();
        b.casters.clear();
    }
    transparent_.clear();
    for (MeshRenderer* r : world.FindObjectsOfType<MeshRenderer>()) {
        if (!r->isActiveAndEnabled()) continue;
        AddRenderer(f, world, *r, motion_->CorrectionOf(&r->gameObject()));
    }
    // Far to near for glass and fades.
    std::sort(transparent_.begin(), transparent_.end(),
              [](const Transparent& a, const Transparent& b) { return a.distance > b.distance; });
    SortNearFirst();
}

// Near to far, and big ground planes after what stands on them: a software
// rasteriser then skips the shading of whatever the depth test hides.
void SceneRenderer::SortNearFirst() {
    // These members are scratch space, kept so that sorting does not allocate afresh each frame.
    std::vector<size_t>& order = sortOrder_;
    std::vector<Instance>& sorted = sortedInstances_;
    std::vector<float>& first = batchFirst_;
    first.assign(batches_.size(), 0);
    drawOrder_.clear();
    for (size_t bi = 0; bi < batches_.size(); ++bi) {
        Batch& b = batches_[bi];
        // A batch may hold only casters that are out of view. It is left out of the draw order
        // here, and DrawShadowPass still finds it in batches_.
        if (b.instances.empty()) continue;
        drawOrder_.push_back(bi);
        order.resize(b.instances.size());
        // Indices are sorted because instances and nearness are parallel arrays. Nearness of 9, 4,
        // 6 gives the order 1, 2, 0 and a batch distance of 4.
        for (size_t i = 0; i < order.size(); ++i) order[i] = i;
        std::sort(order.begin(), order.end(),
                  [&](size_t x, size_t y) { return b.nearness[x] < b.nearness[y]; });
        sorted.clear();
        for (size_t i : order) sorted.push_back(b.instances[i]);
        // Only the instances are reordered, so from here on nearness no longer lines up with them;
        // the next line therefore goes through order.
        b.instances.swap(sorted);
        first[bi] = b.nearness[order[0]];
    }
    std::sort(drawOrder_.begin(), drawOrder_.end(),
              [&](size_t x, size_t y) { return first[x] < first[y]; });
}

// Every drawn piece passes through here: it is culled, marked for lamps, and put in the
// transparent list or in the batch for its mesh and texture. The position `at` is used for sorting
// only, not for culling.
void SceneRenderer::Add(const GpuMesh* mesh, GLuint texture, const Instance& inst, bool transparent,
                        bool castsShadow, Vec3 at, const Frame& f) {
    // Culled by bounding sphere: whole meshes, never parts of one, so a
    // building is drawn while any of it can show.
    const float size = std::max({glm::length(Vec3(inst.model[0])), glm::length(Vec3(inst.model[1])),
                                 glm::length(Vec3(inst.model[2]))});
    const Vec3 center(inst.model * Vec4(mesh->center, 1));
    const float radius = mesh->radius * size;
    const bool seen = f.view.Touches(center, radius);
    // Tested apart from the view, as something off screen can throw a shadow into it.
    const bool casts = castsShadow && f.shadows && f.shadow.Touches(center, radius);
    if (!seen && !casts) return;
    // Only what a lamp can reach runs the shader's lamp loop: on a software
    // rasteriser that loop was a quarter of a frame.
    Instance lit = inst;
    lit.params.w = seen && ReachedByLamp(f, center, radius) ? 1.0f : 0.0f;
    const BatchKey key{mesh, texture};
    // Transparent pieces leave before the casters are filled, so they throw no shadow, whatever
    // castsShadow says.
    if (transparent) {
        if (seen) transparent_.push_back({key, lit, glm::length(at - f.camPos)});
        return;
    }
    // A new key gets the index of the batch about to be appended, so the push must follow at once
    // for index and batch to agree.
    auto [it, fresh] = batchIndex_.try_emplace(key, batches_.size());
    if (fresh) batches_.push_back({key, {}, {}, {}});
    Batch& b = batches_[it->second];
    if (casts) b.casters.push_back(inst);
    if (!seen) return;
    b.instances.push_back(lit);
    // Adding the scale puts large things later: ground scaled by 10 at distance 2 counts as 12,
    // after a crate of scale 1 at distance 5, which counts as 6.
    b.nearness.push_back(glm::length(at - f.camPos) + size);
}

// Tests the lamp's range sphere against the mesh's sphere, with squared lengths to spare the root:
// range 10 and radius 2 touch within 12. A spot's cone is not considered, so a lamp that points
// away still counts.
bool SceneRenderer::ReachedByLamp(const Frame& f, Vec3 center, float radius) {
    for (int i = 0; i < f.lightCount; ++i) {
        const float reach = f.lightRange[i] + radius;
        const Vec3 d = f.lightPos[i] - center;
        if (glm::dot(d, d) < reach * reach) return true;
    }
    return false;
}

// Turns one renderer into Add calls: one for a primitive, one per part for a prop, and one per
// node mesh for a model.
void SceneRenderer::AddRenderer(const Frame& f, World& world, const MeshRenderer& r,
                                const Mat4& correction) {
    const Material& m = r.material;
    // The correction is applied on the left, in world space, after the object's own placement.
    const Mat4 model = correction * r.transform().localToWorld();
    const Vec4 uv(m.mainTextureScale, m.mainTextureOffset);
    const Vec3 at(model[3]);
    if (r.mesh == MeshKind::Model) {
        AddModel(f, r, model);
        return;
    }
    if (r.mesh == MeshKind::Prop) {
        for (const PropPart& p : PropParts(r.prop)) {
            // An untinted part keeps its own colour but still takes the material's alpha, so the
            // whole prop fades together.
            const Color tint = p.tinted ? m.color : Color{1, 1, 1, m.color.a};
            const Color c{p.color.r * tint.r, p.color.g * tint.g, p.color.b * tint.b,
                          p.color.a * tint.a};
            // The parts share the prop's origin as their sorting point, and each one is culled by
            // its own sphere.
            Add(&meshes_[size_t(p.mesh)], 0,
                {model * p.matrix(), Linear(c), Vec4(std::max(p.emission, m.emission), 0, 0, 0),
                 Vec4(1, 1, 0, 0)},
                c.a < 0.99f, r.castShadows, at, f);
        }
        return;
    }
    // Mode 0 is plain colour, 1 a picture and 2 the detail pattern.
    int texMode = 0;
    GLuint texture = 0;
    float specular = 0;
    if (!m.mainTexture.empty()) {
        // "water" is drawn as the moving pattern unless the content brings a
        // picture of that name; any other missing picture is a content error.
        Images& images = world.Service<Images>();
        const bool drawn = m.mainTexture == "water" && !images.Has(m.mainTexture);
        if (auto picture = drawn ? nullptr : images.Find(m.mainTexture)) {
            texture = textures_.Get(state_, picture, true);
            // If the cache gives no texture, the surface falls back to its plain colour.
            texMode = texture ? 1 : 0;
        } else {
            // A texture the content does not have: a pattern still shows its scrolling.
            texture = detailTexture_;
            texMode = 2;
            specular = 0.6f;  // water and wet stone shine
        }
    }
    // The params hold emission, texture mode and specular; the last one stays 0 here because Add
    // sets it as the lamp flag. Alpha from 0.99 up counts as opaque.
    Add(&meshes_[size_t(r.mesh)], texture,
        {model, Linear(m.color), Vec4(m.emission, float(texMode), specular, 0), uv},
        m.color.a < 0.99f, r.castShadows, at, f);
}

// Poses a model, applies what the game asks of its nodes and materials, and adds each node's
// meshes. A model that is not found draws nothing.
void SceneRenderer::AddModel(const Frame& f, const MeshRenderer& r, const Mat4& model) {
    World& world = r.gameObject().world();
    std::shared_ptr<const Model> data = world.Service<Models>().Find(r.model);
    if (!data) return;
    GpuModel* gpu = Upload(data);
    const GameObject* o = &r.gameObject();

    // The animation the object's animator has chosen, by clip name.
    const ModelAnimation* anim = nullptr;
    // World time and looping are the defaults for a model with no running animator clip, which
    // plays its "Idle" animation if it has one.
    float animTime = f.time;
    bool loop = true;
    if (!data->animations.empty()) {
        if (Animator* a = InParents<Animator>(o); a && a->isActiveAndEnabled()) {
            anim = data->FindAnimation(a->currentClip());
            if (anim && a->state().clip()) {
                animTime = a->state().time();
                loop = a->state().wrap() != WrapMode::Once &&
                       a->state().wrap() != WrapMode::ClampForever;
            }
        }
        if (!anim) anim = data->FindAnimation("Idle");
    }
    // The pose goes into a member reused by each model, so it must be read before the next
    // AddModel call.
    data->Pose(anim, animTime, loop, pose_);
    std::vector<Mat4>& pose = pose_.world;

    // What game components ask: nodes turned (wheels), materials lit (lamps).
    const DrawParams* params = InParents<DrawParams>(o);
    // Must follow Pose, which supplies the matrices, and come before the loop below that reads
    // them.
    if (params) TurnNodes(*params, *data, motion_->RollOf(o), pose);
    const Material& m = r.material;
    for (size_t n = 0; n < data->nodes.size(); ++n) {
        const Mat4 matrix = model * pose[n];
        const Vec3 at(matrix[3]);
        for (int mi : data->nodes[n].meshes) {
            const ModelMesh& mesh = data->meshes[size_t(mi)];
            const ModelMaterial* mat =
                mesh.material >= 0 ? &data->materials[size_t(mesh.material)] : nullptr;
            Vec4 color =
                mat ? Vec4(mat->baseColor.r, mat->baseColor.g, mat->baseColor.b, mat->baseColor.a)
                    : Vec4(1);
            float emission =
                mat ? std::max({mat->emissive.x, mat->emissive.y, mat->emissive.z}) : 0.0f;
            // Only the material named "Paint" takes the renderer's colour; the others keep their
            // own and take just its alpha, so fades reach the whole model.
            if (mat && mat->name == "Paint")
                color *= Linear(m.color);
            else
                color.a *= m.color.a;
            if (mat && emission > 0) {
                // Splits the emissive colour into strength and hue: (2, 1, 0) gives emission 2 and
                // glow (1, 0.5, 0).
                const Vec3 glow = mat->emissive / std::max(emission, 1e-4f);
                // A glow request replaces the strength but not the hue, and the last match wins. A
                // material with no emissive colour does not get here, so a request cannot light
                // it.
                if (params)
                    for (const DrawParams::Glow& g : params->glows)
                        if (g.material == mat->name) emission = g.emission;
                color = Vec4(glm::mix(Vec3(color), glow, 0.5f), color.a);
            }
            GLuint texture = 0;
            int texMode = 0;
            // A texture index outside the uploaded list leaves the mesh in plain colour.
            if (mat && mat->texture >= 0 && size_t(mat->texture) < gpu->textures.size()) {
                texture = gpu->textures[size_t(mat->texture)];
                texMode = 1;
            }
            Add(&gpu->meshes[size_t(mi)], texture,
                {matrix, color, Vec4(std::max(emission, m.emission), float(texMode), 0.15f, 0),
                 Vec4(1, 1, 0, 0)},
                color.a < 0.99f, r.castShadows, at, f);
        }
    }
}

// Turns the nodes whose names start with a requested prefix, changing the pose in place. Only the
// matching node's own matrix changes, so child nodes, already posed in world, do not follow.
// Several matching turns add up.
void SceneRenderer::TurnNodes(const DrawParams& params, const Model& model, float roll,
                              std::vector<Mat4>& pose) {
    for (size_t i = 0; i < model.nodes.size(); ++i) {
        const std::string& name = model.nodes[i].name;
        for (const DrawParams::NodeTurn& t : params.turns) {
            if (!name.starts_with(t.prefix)) continue;
            // The node's height serves as the wheel's radius, as for a wheel standing on y = 0.
            // The minimum avoids division by zero or a negative radius.
            const float radius = std::max(0.1f, model.nodes[i].translation.y);
            Mat4 turn = glm::rotate(Mat4(1), t.yaw, Vec3(0, 1, 0));
            // Distance over radius is the angle in radians: a roll of 3.5 at radius 0.35 is 10.
            // The roll stands on the right of the yaw, so the wheel spins about its axle first and
            // is then steered.
            if (t.rolls) turn = turn * glm::rotate(Mat4(1), roll / radius, Vec3(1, 0, 0));
            // Multiplying on the right turns the node about its own pivot instead of the model's
            // origin.
            pose[i] = pose[i] * turn;
        }
    }
}

// Uploads the instances and draws them all in one call. Both the instance buffer and the attribute
// pointers are set anew each time, so nothing carries over from the last draw.
void SceneRenderer::DrawInstances(RenderPass& pass, const GpuMesh& mesh, const Instance* first,
                                  size_t count) {
    if (!count) return;
    state_.BindVertexArray(mesh.vao);
    // Each glVertexAttribPointer call below records the buffer bound at that moment, so this must
    // come first.
    glBindBuffer(GL_ARRAY_BUFFER, instanceVbo_);
    const size_t bytes = count * sizeof(Instance);
    // Orphan the buffer each draw so the driver never waits on the last one.
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(bytes), first, GL_STREAM_DRAW);
    const auto stride = GLsizei(sizeof(Instance));
    // A matrix takes four slots, one per column: 3 to 6, each a Vec4 further into the instance.
    for (GLuint c = 0; c < 4; ++c)
        glVertexAttribPointer(
            3 + c, 4, GL_FLOAT, GL_FALSE, stride,
            reinterpret_cast<const void*>(offsetof(Instance, model) + c * sizeof(Vec4)));
    glVertexAttribPointer(7, 4, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const void*>(offsetof(Instance, color)));
    glVertexAttribPointer(8, 4, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const void*>(offsetof(Instance, params)));
    glVertexAttribPointer(9, 4, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const void*>(offsetof(Instance, uv)));
    glDrawElementsInstanced(GL_TRIANGLES, mesh.count, GL_UNSIGNED_INT, nullptr, GLsizei(count));
    stats_.instances += int(count);
    // Three indices make a triangle: a mesh of 36 indices drawn 10 times counts as 120.
    pass.Counted(int64_t(mesh.count / 3) * int64_t(count));
}

void SceneRenderer::PlaceShadowBox(Frame& f) const {
    // An orthographic box from the sun over the ground around the camera,
    // reaching further ahead than behind. Snapped to whole texels so the
    // edges do not crawl as the camera moves.
    const float radius = f.shadowRadius;
    // With a radius of 70 and a level camera, the centre lies 35 ahead, so the box reaches about
    // 105 ahead and 35 behind.
    Vec3 center = f.camPos + Vec3(f.camForward.x, 0, f.camForward.z) * (radius / 2);
    center.y = 0;
    // lookAt needs an up vector that is not parallel to the view, so a nearly vertical sun uses z
    // instead.
    const Vec3 up = std::fabs(f.sunDir.y) > 0.99f ? Vec3(0, 0, 1) : Vec3(0, 1, 0);
    Mat4 lightView = glm::lookAt(center - f.sunDir * 150.0f, center, up);
    // The world width of one shadow texel: a radius of 70 on a 1024 map gives 140 / 1024, about
    // 0.137.
    const float texel = 2 * radius / float(shadowSize_);
    Vec4 origin = lightView * Vec4(0, 0, 0, 1);
    // Moves the view so that the world's origin falls on a whole texel. With texels of 0.5 and an
    // origin at 3.3, it rounds to 3.5 and the shift is 0.2.
    const Vec2 snap = glm::round(Vec2(origin) / texel) * texel - Vec2(origin);
    lightView = glm::translate(Mat4(1), Vec3(snap, 0)) * lightView;
    const Mat4 lightProj = glm::ortho(-radius, radius, -radius, radius, 1.0f, 400.0f);
    f.shadowMat = lightProj * lightView;
    // Its sides and far end; whatever stands between it and the sun casts into it.
    f.shadow = ViewPlanes(f.shadowMat, 5);
}

// Draws the casters' depth as the sun sees them. It leaves the shadow framebuffer bound, and Draw
// binds the scene's target afterwards.
void SceneRenderer::DrawShadowPass(RenderPass& pass, const Frame& f) {
    const Mat4& lightViewProj = f.shadowMat;

    state_.BindFramebuffer(shadowFbo_);
    state_.Viewport(shadowSize_, shadowSize_);
    glClear(GL_DEPTH_BUFFER_BIT);
    state_.UseProgram(depthProgram_);
    gl::SetUniform(depthProgram_[0], lightViewProj);
    // Goes through all batches and not drawOrder_, which leaves out those with casters but nothing
    // in view.
    for (const Batch& b : batches_)
        DrawInstances(pass, *b.key.mesh, b.casters.data(), b.casters.size());
}

// Both the opaque and transparent passes call this, as either can be switched off and the sky pass
// between them changes the program.
void SceneRenderer::SetFrameUniforms(const Frame& f) {
    const gl::Program& p = litProgram_;
    state_.UseProgram(p);
    gl::SetUniform(p[kViewProj], f.viewProj);
    gl::SetUniform(p[kShadowMat], f.shadowMat);
    // The value is the number of shadow taps: 0 for none, 4 for soft edges, 1 for hard ones.
    gl::SetUniform(p[kShadows], !f.shadows ? 0 : quality.softShadows ? 4 : 1);
    gl::SetUniform(p[kShadowTexel], shadowSize_ ? 1.0f / float(shadowSize_) : 0.0f);
    // One texel's width in world units, the same figure PlaceShadowBox snaps to; 0 when no map was
    // made, which also avoids the division.
    gl::SetUniform(p[kShadowNormalOffset],
                   shadowSize_ ? 2 * f.shadowRadius / float(shadowSize_) : 0.0f);
    gl::SetUniform(p[kSunDir], f.sunDir);
    gl::SetUniform(p[kSunColor], f.sunColor);
    gl::SetUniform(p[kSkyAmbient], f.skyAmbient);
    gl::SetUniform(p[kGroundAmbient], f.groundAmbient);
    gl::SetUniform(p[kFogColor], f.horizon);
    gl::SetUniform(p[kFogDensity], f.fogDensity);
    gl::SetUniform(p[kCamPos], f.camPos);
    gl::SetUniform(p[kLightCount], f.lightCount);
    // Only the filled part of the light arrays is sent.
    const auto n = size_t(f.lightCount);
    gl::SetUniform(p[kLightPos], std::span<const Vec3>(f.lightPos, n));
    gl::SetUniform(p[kLightColor], std::span<const Vec3>(f.lightColor, n));
    gl::SetUniform(p[kLightRange], std::span<const float>(f.lightRange, n));
    gl::SetUniform(p[kLightDir], std::span<const Vec3>(f.lightDir, n));
    gl::SetUniform(p[kLightCos], std::span<const float>(f.lightCos, n));
    // Samplers take texture unit numbers: the surface's picture is on unit 0, the shadow map on
    // unit 1.
    gl::SetUniform(p[kTex], 0);
    gl::SetUniform(p[kShadowMap], 1);
    state_.BindTexture(1, f.shadows ? shadowMap_ : 0);
}

void SceneRenderer::DrawOpaque(RenderPass& pass, const Frame& f) {
    SetFrameUniforms(f);
    for (size_t bi : drawOrder_) {
        const Batch& b = batches_[bi];
        state_.BindTexture(0, b.key.texture);
        DrawInstances(pass, *b.key.mesh, b.instances.data(), b.instances.size());
    }
}

void SceneRenderer::DrawTransparent(RenderPass& pass, const Frame& f) {
    SetFrameUniforms(f);
    // One draw per piece keeps the far-to-near order from Collect, which grouping by mesh would
    // break.
    for (const Transparent& t : transparent_) {
        state_.BindTexture(0, t.key.texture);
        DrawInstances(pass, *t.key.mesh, &t.instance, 1);
    }
}

void SceneRenderer::DrawSky(RenderPass& pass, const Frame& f) {
    // After the opaque pass: only pixels nothing covered pay for the sky.
    const gl::Program& p = skyProgram_;
    state_.UseProgram(p);
    // The inverse turns screen positions back into world positions, from which a view direction
    // for each pixel can be found.
    gl::SetUniform(p[kInvViewProj], glm::inverse(f.viewProj));
    gl::SetUniform(p[kZenith], f.zenith);
    gl::SetUniform(p[kHorizon], f.horizon);
    gl::SetUniform(p[kGround], f.ground);
    gl::SetUniform(p[kSkySunDir], f.sunDir);
    state_.BindVertexArray(emptyVao_);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    pass.Counted(1);
}

}  // namespace siren
