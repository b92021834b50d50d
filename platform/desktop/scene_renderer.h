// The forward renderer of the 3D scene: the main camera's view of every
// active MeshRenderer, lit by the scene's lights, under a gradient sky with
// distance fog and blob shadows. Needs a current GL 3.3 core context.
#pragma once

#include <epoxy/gl.h>

#include <array>

#include "platform/core/world.h"
#include "platform/desktop/gl_util.h"
#include "platform/render/render.h"

namespace siren {

class SceneRenderer {
public:
    SceneRenderer();  // throws std::runtime_error when a shader fails
    ~SceneRenderer();
    SceneRenderer(const SceneRenderer&) = delete;
    SceneRenderer& operator=(const SceneRenderer&) = delete;

    // Draws into the current framebuffer's viewport of width x height pixels.
    void Draw(World& world, int width, int height);

private:
    struct GpuMesh {
        GLuint vao = 0, vbo = 0, ebo = 0;
        GLsizei count = 0;
    };
    struct Frame;
    void DrawSky(const Frame& f);
    void DrawRenderer(const Frame& f, World& world, const MeshRenderer& r);
    void DrawShadows(const Frame& f, const std::vector<const MeshRenderer*>& renderers);

    std::array<GpuMesh, size_t(MeshKind::Prop)> meshes_{};
    struct DrawUniforms {
        GLint model, normalMat, color, emission, texMode, uvScale, uvOffset;
    };
    DrawUniforms lit_{};  // set per draw call: looked up once
    GLuint litProgram_ = 0, skyProgram_ = 0, shadowProgram_ = 0;
    GLuint emptyVao_ = 0;
    GLuint detailTexture_ = 0;  // stands in for a named texture that has no picture
    gl::TextureCache textures_;
};

}  // namespace siren
