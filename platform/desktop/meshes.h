// Geometry of the scene primitives, and the props built from them. Pure
// data, no GL: the scene renderer uploads it, tests can measure it.
// Sizes follow MeshSize and PropTable: unit cube, sphere and quad centred on
// the origin, cylinder and capsule 2 tall, the plane 10 x 10 facing up, the
// quad facing -z; props stand on y = 0 and face +z.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/core/math.h"
#include "platform/render/render.h"

namespace siren {

struct MeshVertex {
    Vec3 position;
    Vec3 normal;
    Vec2 uv;
};

struct MeshData {
    std::vector<MeshVertex> vertices;
    std::vector<uint32_t> indices;  // triangles
};

// Kind must be a primitive (not Prop).
[[nodiscard]] MeshData BuildPrimitive(MeshKind kind);

// One piece of a prop: a primitive with its local placement and colour.
// A tinted part's colour multiplies the renderer's material colour (a
// livery); every part takes the material's alpha (fades).
struct PropPart {
    MeshKind mesh;
    Vec3 position;
    Vec3 scale;
    Vec3 euler{0, 0, 0};  // degrees
    Color color{1, 1, 1, 1};
    float emission = 0;
    bool tinted = true;
    [[nodiscard]] Mat4 matrix() const;
};

[[nodiscard]] const std::vector<PropPart>& PropParts(PropKind kind);

}  // namespace siren
