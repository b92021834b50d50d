/*
 * Checks that the generated shapes have the sizes the rest of the program expects. Primitives must
 * be centred and well formed, and props, assembled from transformed primitives, must stand on the
 * ground and fill their nominal box. Both tests grow a bounding box over the vertices and compare
 * it with the declared size.
 */
#include "platform/desktop/meshes.h"

#include <gtest/gtest.h>

#include <cmath>

namespace siren {
namespace {

struct Box {
    // Starts inside out, so the first point added sets both corners.
    Vec3 min{1e9f}, max{-1e9f};
    void Add(Vec3 p) {
        min = glm::min(min, p);
        max = glm::max(max, p);
    }
};

TEST(Meshes, PrimitivesMatchTheModelsSizes) {
    for (MeshKind kind : {MeshKind::Cube, MeshKind::Plane, MeshKind::Cylinder, MeshKind::Sphere,
                          MeshKind::Capsule, MeshKind::Quad}) {
        const MeshData m = BuildPrimitive(kind);
        ASSERT_FALSE(m.indices.empty());
        // Three indices make a triangle, so a remainder would mean an incomplete one.
        ASSERT_EQ(m.indices.size() % 3, 0u);
        Box box;
        for (const MeshVertex& v : m.vertices) {
            box.Add(v.position);
            EXPECT_NEAR(glm::length(v.normal), 1, 1e-4);
        }
        for (uint32_t i : m.indices) ASSERT_LT(i, m.vertices.size());
        const Vec3 size = box.max - box.min;
        const Vec3 expected = MeshSize(kind);
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(size[k], expected[k], 1e-4) << int(kind) << " axis " << k;
        // The corners of a box centred on the origin cancel out.
        EXPECT_NEAR(glm::length(box.max + box.min), 0, 1e-4) << "centred";
    }
}

TEST(Meshes, PropsStandOnTheGroundWithinTheirNominalBox) {
    for (const PropInfo& info : PropTable()) {
        Box box;
        for (const PropPart& part : PropParts(info.kind)) {
            const Mat4 m = part.matrix();
            for (const MeshVertex& v : BuildPrimitive(part.mesh).vertices)
                box.Add(Vec3(m * Vec4(v.position, 1)));
        }
        // Trim (roof rims, mirrors) may stand out a little.
        const Vec3 slack = info.size * 0.02f + Vec3(0.02f);
        EXPECT_NEAR(box.min.y, 0, 0.02f) << info.name;
        // The slack is 2% of the size plus 0.02, so a prop 4 high may miss its height by 0.1.
        EXPECT_NEAR(box.max.y, info.size.y, slack.y) << info.name;
        EXPECT_LE(box.max.x, info.size.x / 2 + slack.x) << info.name;
        EXPECT_GE(box.min.x, -info.size.x / 2 - slack.x) << info.name;
        EXPECT_LE(box.max.z, info.size.z / 2 + slack.z) << info.name;
        EXPECT_GE(box.min.z, -info.size.z / 2 - slack.z) << info.name;
        // And they fill it: a prop much smaller than its collider would look wrong.
        EXPECT_GT(box.max.x - box.min.x, info.size.x * 0.85f) << info.name;
        EXPECT_GT(box.max.z - box.min.z, info.size.z * 0.85f) << info.name;
    }
}

}  // namespace
}  // namespace siren
