/*
 * Gives renderers, materials, cameras and lights their names in files, and answers the questions
 * others ask of them: how big a shape is, which camera is drawn. The describe blocks pair each
 * field name with a member, while the enum and prop tables are built on first use and shared after
 * that. Cameras add and remove themselves in a per-world list as they are enabled and disabled,
 * and the choice of main camera reads only that list. Nothing here draws.
 */
#include "platform/render/render.h"

#include <cstdio>
#include <set>

#include "platform/core/log.h"

namespace siren {

// ---------------------------------------------------------------- materials

void Material::Describe(Fields<Material>& f) {
    f.field("color", &Material::color);
    f.field("mainTexture", &Material::mainTexture);
    f.field("mainTextureOffset", &Material::mainTextureOffset);
    f.field("mainTextureScale", &Material::mainTextureScale);
    f.field("emission", &Material::emission);
}

namespace {

constexpr std::string_view kMainTexture = "_MainTex";

bool IsMainTexture(std::string_view property) {
    if (property == kMainTexture) return true;
    // Scrolling scripts call this every frame: one line per wrong name is enough.
    static std::set<std::string, std::less<>> reported;  // main thread only
    if (reported.insert(std::string(property)).second)
        Log::Error("Material has no texture property \"" + std::string(property) +
                   "\"; the only one is \"_MainTex\".");
    return false;
}

}  // namespace

void Material::SetTextureOffset(std::string_view property, Vec2 offset) {
    if (IsMainTexture(property)) mainTextureOffset = offset;
}

// An unknown name reads as a zero offset. It shares the setter's record of reported names, so a
// name already logged there is not logged again here.
Vec2 Material::GetTextureOffset(std::string_view property) const {
    return IsMainTexture(property) ? mainTextureOffset : Vec2{0, 0};
}

// ---------------------------------------------------------------- meshes

const EnumTable& SirenEnumTable(MeshKind*) {
    // The unnamed pointer parameter is never read: its type only picks the overload for this enum.
    static const EnumTable table{
        {"Cube", int(MeshKind::Cube)},         {"Plane", int(MeshKind::Plane)},
        {"Cylinder", int(MeshKind::Cylinder)}, {"Sphere", int(MeshKind::Sphere)},
        {"Capsule", int(MeshKind::Capsule)},   {"Quad", int(MeshKind::Quad)},
        {"Prop", int(MeshKind::Prop)},         {"Model", int(MeshKind::Model)}};
    return table;
}

// The single source for prop names and sizes. Order matters in one place: the first entry is what
// PropInfoOf falls back to.
const std::vector<PropInfo>& PropTable() {
    static const std::vector<PropInfo> table{
        {PropKind::Car, "car", {1.8f, 1.5f, 4.2f}},
        {PropKind::Van, "van", {2.0f, 2.3f, 5.0f}},
        {PropKind::Tree, "tree", {3.0f, 6.0f, 3.0f}},
        {PropKind::Lamp, "lamp", {0.4f, 5.0f, 0.4f}},
        {PropKind::Building, "building", {10.0f, 15.0f, 10.0f}},
        {PropKind::Person, "person", {0.5f, 1.8f, 0.3f}},
        {PropKind::Barrier, "barrier", {2.0f, 1.0f, 0.3f}},
    };
    return table;
}

const PropInfo& PropInfoOf(PropKind kind) {
    for (const PropInfo& p : PropTable())
        if (p.kind == kind) return p;
    return PropTable().front();
}

const EnumTable& SirenEnumTable(PropKind*) {
    // Built from PropTable, so a prop added there gets its file name here without a second list to
    // keep in step.
    static const EnumTable table = [] {
        EnumTable t;
        for (const PropInfo& p : PropTable()) t.push_back({p.name, int(p.kind)});
        return t;
    }();
    return table;
}

Vec3 MeshSize(MeshKind mesh) {
    switch (mesh) {
        case MeshKind::Plane:
            return {10, 0, 10};
        case MeshKind::Cylinder:
        case MeshKind::Capsule:
            return {1, 2, 1};
        case MeshKind::Quad:
            return {1, 1, 0};
        case MeshKind::Cube:
        case MeshKind::Sphere:
        case MeshKind::Prop:
        case MeshKind::Model:
            // These share the unit size below. For Prop the real extent comes from localSize, and
            // a Model gets 1 x 1 x 1 whatever file it names.
            break;
    }
    return {1, 1, 1};
}

// With mesh Prop and prop Van this gives 2.0 x 2.3 x 5.0; with mesh Cube the same prop value is
// ignored and the size is 1 x 1 x 1.
Vec3 MeshRenderer::localSize() const {
    return mesh == MeshKind::Prop ? PropInfoOf(prop).size : MeshSize(mesh);
}

SIREN_COMPONENT(MeshRenderer) {
    c.field("mesh", &MeshRenderer::mesh);
    c.field("prop", &MeshRenderer::prop);
    c.field("model", &MeshRenderer::model);
    c.field("material", &MeshRenderer::material);
    c.field("castShadows", &MeshRenderer::castShadows);
}

// The returned reference points into the vector, so a later call that adds an entry can leave it
// dangling: use it before asking for another prefix.
DrawParams::NodeTurn& DrawParams::Turn(std::string_view prefix) {
    for (NodeTurn& t : turns)
        if (t.prefix == prefix) return t;
    return turns.emplace_back(NodeTurn{std::string(prefix)});
}

void DrawParams::SetGlow(std::string_view material, float emission) {
    for (Glow& g : glows)
        if (g.material == material) {
            // Overwriting in place keeps the list from growing when the glow is set each frame.
            g.emission = emission;
            return;
        }
    glows.push_back({std::string(material), emission});
}

// No fields are named here: code fills these values while the world runs.
SIREN_COMPONENT(DrawParams) {}

// ---------------------------------------------------------------- cameras and lights

namespace {

// Whether a comes before b in creation order (objects, then components).
bool CreatedBefore(const Camera& a, const Camera& b) {
    const GameObject& oa = a.gameObject();
    const GameObject& ob = b.gameObject();
    if (&oa != &ob) return oa.creationOrder() < ob.creationOrder();
    // On one object, whichever camera comes first in its component list wins.
    for (const Component* c : oa.components()) {
        if (c == &a) return true;
        if (c == &b) return false;
    }
    return false;
}

// The enabled cameras on active objects, in no order: Main is asked every
// frame (audio, renderer, bot), and a world has a few cameras among many
// component classes.
struct EnabledCameras final : WorldService {
    explicit EnabledCameras(World&) {}
    std::vector<Camera*> cameras;
};

}  // namespace

void Camera::OnEnable() {
    // The list holds raw pointers, so OnDisable must run before a camera is destroyed.
    world().Service<EnabledCameras>().cameras.push_back(this);
}

void Camera::OnDisable() {
    if (auto* list = world().FindService<EnabledCameras>()) std::erase(list->cameras, this);
}

Camera* Camera::Main(const World& world) {
    const auto* list = world.FindService<EnabledCameras>();
    if (!list) return nullptr;
    Camera* best = nullptr;
    // List order is the order of enabling, and a camera enabled again moves to the back, so ties
    // are settled by creation order instead. With depths 0, 5 and 5, the third replaces the second
    // only if it was created earlier.
    for (Camera* c : list->cameras)
        if (!best || c->depth > best->depth ||
            (c->depth == best->depth && CreatedBefore(*c, *best)))
            best = c;
    return best;
}

SIREN_COMPONENT(Camera) {
    c.field("fieldOfView", &Camera::fieldOfView);
    c.field("nearClip", &Camera::nearClip);
    c.field("farClip", &Camera::farClip);
    c.field("background", &Camera::background);
    c.field("depth", &Camera::depth);
}

const EnumTable& SirenEnumTable(LightKind*) {
    static const EnumTable table{{"Directional", int(LightKind::Directional)},
                                 {"Point", int(LightKind::Point)},
                                 {"Spot", int(LightKind::Spot)}};
    return table;
}

std::string BoundedProblem(float v, float lo, float hi) {
    char text[128];
    // A sunStrength of 9 gives "9 is out of range: give a number from 0 to 8". %g keeps six
    // significant digits, so the fog limit still prints as 100000.
    std::snprintf(text, sizeof text, "%g is out of range: give a number from %g to %g", double(v),
                  double(lo), double(hi));
    return text;
}

SIREN_COMPONENT(Lighting) {
    // The Bounded members load through their own codec, which throws a FieldError when the number
    // is outside the limits in the member's type.
    c.field("sunStrength", &Lighting::sunStrength);
    c.field("skyAmbient", &Lighting::skyAmbient);
    c.field("groundColor", &Lighting::groundColor);
    c.field("groundAmbient", &Lighting::groundAmbient);
    c.field("fogDistance", &Lighting::fogDistance);
    c.field("shadowDistance", &Lighting::shadowDistance);
}

SIREN_COMPONENT(Light) {
    c.field("kind", &Light::kind);
    c.field("color", &Light::color);
    c.field("intensity", &Light::intensity);
    c.field("range", &Light::range);
    c.field("spotAngle", &Light::spotAngle);
}

}  // namespace siren
