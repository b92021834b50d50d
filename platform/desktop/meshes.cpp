/*
 * Generates vertex and index data for the basic shapes and describes each prop as a list of
 * scaled, coloured shapes. Flat shapes are put together from AddQuad; round ones are ring profiles
 * that Revolve turns around the y axis, with Cap closing the cylinder's ends. BuildPrimitive picks
 * the shape for a kind. PropParts builds the part lists once and then hands out references, and
 * PropPart::matrix turns a part's placement into a transform.
 */
#include "platform/desktop/meshes.h"

#include <cmath>
#include <numbers>

namespace siren {
namespace {

constexpr float kPi = std::numbers::pi_v<float>;

// Appends two triangles, (a, b, c) and (a, c, d), with indices offset by the vertices already in
// the mesh. All four corners carry the given normal, which is not derived from their order, and
// faces share no vertices, so edges stay sharp.
void AddQuad(MeshData& m, Vec3 a, Vec3 b, Vec3 c, Vec3 d, Vec3 n) {
    const auto base = uint32_t(m.vertices.size());
    m.vertices.push_back({a, n, {0, 0}});
    m.vertices.push_back({b, n, {1, 0}});
    m.vertices.push_back({c, n, {1, 1}});
    m.vertices.push_back({d, n, {0, 1}});
    m.indices.insert(m.indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
}

MeshData Cube() {
    MeshData m;
    const float h = 0.5f;
    // Each face: bottom-left, bottom-right, top-right, top-left seen from outside.
    AddQuad(m, {-h, -h, h}, {h, -h, h}, {h, h, h}, {-h, h, h}, {0, 0, 1});
    AddQuad(m, {h, -h, -h}, {-h, -h, -h}, {-h, h, -h}, {h, h, -h}, {0, 0, -1});
    AddQuad(m, {h, -h, h}, {h, -h, -h}, {h, h, -h}, {h, h, h}, {1, 0, 0});
    AddQuad(m, {-h, -h, -h}, {-h, -h, h}, {-h, h, h}, {-h, h, -h}, {-1, 0, 0});
    AddQuad(m, {-h, h, h}, {h, h, h}, {h, h, -h}, {-h, h, -h}, {0, 1, 0});
    AddQuad(m, {-h, -h, -h}, {h, -h, -h}, {h, -h, h}, {-h, -h, h}, {0, -1, 0});
    return m;
}

MeshData Plane() {
    MeshData m;
    AddQuad(m, {-5, 0, -5}, {5, 0, -5}, {5, 0, 5}, {-5, 0, 5}, {0, 1, 0});
    return m;
}

MeshData Quad() {
    MeshData m;
    AddQuad(m, {-0.5f, -0.5f, 0}, {0.5f, -0.5f, 0}, {0.5f, 0.5f, 0}, {-0.5f, 0.5f, 0}, {0, 0, -1});
    return m;
}

// A surface of revolution around y: rings of (radius, y, normal) profiles.
struct Ring {
    float radius, y;
    // Kept apart from the radius so that a profile can shade smoothly whatever its slope; Revolve
    // normalises it.
    Vec2 normal;  // (outward, up)
    float v;
};

// Each ring gets segments + 1 vertices: the last repeats the first one's position but has u = 1
// instead of 0, so a texture does not run backwards across the seam. Two rings of 20 segments give
// 42 vertices and 40 triangles. List rings from bottom to top, which makes the triangles
// counter-clockwise seen from outside.
void Revolve(MeshData& m, const std::vector<Ring>& rings, int segments) {
    const auto base = uint32_t(m.vertices.size());
    for (const Ring& r : rings)
        for (int s = 0; s <= segments; ++s) {
            const float a = 2 * kPi * float(s) / float(segments);
            // Angle 0 points along +z and the ring turns towards +x.
            const Vec3 dir{std::sin(a), 0, std::cos(a)};
            m.vertices.push_back({dir * r.radius + Vec3{0, r.y, 0},
                                  glm::normalize(dir * r.normal.x + Vec3{0, r.normal.y, 0}),
                                  {float(s) / float(segments), r.v}});
        }
    const auto stride = uint32_t(segments + 1);
    // Written as i + 1 < size so that an empty ring list does not wrap below zero.
    for (uint32_t i = 0; i + 1 < rings.size(); ++i)
        for (uint32_t s = 0; s < uint32_t(segments); ++s) {
            // b is the vertex straight above a in the next ring; the two triangles fill the cell
            // between them and their right-hand neighbours.
            const uint32_t a = base + i * stride + s, b = a + stride;
            m.indices.insert(m.indices.end(), {a, a + 1, b + 1, a, b + 1, b});
        }
}

// A fan around a centre vertex, with segments + 1 rim vertices of its own. They are not shared
// with the side, whose normals point outward instead of up or down. ny is 1 for a top and -1 for a
// bottom, and the uv is a disc centred on (0.5, 0.5).
void Cap(MeshData& m, float y, float radius, float ny, int segments) {
    const auto centre = uint32_t(m.vertices.size());
    m.vertices.push_back({{0, y, 0}, {0, ny, 0}, {0.5f, 0.5f}});
    for (int s = 0; s <= segments; ++s) {
        const float a = 2 * kPi * float(s) / float(segments);
        m.vertices.push_back({{std::sin(a) * radius, y, std::cos(a) * radius},
                              {0, ny, 0},
                              {0.5f + 0.5f * std::sin(a), 0.5f + 0.5f * std::cos(a)}});
    }
    for (uint32_t s = 0; s < uint32_t(segments); ++s)
        m.indices.insert(m.indices.end(), {centre, centre + 1 + s, centre + 2 + s});
}

MeshData Cylinder() {
    MeshData m;
    // Radius 0.5 and y from -1 to 1: a part's x and z scale is its diameter, but its y scale is
    // half its height.
    Revolve(m, {{0.5f, -1, {1, 0}, 0}, {0.5f, 1, {1, 0}, 1}}, 20);
    Cap(m, 1, 0.5f, 1, 20);
    Cap(m, -1, 0.5f, -1, 20);
    return m;
}

// Half a sphere's rings from the equator up (or down), offset in y.
std::vector<Ring> Dome(float yOffset, bool up, int steps, float v0, float v1) {
    std::vector<Ring> rings;
    for (int i = 0; i <= steps; ++i) {
        const float t = float(i) / float(steps);
        // Runs from 0 at the equator to a quarter turn at the pole, so v0 belongs to the equator
        // and v1 to the pole.
        const float a = t * kPi / 2;
        const float ny = up ? std::sin(a) : -std::sin(a);
        rings.push_back(
            {0.5f * std::cos(a), yOffset + 0.5f * ny, {std::cos(a), ny}, Lerp(v0, v1, t)});
    }
    // A lower dome is computed from the equator down, then reversed so that its rings run upwards
    // as Revolve expects.
    if (!up) std::reverse(rings.begin(), rings.end());
    return rings;
}

MeshData Sphere() {
    MeshData m;
    std::vector<Ring> rings = Dome(0, false, 8, 0.5f, 0);
    const std::vector<Ring> top = Dome(0, true, 8, 0.5f, 1);
    // The top's first ring is the equator, which the bottom already ends with; skipping it leaves
    // 9 + 8 = 17 rings.
    rings.insert(rings.end(), top.begin() + 1, top.end());
    Revolve(m, rings, 20);
    return m;
}

MeshData Capsule() {
    MeshData m;
    std::vector<Ring> rings = Dome(-0.5f, false, 6, 0.25f, 0);
    const std::vector<Ring> top = Dome(0.5f, true, 6, 0.75f, 1);
    // Here both equators stay: they lie at y = -0.5 and 0.5, and the band Revolve makes between
    // them is the straight side. The domes add 0.5 at each end, for a height of 2.
    rings.insert(rings.end(), top.begin(), top.end());
    Revolve(m, rings, 20);
    return m;
}

// Colours of the props' fixed parts (glass stays glass on a red car).
constexpr Color kGlass{0.15f, 0.2f, 0.28f, 1};
constexpr Color kTyre{0.08f, 0.08f, 0.08f, 1};
constexpr Color kHeadlight{1, 0.95f, 0.8f, 1};
constexpr Color kTaillight{0.8f, 0.05f, 0.05f, 1};
constexpr Color kMetal{0.45f, 0.47f, 0.5f, 1};
constexpr Color kWhite{1, 1, 1, 1};

// Four wheels at (±x, ±z), resting on y = 0 because their centres are one radius up. The
// cylinder's axis is turned from y to x, and its y scale is half the width because the mesh is 2
// tall: radius 0.36 and width 0.3 give a scale of (0.72, 0.15, 0.72).
std::vector<PropPart> Wheels(float x, float z, float radius, float width) {
    std::vector<PropPart> w;
    for (float sx : {-x, x})
        for (float sz : {-z, z})
            w.push_back({MeshKind::Cylinder,
                         {sx, radius, sz},
                         {radius * 2, width / 2, radius * 2},
                         {0, 0, 90},
                         kTyre,
                         0,
                         false});
    return w;
}

// Only the body and cabin take the livery. The glass box is 0.02 wider than the cabin on each side
// and 0.03 longer at each end, so it shows as a band around it; the lamps stick out of the body by
// 0.005.
std::vector<PropPart> Car() {
    std::vector<PropPart> p{
        {MeshKind::Cube, {0, 0.6f, 0}, {1.8f, 0.6f, 4.2f}},
        {MeshKind::Cube,
         {0, 1.15f, -0.25f},
         {1.6f, 0.6f, 2.2f},
         {0, 0, 0},
         {0.92f, 0.92f, 0.92f, 1}},
        {MeshKind::Cube, {0, 1.17f, -0.25f}, {1.64f, 0.4f, 2.26f}, {0, 0, 0}, kGlass, 0, false},
        {MeshKind::Cube,
         {0.6f, 0.72f, 2.08f},
         {0.35f, 0.15f, 0.05f},
         {0, 0, 0},
         kHeadlight,
         1,
         false},
        {MeshKind::Cube,
         {-0.6f, 0.72f, 2.08f},
         {0.35f, 0.15f, 0.05f},
         {0, 0, 0},
         kHeadlight,
         1,
         false},
        {MeshKind::Cube,
         {0.6f, 0.72f, -2.08f},
         {0.35f, 0.12f, 0.05f},
         {0, 0, 0},
         kTaillight,
         0.6f,
         false},
        {MeshKind::Cube,
         {-0.6f, 0.72f, -2.08f},
         {0.35f, 0.12f, 0.05f},
         {0, 0, 0},
         kTaillight,
         0.6f,
         false},
    };
    for (const PropPart& w : Wheels(0.77f, 1.35f, 0.36f, 0.3f)) p.push_back(w);
    return p;
}

// The side glass is 0.02 proud of the body on each side, and the windscreen stands in front of the
// main box, above the lower nose.
std::vector<PropPart> Van() {
    std::vector<PropPart> p{
        {MeshKind::Cube, {0, 1.35f, -0.3f}, {2.0f, 1.9f, 4.4f}},
        {MeshKind::Cube, {0, 1.0f, 2.2f}, {2.0f, 1.2f, 0.6f}},
        {MeshKind::Cube, {0, 1.75f, 1.95f}, {1.9f, 0.6f, 0.1f}, {0, 0, 0}, kGlass, 0, false},
        {MeshKind::Cube, {0, 1.75f, 1.2f}, {2.04f, 0.5f, 1.2f}, {0, 0, 0}, kGlass, 0, false},
        {MeshKind::Cube,
         {0.65f, 1.0f, 2.49f},
         {0.35f, 0.18f, 0.02f},
         {0, 0, 0},
         kHeadlight,
         1,
         false},
        {MeshKind::Cube,
         {-0.65f, 1.0f, 2.49f},
         {0.35f, 0.18f, 0.02f},
         {0, 0, 0},
         kHeadlight,
         1,
         false},
    };
    for (const PropPart& w : Wheels(0.86f, 1.6f, 0.4f, 0.32f)) p.push_back(w);
    return p;
}

// The trunk reaches 2.5 and the lower crown starts at 2.3, so the two overlap and leave no gap.
// The crowns are tinted by the material, the trunk is not.
std::vector<PropPart> Tree() {
    return {
        {MeshKind::Cylinder,
         {0, 1.25f, 0},
         {0.35f, 1.25f, 0.35f},
         {0, 0, 0},
         {0.4f, 0.27f, 0.15f, 1},
         0,
         false},
        {MeshKind::Sphere, {0, 4.1f, 0}, {3.0f, 3.6f, 3.0f}, {0, 0, 0}, {0.25f, 0.55f, 0.2f, 1}},
        {MeshKind::Sphere,
         {0.3f, 5.2f, -0.2f},
         {1.8f, 1.6f, 1.8f},
         {0, 0, 0},
         {0.3f, 0.62f, 0.24f, 1}},
    };
}

// The pole is 4.8 tall, twice its y scale, and the glowing globe spans 4.7 to 5.0 around its top.
std::vector<PropPart> Lamp() {
    return {
        {MeshKind::Cylinder, {0, 2.4f, 0}, {0.16f, 2.4f, 0.16f}, {0, 0, 0}, kMetal},
        {MeshKind::Cylinder, {0, 0.15f, 0}, {0.4f, 0.15f, 0.4f}, {0, 0, 0}, kMetal},
        {MeshKind::Sphere,
         {0, 4.85f, 0},
         {0.4f, 0.3f, 0.4f},
         {0, 0, 0},
         {1, 0.9f, 0.65f, 1},
         0.9f,
         false},
    };
}

std::vector<PropPart> Building() {
    std::vector<PropPart> p{
        {MeshKind::Cube, {0, 7.5f, 0}, {10, 15, 10}, {0, 0, 0}, {0.85f, 0.82f, 0.76f, 1}},
        {MeshKind::Cube, {0, 14.9f, 0}, {10.4f, 0.4f, 10.4f}, {0, 0, 0}, {0.6f, 0.58f, 0.55f, 1}},
        {MeshKind::Cube,
         {0, 1.2f, 5.01f},
         {2.0f, 2.4f, 0.1f},
         {0, 0, 0},
         {0.3f, 0.22f, 0.15f, 1},
         0,
         false},
    };
    // Window bands: boxes a little wider than the walls on one axis only.
    for (int floor = 0; floor < 4; ++floor) {
        // Bands centred at 4, 7, 10 and 13, each 1.3 high: the lowest clears the door, which ends
        // at 2.4, and the highest the roof slab, which starts at 14.7.
        const float y = 4.0f + 3.0f * float(floor);
        // Stands 0.03 out of the walls in x but stops short of the corners in z; the next box does
        // the same with the axes swapped.
        p.push_back({MeshKind::Cube, {0, y, 0}, {10.06f, 1.3f, 8.4f}, {0, 0, 0}, kGlass, 0, false});
        p.push_back({MeshKind::Cube, {0, y, 0}, {8.4f, 1.3f, 10.06f}, {0, 0, 0}, kGlass, 0, false});
    }
    return p;
}

// Legs, torso and head stacked to just under 1.8; only the torso takes the material's colour.
std::vector<PropPart> Person() {
    return {
        {MeshKind::Cube,
         {0, 0.45f, 0},
         {0.34f, 0.9f, 0.22f},
         {0, 0, 0},
         {0.2f, 0.22f, 0.35f, 1},
         0,
         false},
        {MeshKind::Cube, {0, 1.18f, 0}, {0.5f, 0.6f, 0.3f}},
        {MeshKind::Sphere,
         {0, 1.64f, 0},
         {0.28f, 0.3f, 0.28f},
         {0, 0, 0},
         {0.9f, 0.72f, 0.58f, 1},
         0,
         false},
    };
}

std::vector<PropPart> Barrier() {
    std::vector<PropPart> p{
        {MeshKind::Cube, {-0.9f, 0.5f, 0}, {0.15f, 1.0f, 0.3f}, {0, 0, 0}, kMetal},
        {MeshKind::Cube, {0.9f, 0.5f, 0}, {0.15f, 1.0f, 0.3f}, {0, 0, 0}, kMetal},
    };
    // Red and white stripes on two rails.
    for (float y : {0.85f, 0.5f})
        for (int i = 0; i < 4; ++i)
            p.push_back({MeshKind::Cube,
                         {-0.75f + 0.5f * float(i), y, 0},
                         {0.5f, 0.2f, 0.1f},
                         {0, 0, 0},
                         i % 2 ? kWhite : Color{0.85f, 0.1f, 0.1f, 1},
                         0,
                         false});
    // The stripes were centred at -0.75, -0.25, 0.25 and 0.75, each 0.5 wide, so a rail runs from
    // -1 to 1 without gaps, red first.
    return p;
}

}  // namespace

MeshData BuildPrimitive(MeshKind kind) {
    switch (kind) {
        case MeshKind::Plane:
            return Plane();
        case MeshKind::Quad:
            return Quad();
        case MeshKind::Cylinder:
            return Cylinder();
        case MeshKind::Sphere:
            return Sphere();
        case MeshKind::Capsule:
            return Capsule();
        case MeshKind::Cube:
        case MeshKind::Prop:
        case MeshKind::Model:
            break;
    }
    // Prop and Model have no single shape and get a cube, so a caller that builds one mesh per
    // kind still gets a valid mesh for each.
    return Cube();
}

// Read from right to left: scale along the mesh's own axes, then turn, then move. The wheels
// depend on this, as their width is set on y before the turn lays it along x.
Mat4 PropPart::matrix() const {
    return glm::translate(Mat4(1), position) * glm::mat4_cast(QuatFromEuler(euler)) *
           glm::scale(Mat4(1), scale);
}

// Built on the first call and kept for the life of the program, so the references stay valid. kind
// must be below PropTable().size(), as the lookup is not checked; a kind with no entry in the list
// has no parts.
const std::vector<PropPart>& PropParts(PropKind kind) {
    static const std::vector<std::vector<PropPart>> table = [] {
        std::vector<std::vector<PropPart>> t(PropTable().size());
        t[size_t(PropKind::Car)] = Car();
        t[size_t(PropKind::Van)] = Van();
        t[size_t(PropKind::Tree)] = Tree();
        t[size_t(PropKind::Lamp)] = Lamp();
        t[size_t(PropKind::Building)] = Building();
        t[size_t(PropKind::Person)] = Person();
        t[size_t(PropKind::Barrier)] = Barrier();
        return t;
    }();
    return table[size_t(kind)];
}

}  // namespace siren
