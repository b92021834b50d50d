// The forward renderer of the 3D scene: the main camera's view of every
// active MeshRenderer (primitives, props and glTF models), in passes a
// reader can find and switch off:
//   shadow   the sun's depth map around the camera (soft-edged when sampled)
//   opaque   instanced draws, one per mesh and texture, lit in linear light,
//            nearest first so the depth test spares hidden pixels their shading
//   sky      gradient and sun behind what was drawn
//   transparent  glass and fades, far to near
//   scaled   below a resolution scale of 1, the smaller picture stretched
//            over the window by a textured full-screen triangle
// Moving bodies are drawn between their last two fixed steps, so motion is
// smooth at any frame rate; the renderer only reads the world. Needs a
// current GL 3.3 core or OpenGL ES 3.0 context.
#pragma once

#include <array>
#include <filesystem>
#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/core/content_dir.h"
#include "platform/core/world.h"
#include "platform/desktop/render_pass.h"
#include "platform/desktop/render_quality.h"
#include "platform/gl/gl.h"
#include "platform/render/model.h"
#include "platform/render/render.h"

namespace siren {

class BodyMotion;

class SceneRenderer {
public:
    // Shader files from `shaders`; throws std::runtime_error (file:line and
    // the driver's words) when one fails.
    explicit SceneRenderer(const std::filesystem::path& shaders = ContentDir() / "shaders");
    ~SceneRenderer();
    SceneRenderer(const SceneRenderer&) = delete;
    SceneRenderer& operator=(const SceneRenderer&) = delete;

    RenderQuality quality;

    // Draws into the default framebuffer's viewport of width x height pixels.
    void Draw(World& world, int width, int height);
    [[nodiscard]] const RenderStats& stats() const { return stats_; }

private:
    struct GpuMesh {
        GLuint vao = 0, vbo = 0, ebo = 0;
        GLsizei count = 0;
        Vec3 center{0};  // bounding sphere, in the mesh's own space
        float radius = 0;
    };
    struct GpuModel {
        std::weak_ptr<const Model> model;
        std::vector<GpuMesh> meshes;  // one per ModelMesh
        std::vector<GLuint> textures;
    };
    // Per instance: the model matrix, colour (linear), and
    // (emission, texMode, specular, reached by a lamp), uv scale and offset.
    struct Instance {
        Mat4 model;
        Vec4 color;
        Vec4 params;
        Vec4 uv;
    };
    struct BatchKey {
        const GpuMesh* mesh;
        GLuint texture;
        bool operator==(const BatchKey&) const = default;
    };
    struct BatchKeyHash {
        size_t operator()(const BatchKey& k) const {
            return std::hash<const void*>()(k.mesh) ^ (size_t(k.texture) * 0x9e3779b97f4a7c15ull);
        }
    };
    struct Batch {
        BatchKey key;
        std::vector<Instance> instances;
        std::vector<float> nearness;    // per instance: distance to its far side, for the order
        std::vector<Instance> casters;  // into the shadow map: those in the sun's box
    };
    struct Transparent {
        BatchKey key;
        Instance instance;
        float distance;
    };
    struct Frame;

    void Collect(const Frame& f, World& world);
    void SortNearFirst();
    void AddRenderer(const Frame& f, World& world, const MeshRenderer& r, const Mat4& correction);
    void AddModel(const Frame& f, const MeshRenderer& r, const Mat4& model);
    static void TurnNodes(const DrawParams& params, const Model& model, float roll,
                          std::vector<Mat4>& pose);
    void Add(const GpuMesh* mesh, GLuint texture, const Instance& inst, bool transparent,
             bool castsShadow, Vec3 at, const Frame& f);
    static bool ReachedByLamp(const Frame& f, Vec3 center, float radius);
    [[nodiscard]] Frame MakeFrame(World& world, const Camera& camera, int width, int height) const;
    static void AddLights(World& world, Frame& f, float sunStrength);
    template <class DrawFn>
    void Run(RenderPass& pass, const RenderPassSwitches& on, DrawFn&& draw);
    void PlaceShadowBox(Frame& f) const;
    void DrawShadowPass(RenderPass& pass, const Frame& f);
    void DrawOpaque(RenderPass& pass, const Frame& f);
    void DrawTransparent(RenderPass& pass, const Frame& f);
    void DrawSky(RenderPass& pass, const Frame& f);
    void UploadMesh(GpuMesh& m, const void* vertices, size_t vertexCount, const uint32_t* indices,
                    size_t indexCount);
    void DrawInstances(RenderPass& pass, const GpuMesh& mesh, const Instance* first, size_t count);
    void SetFrameUniforms(const Frame& f);
    GpuModel* Upload(const std::shared_ptr<const Model>& model);
    void EnsureTargets(int width, int height);
    void EnsureSceneTarget(int width, int height);
    void PresentScaled(RenderPass& pass, int width, int height);

    std::array<GpuMesh, size_t(MeshKind::Prop)> meshes_{};
    std::unordered_map<const Model*, GpuModel> models_;
    std::unordered_map<BatchKey, size_t, BatchKeyHash> batchIndex_;
    std::vector<Batch> batches_;
    std::vector<size_t> drawOrder_;  // batches_, nearest first
    std::vector<Transparent> transparent_;
    // Kept from frame to frame so a frame allocates nothing.
    Model::PoseBuffers pose_;
    std::vector<size_t> sortOrder_;
    std::vector<Instance> sortedInstances_;
    std::vector<float> batchFirst_;
    std::unique_ptr<BodyMotion> motion_;

    gl::StateCache state_;
    gl::Program litProgram_, skyProgram_, depthProgram_, presentProgram_;
    RenderPass shadowPass_, opaquePass_, skyPass_, transparentPass_, presentPass_;
    GLuint emptyVao_ = 0;
    GLuint instanceVbo_ = 0;
    size_t instanceCapacity_ = 0;
    GLuint detailTexture_ = 0;  // stands in for a named texture that has no picture
    GLuint shadowFbo_ = 0, shadowMap_ = 0;
    int shadowSize_ = 0;
    // A resolution scale below 1 draws into sceneFbo_ (multisampled like the
    // window), resolved into sceneTexture_, which a full-screen pass stretches
    // over the window: GL refuses to blit into a multisampled window.
    GLuint sceneFbo_ = 0, sceneColor_ = 0, sceneDepth_ = 0;
    GLuint resolveFbo_ = 0, sceneTexture_ = 0;
    int sceneWidth_ = 0, sceneHeight_ = 0, sceneSamples_ = -1;
    bool sceneReady_ = false;
    gl::TextureCache textures_;
    RenderStats stats_;
};

}  // namespace siren
