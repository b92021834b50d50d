#include "platform/ui/minimap.h"

#include <gtest/gtest.h>

#include "tests/support/harness.h"

namespace siren {
namespace {

// A 200 x 200 map in the middle of the reference canvas, 100 m to its edge.
struct MapScene {
    testing::Harness h;
    GameObject& car = h.Object("Car");
    GameObject& target = h.Object("Target");
    Minimap* map = nullptr;

    MapScene() {
        GameObject& canvas = h.Object("HUD");
        canvas.AddComponent<Canvas>();
        GameObject& o = h.Object("Minimap", &canvas);
        auto& r = o.AddComponent<RectTransform>();
        r.sizeDelta = {200, 200};
        map = &o.AddComponent<Minimap>();
        map->range = 100;
        map->player = &car;
        map->target = &target;
        GameObject& road = h.Object("Road 0,0 to 0,300");
        road.transform().SetPosition({0, 0, 150});
        road.transform().SetLocalScale({12, 0.02f, 300});
        h.Object("Roadside Bench");  // a name like a road's, but not a box along a road
        h.Step();
    }
    Vec2 TargetMark() const {
        Vec2 at{-1, -1};
        EXPECT_TRUE(map->ToMap(target.transform().position(), true, at));
        return at;
    }
};

TEST(Minimap, TheTargetMarkerIsWhereTheTargetIsAsTheMapTurnsWithTheCar) {
    MapScene s;
    const Vec2 c{640, 360};
    struct Case {
        float yaw;      // the car's heading, degrees (0 faces +z)
        Vec3 target;    // world
        Vec2 expected;  // on the canvas
    };
    const Case cases[] = {
        {0, {0, 0, 50}, c + Vec2{0, 50}},        // straight ahead: above the centre
        {0, {-30, 0, 0}, c + Vec2{-30, 0}},      // to the left
        {90, {50, 0, 0}, c + Vec2{0, 50}},       // facing +x, a target at +x is ahead
        {90, {0, 0, 40}, c + Vec2{-40, 0}},      // and +z is on the left
        {180, {0, 0, 400}, c + Vec2{0, -100}},   // far behind: held at the bottom edge
        {0, {300, 0, 300}, c + Vec2{100, 100}},  // out of range diagonally: the corner
    };
    for (const Case& k : cases) {
        s.car.transform().SetEulerAngles({0, k.yaw, 0});
        s.target.transform().SetPosition(k.target);
        const Vec2 at = s.TargetMark();
        EXPECT_NEAR(at.x, k.expected.x, 0.01f) << k.yaw << " " << k.target.x << "," << k.target.z;
        EXPECT_NEAR(at.y, k.expected.y, 0.01f) << k.yaw << " " << k.target.x << "," << k.target.z;
    }
}

TEST(Minimap, RoadsRunAlongTheirBoxesAndPointsBeyondTheEdgeAreOffTheMap) {
    MapScene s;
    ASSERT_EQ(s.map->roads().size(), 1u) << "only the road box counts";
    EXPECT_EQ(s.map->roads()[0].from, (Vec2{0, 0}));
    EXPECT_EQ(s.map->roads()[0].to, (Vec2{0, 300}));
    Vec2 at;
    EXPECT_FALSE(s.map->ToMap({0, 0, 150}, false, at));
    EXPECT_TRUE(s.map->ToMap({0, 0, 90}, false, at));
    EXPECT_NEAR(at.y, 360 + 90, 0.01f);
}

}  // namespace
}  // namespace siren
