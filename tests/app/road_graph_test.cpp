/*
 * Checks that routes over a road graph join the nearest road, take the shortest way and leave
 * beside the goal, and that loading reports bad input precisely. The route tests share a small
 * grid built in code, so expected points and lengths can be worked out by hand. The last test
 * loads the real city file and walks its route leg by leg.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "app/bot.h"
#include "platform/scene/content.h"
#include "tests/support/temp_dir.h"

namespace siren::app {
namespace {

// The walk begins at the start position, which the route itself leaves out, so the hop onto the
// road is counted. An empty route gives 0.
float Length(const std::vector<Vec2>& route, Vec2 from) {
    float total = 0;
    for (Vec2 p : route) {
        total += glm::length(p - from);
        from = p;
    }
    return total;
}

// A 2 x 2 block grid: nodes 0..8 at x, z in {0, 100, 200}.
RoadGraph Grid() {
    RoadGraph g;
    for (float z : {0.f, 100.f, 200.f})
        for (float x : {0.f, 100.f, 200.f}) g.nodes.push_back({x, z});
    // Matches the order the nodes were pushed in, x running fastest: at(1, 2) is 7, the node at
    // (100, 200).
    auto at = [](int col, int row) { return row * 3 + col; };
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 2; ++col) g.edges.push_back({at(col, row), at(col + 1, row)});
    for (int col = 0; col < 3; ++col)
        for (int row = 0; row < 2; ++row) g.edges.push_back({at(col, row), at(col, row + 1)});
    return g;
}

TEST(RoadGraph, RouteGoesOntoTheRoadsAlongTheShortestWayAndOffAgain) {
    const RoadGraph g = Grid();
    // From beside the road x = 0 at z = 50 to beside the road z = 200 at x = 150.
    const std::vector<Vec2> route = g.Route({3, 50}, {150, 205});
    // Stops the test here on a short route, because size() - 2 below would wrap round.
    ASSERT_GE(route.size(), 4u);
    EXPECT_EQ(route.front(), Vec2(0, 50)) << "first onto the nearest road";
    EXPECT_EQ(route[route.size() - 2], Vec2(150, 200)) << "last off the road beside the goal";
    EXPECT_EQ(route.back(), Vec2(150, 205));
    // Manhattan distance on the grid: 150 north + 150 east, plus the two short hops.
    EXPECT_NEAR(Length(route, {3, 50}), 3 + 150 + 150 + 5, 0.01f);
    // The last leg, from the road to the goal, is left out.
    for (size_t i = 1; i + 1 < route.size(); ++i) {
        const Vec2 a = route[i - 1], b = route[i];
        EXPECT_TRUE(a.x == b.x || a.y == b.y) << "every leg follows a road";
    }
}

TEST(RoadGraph, StartAndGoalOnOneRoadIsAStraightRun) {
    const RoadGraph g = Grid();
    const std::vector<Vec2> route = g.Route({20, 2}, {80, -3});
    EXPECT_EQ(route, (std::vector<Vec2>{{20, 0}, {80, 0}, {80, -3}}));
}

TEST(RoadGraph, BadFilesSayWhichAndWhat) {
    testing::TempDir dir;
    std::string error;
    EXPECT_FALSE(RoadGraph::Load(dir / "missing.json", error));
    EXPECT_NE(error.find("missing.json: cannot be read"), std::string::npos) << error;

    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    // Each error begins with the line number. The 1e39 case has a line break before the number,
    // hence 2, and 1e39 fits a double but not a float. The last case leaves the parser's wording
    // open.
    const struct {
        std::string text;
        const char* error;  // after "bad.json:"
    } cases[] = {
        {R"({"roadWidth": 12, "nodes": [[0, 0]], "edges": [[0, 3]],
            "river": {"z": [1, 2], "bridgeX": 0}})",
         "1: edge end 3 names a node that does not exist (at /edges/0/1)"},
        // Nested past any stack: refused before anything walks it.
        {R"({"roadWidth": 12, "nodes": )" + deep + "}", "1: nested deeper than 256"},
        {"{\"roadWidth\": 12,\n \"nodes\": [[0, 1e39]]}",
         "2: the number 1e39 is out of range (at /nodes/0/1)"},
        {R"({"roadWidth": 12, "nodes": {"a": [0, 0]}})", "1: expected an array, found an object"},
        {R"({"roadWidth": "wide"})", "1: expected a number, found a string (at /roadWidth)"},
        {R"({"roadWidth": 12, "nodes": [], "edges": []})", "1: \"river\" is missing"},
        {R"({"roadWidth": 12, "nodes": [[0, 0])", "1: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 80));
        // The temporary stream closes at the end of this statement, so the text is on disk before
        // Load reads it.
        std::ofstream(dir / "bad.json", std::ios::trunc) << c.text;
        EXPECT_FALSE(RoadGraph::Load(dir / "bad.json", error));
        EXPECT_TRUE(error.starts_with((dir / "bad.json").string() + ":" + c.error)) << error;
    }
}

// The generated city: every way over the river is the bridge.
TEST(RoadGraph, TheCityCrossesTheRiverOnlyOnTheBridge) {
    std::string error;
    const auto city = RoadGraph::Load(ContentDir() / "roads.json", error);
    ASSERT_TRUE(city) << error;
    const std::vector<Vec2> route = city->Route({-60, -110}, {-110, 340});  // station to court
    bool crossed = false;
    Vec2 from{-60, -110};
    for (Vec2 p : route) {
        // Vec2's y holds the world's z here. A leg counts when it starts before one bank and ends
        // past the other.
        const bool spans =
            std::min(from.y, p.y) < city->riverNear && std::max(from.y, p.y) > city->riverFar;
        if (spans) {
            crossed = true;
            EXPECT_EQ(from.x, city->bridgeX);
            EXPECT_EQ(p.x, city->bridgeX);
        }
        from = p;
    }
    // Without this, a route with no spanning leg would pass with nothing checked.
    EXPECT_TRUE(crossed);
}

}  // namespace
}  // namespace siren::app
