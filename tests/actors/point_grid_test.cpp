#include "actors/point_grid.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace siren {
namespace {

// Every point within a query's square comes back, wherever it lies (inside
// the area, on a cell's edge, beyond the border), and the points added
// after the build come unsorted: for a city's worth of points, sorted into
// cells, and for a few, looked through.
TEST(PointGrid, FindsEveryPointWithinReach) {
    for (const int spread : {400, 9}) {
        SCOPED_TRACE(spread);
        PointGrid grid;
        grid.SetArea({-100, -50}, {100, 150}, 25);
        std::vector<Vec2> points;
        for (int i = 0; i < spread; ++i)  // a spread well past the area's edges
            points.push_back(
                {float((i * 373) % 3600) / 10 - 180, float((i * 533) % 3300) / 10 - 90});
        points.push_back({0, 0});
        points.push_back({25, 25});  // on cell corners
        points.push_back({-100, 150});
        grid.Build(points);
        const size_t built = points.size();
        points.push_back({1000, 1000});  // added since: far, but still listed
        std::vector<Vec2> queries;
        for (float x = -190; x < 190; x += 13.7f)
            for (float z = -100; z < 250; z += 11.3f) queries.push_back({x, z});
        queries.push_back({25, 25 - 3.0f});  // a point exactly at the reach
        for (const Vec2 at : queries)
            for (const float reach : {0.5f, 3.0f, 10.0f, 33.0f, 120.0f}) {
                const std::vector<uint32_t>& near = grid.Near(at, reach, points.size());
                const std::set<uint32_t> found(near.begin(), near.end());
                ASSERT_EQ(found.size(), near.size()) << "a point listed twice";
                for (size_t i = 0; i < built; ++i) {
                    const Vec2 d = points[i] - at;
                    if (std::abs(d.x) <= reach && std::abs(d.y) <= reach) {
                        EXPECT_TRUE(found.count(uint32_t(i)))
                            << "missed " << i << " from (" << at.x << ", " << at.y << ") reach "
                            << reach;
                    }
                }
                ASSERT_TRUE(found.count(uint32_t(built)));
                // A superset, but not everything: the grid is what saves the time.
                if (reach < 20 && built > 100) {
                    EXPECT_LT(near.size(), built / 4);
                }
            }
    }
}

TEST(PointGrid, UnbuiltListsWhatWasAdded) {
    PointGrid grid;
    EXPECT_EQ(grid.Near({0, 0}, 5, 3).size(), 3u);
    grid.SetArea({0, 0}, {10, 10}, 5);
    grid.Build({});
    EXPECT_TRUE(grid.Near({0, 0}, 5, 0).empty());
}

}  // namespace
}  // namespace siren
