// A view's clip planes, for culling by bounding sphere without GL.
#pragma once

#include <algorithm>
#include <array>
#include <glm/gtc/matrix_access.hpp>

#include "platform/core/math.h"

namespace siren {

// Read from a view-projection matrix (GL clip space): left, right, bottom,
// top, far, near; inside is positive. A count below 6 leaves the last ones
// out (a sun's box open towards the sun).
struct ViewPlanes {
    std::array<Vec4, 6> p{};
    int count = 0;  // none: everything is inside

    ViewPlanes() = default;
    explicit ViewPlanes(const Mat4& m, int count = 6) : count(std::clamp(count, 0, 6)) {
        const Vec4 r0 = glm::row(m, 0), r1 = glm::row(m, 1), r2 = glm::row(m, 2),
                   r3 = glm::row(m, 3);
        p = {r3 + r0, r3 - r0, r3 + r1, r3 - r1, r3 - r2, r3 + r2};
        for (Vec4& v : p) v /= std::max(glm::length(Vec3(v)), 1e-12f);
    }

    // False only when the sphere is wholly outside one plane: a mesh is
    // drawn while any of it can show.
    [[nodiscard]] bool Touches(Vec3 center, float radius) const {
        for (int i = 0; i < count; ++i)
            if (glm::dot(Vec3(p[size_t(i)]), center) + p[size_t(i)].w < -radius) return false;
        return true;
    }
};

}  // namespace siren
