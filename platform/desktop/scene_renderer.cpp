#include "platform/desktop/scene_renderer.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/desktop/meshes.h"
#include "platform/render/images.h"

namespace siren {
namespace {

const char* const kLitVertex = R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUV;
uniform mat4 uModel;
uniform mat4 uViewProj;
uniform mat3 uNormalMat;
out vec3 vWorld;
out vec3 vNormal;
out vec2 vUV;
void main() {
    vec4 w = uModel * vec4(aPos, 1.0);
    vWorld = w.xyz;
    vNormal = uNormalMat * aNormal;
    vUV = aUV;
    gl_Position = uViewProj * w;
}
)";

const char* const kLitFragment = R"(#version 330 core
in vec3 vWorld;
in vec3 vNormal;
in vec2 vUV;
uniform vec4 uColor;
uniform float uEmission;
uniform int uTexMode;  // 0 plain, 1 the material's texture, 2 the detail pattern
uniform sampler2D uTex;
uniform vec2 uUVScale;
uniform vec2 uUVOffset;
uniform vec3 uSunDir;
uniform vec3 uSunColor;
uniform vec3 uSkyAmbient;
uniform vec3 uGroundAmbient;
uniform vec3 uFogColor;
uniform float uFogDensity;
uniform vec3 uCamPos;
uniform int uLightCount;
uniform vec3 uLightPos[8];
uniform vec3 uLightColor[8];
uniform float uLightRange[8];
uniform vec3 uLightDir[8];
uniform float uLightCos[8];  // a spot's cone; -1 for a point light
out vec4 oColor;
void main() {
    vec3 n = normalize(vNormal);
    vec4 base = uColor;
    vec2 uv = vUV * uUVScale + uUVOffset;
    if (uTexMode == 1) base *= texture(uTex, uv);
    else if (uTexMode == 2) base.rgb *= 0.75 + 0.5 * texture(uTex, uv * 4.0).r;
    vec3 light = mix(uGroundAmbient, uSkyAmbient, n.y * 0.5 + 0.5)
               + uSunColor * max(dot(n, -uSunDir), 0.0);
    for (int i = 0; i < uLightCount; ++i) {
        vec3 d = uLightPos[i] - vWorld;
        float dist = length(d);
        float att = clamp(1.0 - dist / uLightRange[i], 0.0, 1.0);
        float cone = dot(-d / max(dist, 1e-4), uLightDir[i]);
        att *= smoothstep(uLightCos[i], uLightCos[i] + 0.05, cone);
        light += uLightColor[i] * att * att * max(dot(n, d / max(dist, 1e-4)), 0.0);
    }
    vec3 c = base.rgb * light + base.rgb * uEmission;
    float fog = 1.0 - exp(-pow(length(vWorld - uCamPos) * uFogDensity, 2.0));
    oColor = vec4(mix(c, uFogColor, clamp(fog, 0.0, 1.0)), base.a);
}
)";

const char* const kShadowFragment = R"(#version 330 core
in vec3 vWorld;
in vec3 vNormal;
in vec2 vUV;
uniform float uStrength;
uniform vec3 uCamPos;
uniform float uFogDensity;
out vec4 oColor;
void main() {
    vec2 p = abs(vUV * 2.0 - 1.0);
    float d = pow(pow(p.x, 4.0) + pow(p.y, 4.0), 0.25);  // a rounded rectangle
    float fog = 1.0 - exp(-pow(length(vWorld - uCamPos) * uFogDensity, 2.0));
    oColor = vec4(0.0, 0.0, 0.0, uStrength * (1.0 - smoothstep(0.55, 1.0, d)) * (1.0 - fog));
}
)";

const char* const kSkyVertex = R"(#version 330 core
out vec2 vNdc;
void main() {
    vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2)) * 2.0 - 1.0;
    vNdc = p;
    gl_Position = vec4(p, 0.0, 1.0);
}
)";

const char* const kSkyFragment = R"(#version 330 core
in vec2 vNdc;
uniform mat4 uInvViewProj;
uniform vec3 uZenith;
uniform vec3 uHorizon;
uniform vec3 uGround;
uniform vec3 uSunDir;
out vec4 oColor;
void main() {
    vec4 a = uInvViewProj * vec4(vNdc, -1.0, 1.0);
    vec4 b = uInvViewProj * vec4(vNdc, 1.0, 1.0);
    vec3 d = normalize(b.xyz / b.w - a.xyz / a.w);
    vec3 c = d.y > 0.0 ? mix(uHorizon, uZenith, pow(d.y, 0.6))
                       : mix(uHorizon, uGround, clamp(-d.y * 4.0, 0.0, 1.0));
    float s = max(dot(d, -uSunDir), 0.0);
    c += vec3(1.0, 0.9, 0.7) * (pow(s, 600.0) * 1.5 + pow(s, 12.0) * 0.12);
    oColor = vec4(c, 1.0);
}
)";

Vec3 Rgb(Color c) {
    return {c.r, c.g, c.b};
}

GLint Loc(GLuint program, const char* name) {
    return glGetUniformLocation(program, name);
}

// Value noise for the detail pattern: soft blotches and ripples, tiling.
std::vector<unsigned char> DetailPixels(int size) {
    auto hash = [](int x, int y) {
        uint32_t h = uint32_t(x) * 374761393u + uint32_t(y) * 668265263u;
        h = (h ^ (h >> 13)) * 1274126177u;
        return float((h ^ (h >> 16)) & 0xffff) / 65535.0f;
    };
    const int cell = 8;
    const int cells = size / cell;
    std::vector<unsigned char> px(size_t(size) * size_t(size) * 4);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const float fx = float(x) / cell, fy = float(y) / cell;
            const int x0 = int(fx), y0 = int(fy);
            const float tx = fx - float(x0), ty = fy - float(y0);
            auto at = [&](int i, int j) { return hash((x0 + i) % cells, (y0 + j) % cells); };
            const float v = Lerp(Lerp(at(0, 0), at(1, 0), tx), Lerp(at(0, 1), at(1, 1), tx), ty);
            const auto b = static_cast<unsigned char>(std::clamp(v, 0.0f, 1.0f) * 255);
            unsigned char* p = &px[(size_t(y) * size_t(size) + size_t(x)) * 4];
            p[0] = p[1] = p[2] = b;
            p[3] = 255;
        }
    return px;
}

struct Pose {
    Vec3 bottom;     // where it stands
    Vec2 footprint;  // world x/z extent along its own axes
    float yaw = 0;   // radians
    float height = 0;
};

Pose PoseOf(const MeshRenderer& r) {
    const Transform& t = r.transform();
    const Vec3 size = r.localSize() * t.lossyScale();
    Pose p;
    p.bottom =
        r.mesh == MeshKind::Prop ? t.position() : t.TransformPoint({0, -r.localSize().y / 2, 0});
    p.footprint = {std::fabs(size.x), std::fabs(size.z)};
    p.height = std::fabs(size.y);
    const Vec3 f = t.forward();
    p.yaw = std::atan2(f.x, f.z);
    return p;
}

}  // namespace

struct SceneRenderer::Frame {
    Mat4 viewProj;
    Vec3 camPos;
    Vec3 sunDir;
    Vec3 sunColor;
    Vec3 zenith, horizon, ground;
    float fogDensity = 0;
    int lightCount = 0;
    Vec3 lightPos[8];
    Vec3 lightColor[8];
    float lightRange[8];
    Vec3 lightDir[8];
    float lightCos[8];
};

SceneRenderer::SceneRenderer() {
    litProgram_ = gl::MakeProgram(kLitVertex, kLitFragment, "scene");
    skyProgram_ = gl::MakeProgram(kSkyVertex, kSkyFragment, "sky");
    shadowProgram_ = gl::MakeProgram(kLitVertex, kShadowFragment, "shadow");
    lit_ = {Loc(litProgram_, "uModel"),   Loc(litProgram_, "uNormalMat"),
            Loc(litProgram_, "uColor"),   Loc(litProgram_, "uEmission"),
            Loc(litProgram_, "uTexMode"), Loc(litProgram_, "uUVScale"),
            Loc(litProgram_, "uUVOffset")};
    glGenVertexArrays(1, &emptyVao_);
    for (size_t k = 0; k < meshes_.size(); ++k) {
        const MeshData data = BuildPrimitive(MeshKind(k));
        GpuMesh& m = meshes_[k];
        glGenVertexArrays(1, &m.vao);
        glBindVertexArray(m.vao);
        glGenBuffers(1, &m.vbo);
        glBindBuffer(GL_ARRAY_BUFFER, m.vbo);
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(data.vertices.size() * sizeof(MeshVertex)),
                     data.vertices.data(), GL_STATIC_DRAW);
        glGenBuffers(1, &m.ebo);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.ebo);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(data.indices.size() * sizeof(uint32_t)),
                     data.indices.data(), GL_STATIC_DRAW);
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
        m.count = GLsizei(data.indices.size());
    }
    glBindVertexArray(0);
    const std::vector<unsigned char> detail = DetailPixels(64);
    detailTexture_ = gl::MakeTexture(64, 64, detail.data(), true, true);
}

SceneRenderer::~SceneRenderer() {
    for (GpuMesh& m : meshes_) {
        glDeleteBuffers(1, &m.vbo);
        glDeleteBuffers(1, &m.ebo);
        glDeleteVertexArrays(1, &m.vao);
    }
    glDeleteVertexArrays(1, &emptyVao_);
    glDeleteTextures(1, &detailTexture_);
    glDeleteProgram(litProgram_);
    glDeleteProgram(skyProgram_);
    glDeleteProgram(shadowProgram_);
}

void SceneRenderer::Draw(World& world, int width, int height) {
    Camera* camera = Camera::Main(world);
    if (!camera || width <= 0 || height <= 0) {
        glClearColor(0.05f, 0.05f, 0.07f, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        return;
    }
    const Transform& ct = camera->transform();
    Frame f;
    f.camPos = ct.position();
    // The engine looks down +z with x to the right; GL's eye looks down -z.
    const Mat4 camWorld = glm::translate(Mat4(1), f.camPos) * glm::mat4_cast(ct.rotation());
    const Mat4 view = glm::scale(Mat4(1), {1, 1, -1}) * glm::inverse(camWorld);
    const float nearClip = std::max(camera->nearClip, 0.01f);
    const float farClip = std::max(camera->farClip, nearClip + 1);
    const Mat4 proj = glm::perspective(glm::radians(std::clamp(camera->fieldOfView, 1.0f, 170.0f)),
                                       float(width) / float(height), nearClip, farClip);
    f.viewProj = proj * view;

    f.zenith = Rgb(camera->background);
    f.horizon = glm::mix(f.zenith, Vec3(1), 0.45f);
    f.ground = glm::mix(f.horizon, Vec3(0.35f, 0.33f, 0.3f), 0.6f);
    f.fogDensity = 1.5f / std::min(farClip, 700.0f);
    f.sunDir = glm::normalize(Vec3(-0.35f, -0.8f, 0.45f));
    f.sunColor = Vec3(0.8f, 0.77f, 0.7f);
    bool sunFound = false;
    for (Light* l : world.FindObjectsOfType<Light>()) {
        if (!l->isActiveAndEnabled()) continue;
        const Vec3 c = Rgb(l->color) * l->intensity;
        if (l->kind == LightKind::Directional) {
            if (sunFound) continue;
            sunFound = true;
            f.sunDir = glm::normalize(l->transform().forward());
            f.sunColor = c * 0.8f;
        } else if (f.lightCount < 8) {
            f.lightPos[f.lightCount] = l->transform().position();
            f.lightColor[f.lightCount] = c;
            f.lightRange[f.lightCount] = std::max(l->range, 0.1f);
            f.lightDir[f.lightCount] = glm::normalize(l->transform().forward());
            f.lightCos[f.lightCount] =
                l->kind == LightKind::Spot
                    ? std::cos(glm::radians(std::clamp(l->spotAngle, 1.0f, 179.0f) / 2))
                    : -2.0f;
            ++f.lightCount;
        }
    }

    glViewport(0, 0, width, height);
    glDisable(GL_CULL_FACE);  // planes and quads are seen from both sides
    glClear(GL_DEPTH_BUFFER_BIT);
    DrawSky(f);

    std::vector<const MeshRenderer*> opaque, transparent;
    for (MeshRenderer* r : world.FindObjectsOfType<MeshRenderer>()) {
        if (!r->isActiveAndEnabled()) continue;
        (r->material.color.a < 0.99f ? transparent : opaque).push_back(r);
    }

    glUseProgram(litProgram_);
    glUniformMatrix4fv(Loc(litProgram_, "uViewProj"), 1, GL_FALSE, &f.viewProj[0][0]);
    glUniform3fv(Loc(litProgram_, "uSunDir"), 1, &f.sunDir[0]);
    glUniform3fv(Loc(litProgram_, "uSunColor"), 1, &f.sunColor[0]);
    const Vec3 skyAmbient = glm::mix(f.horizon, Vec3(1), 0.3f) * 0.5f;
    const Vec3 groundAmbient = Vec3(0.3f, 0.28f, 0.26f);
    glUniform3fv(Loc(litProgram_, "uSkyAmbient"), 1, &skyAmbient[0]);
    glUniform3fv(Loc(litProgram_, "uGroundAmbient"), 1, &groundAmbient[0]);
    glUniform3fv(Loc(litProgram_, "uFogColor"), 1, &f.horizon[0]);
    glUniform1f(Loc(litProgram_, "uFogDensity"), f.fogDensity);
    glUniform3fv(Loc(litProgram_, "uCamPos"), 1, &f.camPos[0]);
    glUniform1i(Loc(litProgram_, "uLightCount"), f.lightCount);
    if (f.lightCount > 0) {
        glUniform3fv(Loc(litProgram_, "uLightPos"), f.lightCount, &f.lightPos[0][0]);
        glUniform3fv(Loc(litProgram_, "uLightColor"), f.lightCount, &f.lightColor[0][0]);
        glUniform1fv(Loc(litProgram_, "uLightRange"), f.lightCount, f.lightRange);
        glUniform3fv(Loc(litProgram_, "uLightDir"), f.lightCount, &f.lightDir[0][0]);
        glUniform1fv(Loc(litProgram_, "uLightCos"), f.lightCount, f.lightCos);
    }
    glUniform1i(Loc(litProgram_, "uTex"), 0);

    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    for (const MeshRenderer* r : opaque) DrawRenderer(f, world, *r);

    DrawShadows(f, opaque);

    // Glass and fades last, far to near, over what is behind them.
    std::sort(transparent.begin(), transparent.end(), [&](auto* a, auto* b) {
        return glm::length(a->transform().position() - f.camPos) >
               glm::length(b->transform().position() - f.camPos);
    });
    glUseProgram(litProgram_);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_FALSE);
    for (const MeshRenderer* r : transparent) DrawRenderer(f, world, *r);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glBindVertexArray(0);
    textures_.Purge();
}

void SceneRenderer::DrawSky(const Frame& f) {
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glUseProgram(skyProgram_);
    const Mat4 inv = glm::inverse(f.viewProj);
    glUniformMatrix4fv(Loc(skyProgram_, "uInvViewProj"), 1, GL_FALSE, &inv[0][0]);
    glUniform3fv(Loc(skyProgram_, "uZenith"), 1, &f.zenith[0]);
    glUniform3fv(Loc(skyProgram_, "uHorizon"), 1, &f.horizon[0]);
    glUniform3fv(Loc(skyProgram_, "uGround"), 1, &f.ground[0]);
    glUniform3fv(Loc(skyProgram_, "uSunDir"), 1, &f.sunDir[0]);
    glBindVertexArray(emptyVao_);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glDepthMask(GL_TRUE);
}

void SceneRenderer::DrawRenderer(const Frame&, World& world, const MeshRenderer& r) {
    const Material& m = r.material;
    const Mat4 model = r.transform().localToWorld();
    auto draw = [&](MeshKind kind, const Mat4& matrix, Color color, float emission, int texMode,
                    GLuint texture) {
        const glm::mat3 normalMat = glm::transpose(glm::inverse(glm::mat3(matrix)));
        glUniformMatrix4fv(lit_.model, 1, GL_FALSE, &matrix[0][0]);
        glUniformMatrix3fv(lit_.normalMat, 1, GL_FALSE, &normalMat[0][0]);
        glUniform4f(lit_.color, color.r, color.g, color.b, color.a);
        glUniform1f(lit_.emission, emission);
        glUniform1i(lit_.texMode, texMode);
        glUniform2f(lit_.uvScale, m.mainTextureScale.x, m.mainTextureScale.y);
        glUniform2f(lit_.uvOffset, m.mainTextureOffset.x, m.mainTextureOffset.y);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, texture);
        const GpuMesh& g = meshes_[size_t(kind)];
        glBindVertexArray(g.vao);
        glDrawElements(GL_TRIANGLES, g.count, GL_UNSIGNED_INT, nullptr);
    };
    if (r.mesh == MeshKind::Prop) {
        for (const PropPart& p : PropParts(r.prop)) {
            const Color tint = p.tinted ? m.color : Color{1, 1, 1, m.color.a};
            const Color c{p.color.r * tint.r, p.color.g * tint.g, p.color.b * tint.b,
                          p.color.a * tint.a};
            draw(p.mesh, model * p.matrix(), c, std::max(p.emission, m.emission), 0, 0);
        }
        return;
    }
    int texMode = 0;
    GLuint texture = 0;
    if (!m.mainTexture.empty()) {
        if (auto picture = world.Service<Images>().Find(m.mainTexture)) {
            texture = textures_.Get(picture, true);
            texMode = texture ? 1 : 0;
        } else {
            // A texture the content does not have: a pattern still shows its scrolling.
            texture = detailTexture_;
            texMode = 2;
        }
    }
    draw(r.mesh, model, m.color, m.emission, texMode, texture);
}

void SceneRenderer::DrawShadows(const Frame& f, const std::vector<const MeshRenderer*>& renderers) {
    glUseProgram(shadowProgram_);
    glUniformMatrix4fv(Loc(shadowProgram_, "uViewProj"), 1, GL_FALSE, &f.viewProj[0][0]);
    glUniform3fv(Loc(shadowProgram_, "uCamPos"), 1, &f.camPos[0]);
    glUniform1f(Loc(shadowProgram_, "uFogDensity"), f.fogDensity);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_FALSE);
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(-2, -2);
    glBindVertexArray(meshes_[size_t(MeshKind::Plane)].vao);
    for (const MeshRenderer* r : renderers) {
        if (!r->castShadows || r->mesh == MeshKind::Plane || r->mesh == MeshKind::Quad) continue;
        const Pose p = PoseOf(*r);
        // Slabs (roads, kerbs) lie flat; huge things would darken whole blocks.
        if (p.height < 0.25f * std::min(p.footprint.x, p.footprint.y)) continue;
        if (std::max(p.footprint.x, p.footprint.y) > 40) continue;
        const float grow =
            r->mesh == MeshKind::Prop && r->prop == PropKind::Building ? 1.15f : 1.35f;
        const Mat4 model =
            glm::translate(Mat4(1), p.bottom + Vec3(0, 0.03f, 0)) *
            glm::rotate(Mat4(1), p.yaw, Vec3(0, 1, 0)) *
            glm::scale(Mat4(1), Vec3(p.footprint.x * grow / 10, 1, p.footprint.y * grow / 10));
        glUniformMatrix4fv(Loc(shadowProgram_, "uModel"), 1, GL_FALSE, &model[0][0]);
        glUniform1f(Loc(shadowProgram_, "uStrength"), 0.45f);
        glDrawElements(GL_TRIANGLES, meshes_[size_t(MeshKind::Plane)].count, GL_UNSIGNED_INT,
                       nullptr);
    }
    glDisable(GL_POLYGON_OFFSET_FILL);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
}

}  // namespace siren
