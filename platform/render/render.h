// Renderers, materials, cameras and lights as data. The desktop backend
// draws them; tests read them.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/world.h"

namespace siren {

// A renderer's own material: a value, so changing one renderer's colour or
// texture offset never touches another's.
struct Material {
    Color color{1, 1, 1, 1};
    std::string mainTexture;  // texture asset name (content/images/), or empty
    Vec2 mainTextureOffset{0, 0};
    Vec2 mainTextureScale{1, 1};
    float emission = 0;
    static void Describe(Fields<Material>& f);

    // Texture offset by shader property name; only "_MainTex" exists. Another
    // name changes nothing and logs an error (once per name).
    void SetTextureOffset(std::string_view property, Vec2 offset);
    [[nodiscard]] Vec2 GetTextureOffset(std::string_view property) const;
};

// Model draws the glTF file that `model` names (content/models/<model>.glb).
enum class MeshKind { Cube, Plane, Cylinder, Sphere, Capsule, Quad, Prop, Model };
const EnumTable& SirenEnumTable(MeshKind*);

// Composite props: shapes the desktop renderer builds from primitives.
enum class PropKind { Car, Van, Tree, Lamp, Building, Person, Barrier };
const EnumTable& SirenEnumTable(PropKind*);  // "car", "van", "tree", ...

struct PropInfo {
    PropKind kind;
    const char* name;
    Vec3 size;  // nominal extent in metres, standing on y = 0, facing +z
};
[[nodiscard]] const std::vector<PropInfo>& PropTable();
[[nodiscard]] const PropInfo& PropInfoOf(PropKind kind);

// The local extent of a primitive: unit cube, sphere and quad; cylinder and
// capsule 2 tall; the plane 10 x 10 and flat.
[[nodiscard]] Vec3 MeshSize(MeshKind mesh);

class MeshRenderer : public Component {
public:
    MeshKind mesh = MeshKind::Cube;
    PropKind prop = PropKind::Car;  // which composite, when mesh is Prop
    std::string model;              // which model file, when mesh is Model
    Material material;
    bool castShadows = true;

    // The local extent of what this renderer draws (before the transform's scale).
    [[nodiscard]] Vec3 localSize() const;
};

class Camera : public Component {
public:
    float fieldOfView = 60;  // vertical, degrees
    float nearClip = 0.3f;
    float farClip = 1000;
    Color background{0.55f, 0.7f, 0.9f, 1};
    int depth = 0;
    // The drawn camera: highest depth among enabled cameras on active
    // objects, the first created on a tie; nullptr when there is none.
    [[nodiscard]] static Camera* Main(const World& world);

    void OnEnable() override;
    void OnDisable() override;
};

// What game components tell the renderer about an object, as plain values
// written each frame: the renderer knows no game rules. Read on a model's
// object or its nearest ancestor that has one.
class DrawParams : public Component {
public:
    // Model nodes whose name starts with `prefix`, turned after the pose:
    // `yaw` radians about their up axis, then, when `rolls`, rolled forward
    // like a wheel by the distance the object was drawn moving (over the
    // node's height above the model's origin).
    struct NodeTurn {
        std::string prefix;
        float yaw = 0;
        bool rolls = false;
    };
    std::vector<NodeTurn> turns;
    // The emission of the model's materials of that name, over the file's.
    struct Glow {
        std::string material;
        float emission = 0;
    };
    std::vector<Glow> glows;
    // Drawn as moved by this object's drawn pose (a camera that follows a
    // moving body moves with it between steps).
    ObjectRef moveWith;

    // Finds the entry of that name, adding it the first time.
    NodeTurn& Turn(std::string_view prefix);
    void SetGlow(std::string_view material, float emission);
};

enum class LightKind { Directional, Point, Spot };
const EnumTable& SirenEnumTable(LightKind*);

class Light : public Component {
public:
    LightKind kind = LightKind::Point;
    Color color{1, 1, 1, 1};
    float intensity = 1;
    float range = 10;
    float spotAngle = 30;  // degrees, spot lights only
};

[[nodiscard]] std::string BoundedProblem(float v, float lo, float hi);

// A float field that refuses, where the file says it, a value outside
// [Lo, Hi]: a light or fog value the picture cannot show.
template <int Lo, int Hi>
struct Bounded {
    float value;
};

template <int Lo, int Hi>
struct FieldCodec<Bounded<Lo, Hi>> {
    static constexpr const char* kType = "float";
    template <JsonLike J>
    static void Load(Bounded<Lo, Hi>& out, const J& j, FieldReader& r) {
        float v = 0;
        LoadWith(v, j, r);
        if (!(v >= float(Lo) && v <= float(Hi)))
            throw FieldError(BoundedProblem(v, float(Lo), float(Hi)));
        out.value = v;
    }
    static void Save(const Bounded<Lo, Hi>& v, Json& out) { JsonSet(out, double(v.value)); }
};

// What lights a scene besides its lamps: the sun's strength, the sky's and
// the ground's share of light in the shade, how far the air fades and how
// far shadows reach. The first one found serves the scene; a scene without
// one gets these values, and a sun from above when it has no directional
// Light either.
class Lighting : public Component {
public:
    Bounded<0, 8> sunStrength{1.6f};            // times the directional light's colour
    Bounded<0, 4> skyAmbient{0.75f};            // times the sky's colour, on faces turned up
    Color groundColor{0.42f, 0.38f, 0.33f, 1};  // bounced light, on faces turned down
    Bounded<0, 4> groundAmbient{0.6f};
    Bounded<1, 100000> fogDistance{
        700};  // metres to three quarters fog (at most the camera's far clip)
    Bounded<10, 500> shadowDistance{70};  // metres from the shadow box's centre to its side
};

// A frame's passes, in the order they draw.
enum class RenderPassKind : uint8_t { Shadow, Opaque, Sky, Transparent, Present, Ui };
inline constexpr size_t kRenderPassCount = 6;
inline constexpr std::array<std::string_view, kRenderPassCount> kRenderPassNames = {
    "shadow", "opaque", "sky", "transparent", "present", "ui"};

[[nodiscard]] inline std::optional<RenderPassKind> RenderPassByName(std::string_view name) {
    for (size_t i = 0; i < kRenderPassCount; ++i)
        if (kRenderPassNames[i] == name) return RenderPassKind(i);
    return std::nullopt;
}

// Which passes draw. A pass that is off costs nothing; "present" off draws
// the scene straight into the window at full size.
struct RenderPassSwitches {
    std::array<bool, kRenderPassCount> on{true, true, true, true, true, true};
    [[nodiscard]] bool On(RenderPassKind k) const { return on[size_t(k)]; }
    void Set(RenderPassKind k, bool value) { on[size_t(k)] = value; }
};

// The switches as a world service, for tools and tests.
struct RenderPasses : WorldService {
    explicit RenderPasses(World&) {}
    RenderPassSwitches switches;
};

}  // namespace siren
