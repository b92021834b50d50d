#include "platform/desktop/view_planes.h"

#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

namespace siren {
namespace {

TEST(ViewPlanes, KeepsEverySphereThatReachesIntoTheViewAndDropsTheRest) {
    // 60 degrees tall at 16:9 from the origin down -z: at 50 m ahead the
    // left edge is at x = -51.3.
    const Mat4 viewProj = glm::perspective(glm::radians(60.0f), 16.0f / 9.0f, 0.3f, 500.0f) *
                          glm::lookAt(Vec3(0), Vec3(0, 0, -1), Vec3(0, 1, 0));
    const ViewPlanes view(viewProj);
    struct Case {
        Vec3 center;
        float radius;
        bool seen;
    };
    const Case cases[] = {
        {{0, 0, -50}, 1, true},     // ahead
        {{0, 0, 10}, 1, false},     // behind
        {{0, 0, 0.5f}, 1, true},    // around the camera itself
        {{-53, 0, -50}, 1, false},  // just past the left edge
        {{-53, 0, -50}, 2, true},   // past it, but reaching across: no popping at the edge
        {{0, 60, -50}, 5, false},   // above
        {{0, 0, -510}, 5, false},   // beyond the far plane
        {{0, 0, -510}, 15, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(view.Touches(c.center, c.radius), c.seen)
            << c.center.x << "," << c.center.y << "," << c.center.z << " r " << c.radius;
    EXPECT_TRUE(ViewPlanes().Touches({0, 0, 1e6f}, 0)) << "no planes: nothing is culled";
}

TEST(ViewPlanes, ASunsBoxLeftOpenTowardsTheSunKeepsTallCasters) {
    // The sun straight overhead, its box 20 m across from 1 m to 100 m below it.
    const Mat4 box = glm::ortho(-10.0f, 10.0f, -10.0f, 10.0f, 1.0f, 100.0f) *
                     glm::lookAt(Vec3(0, 50, 0), Vec3(0), Vec3(0, 0, 1));
    const ViewPlanes closed(box), open(box, 5);
    const Vec3 aboveTheBox(0, 60, 0);  // between the box and the sun: still shades it
    EXPECT_FALSE(closed.Touches(aboveTheBox, 1));
    EXPECT_TRUE(open.Touches(aboveTheBox, 1));
    EXPECT_FALSE(open.Touches({12, 0, 0}, 1)) << "beside the box";
    EXPECT_TRUE(open.Touches({10.5f, 0, 0}, 1));
    EXPECT_FALSE(open.Touches({0, -60, 0}, 1)) << "below its far end";
}

}  // namespace
}  // namespace siren
