// Renderers, materials, cameras and lights as data. The desktop backend
// draws them; tests read them.
#pragma once

#include <string>

#include "platform/core/world.h"

namespace siren {

struct Material {
    Color color{1, 1, 1, 1};
    std::string mainTexture;     // texture asset name, or empty
    Vec2 mainTextureOffset{0, 0};
    Vec2 mainTextureScale{1, 1};
    float emission = 0;
    static void Describe(Fields<Material>& f);

    // Texture offset by shader property name; only "_MainTex" exists.
    void SetTextureOffset(std::string_view property, Vec2 offset);
    [[nodiscard]] Vec2 GetTextureOffset(std::string_view property) const;
};

enum class MeshKind { Cube, Plane, Cylinder, Sphere, Capsule, Quad, Prop };
const EnumTable& SirenEnumTable(MeshKind*);

class MeshRenderer : public Component {
public:
    MeshKind mesh = MeshKind::Cube;
    std::string prop;  // a composite prop's name when mesh is Prop ("car", "tree", ...)
    Material material;
    bool castShadows = true;
};

class Camera : public Component {
public:
    float fieldOfView = 60;
    float nearClip = 0.3f;
    float farClip = 1000;
    Color background{0.55f, 0.7f, 0.9f, 1};
    int depth = 0;  // the enabled camera with the highest depth is drawn
    [[nodiscard]] static Camera* Main(const World& world);
};

enum class LightKind { Directional, Point, Spot };
const EnumTable& SirenEnumTable(LightKind*);

class Light : public Component {
public:
    LightKind kind = LightKind::Point;
    Color color{1, 1, 1, 1};
    float intensity = 1;
    float range = 10;
};

}  // namespace siren
