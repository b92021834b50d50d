/*
 * Drives a mover along a path of way points and checks where it stands after a frame and which way
 * point calls ran, in what order. BuildRoad makes the path, the mover and a listener; a test then
 * sets speed and events on the mover, calls StartMove and lets time pass with Frame, Step or
 * Advance. Way point events reach the listener by operation name, and it records the text together
 * with the mover's x at that moment. Positions are mostly worked out as speed times seconds, so
 * the spacing of the points and the frame lengths belong together.
 */
#include "platform/spline/spline.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "tests/support/harness.h"

namespace siren {
namespace {

struct WayPointReceiver : Component {
    std::vector<std::string> calls;
    // Gets an entry only while the mover reference resolves, so without a mover it stays shorter
    // than calls and the indexes no longer match.
    std::vector<float> xs;  // where the mover stood at each call
    ObjectRef mover;
    void Reached(const std::string& what) {
        calls.push_back(what);
        if (GameObject* m = mover.get()) xs.push_back(m->transform().position().x);
    }
};

// Events look the operation up by this string. Without the registration a way point call would end
// as a "no component ... has the operation" log line instead of an entry in calls.
SIREN_COMPONENT(WayPointReceiver) {
    c.op("Reached", &WayPointReceiver::Reached);
}

// wayPoint counts from 0, so At(0, ...) belongs to the point where the mover starts.
WayPointEvents At(int wayPoint, std::vector<WayPointEvent> calls) {
    WayPointEvents e;
    e.wayPoint = wayPoint;
    e.calls = std::move(calls);
    return e;
}

// Both pointers refer to components in the harness's world, so a Road must not be used after its
// harness is gone.
struct Road {
    SplineMover* mover = nullptr;
    WayPointReceiver* receiver = nullptr;
};

// A path of children at the given points, a mover on it and a listener.
Road BuildRoad(testing::Harness& h, const std::string& name, const std::vector<Vec3>& points,
               bool curved = false) {
    Road road;
    // Names and references are all filled in before EndBuild, so the components are complete when
    // the build closes.
    h.world.BeginBuild();
    GameObject& path = h.Object(name);
    // The path's own points list stays empty here; the children serve as way points in the order
    // they are created.
    for (size_t i = 0; i < points.size(); ++i)
        h.Object("p" + std::to_string(i), &path).transform().SetPosition(points[i]);
    auto& p = path.AddComponent<SplinePath>();
    p.pathName = name;
    p.curved = curved;
    GameObject& car = h.Object("car");
    road.mover = &car.AddComponent<SplineMover>();
    road.mover->pathName = name;
    road.receiver = &h.Object("listener").AddComponent<WayPointReceiver>();
    road.receiver->mover = &car;
    h.world.EndBuild();
    return road;
}

WayPointEvent CallOn(WayPointReceiver* r, std::string what) {
    return {&r->gameObject(), "Reached", std::move(what)};
}

class SplineTest : public ::testing::Test {
protected:
    // Sets receiver as well as returning the mover. Call dereferences receiver, so a test has to
    // make its road before it builds events with Call.
    SplineMover& MakeRoad(const std::string& name, const std::vector<Vec3>& points,
                          bool curved = false) {
        Road road = BuildRoad(h, name, points, curved);
        receiver = road.receiver;
        return *road.mover;
    }
    WayPointEvent Call(std::string what) { return CallOn(receiver, std::move(what)); }

    testing::Harness h;
    WayPointReceiver* receiver = nullptr;
};

TEST_F(SplineTest, PathsAreFoundByNameWhileTheyLive) {
    MakeRoad("level_6", {{0, 0, 0}, {10, 0, 0}});
    SplinePaths& paths = h.world.Service<SplinePaths>();
    SplinePath* found = paths.Find("level_6");
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->WayPoints(), (std::vector<Vec3>{{0, 0, 0}, {10, 0, 0}}));
    EXPECT_EQ(paths.Find("level_7"), nullptr);

    // A second path of that name takes over, with a warning.
    h.world.BeginBuild();
    GameObject& again = h.Object("copy");
    auto& second = again.AddComponent<SplinePath>();
    second.pathName = "level_6";
    // Here the way points are given explicitly instead of being taken from the children.
    second.points = {&h.Object("a", &again), &h.Object("b", &again)};
    h.world.EndBuild();
    EXPECT_EQ(paths.Find("level_6"), &second);
    EXPECT_TRUE(h.log.Contains(
        "Two paths are named \"level_6\" (on \"level_6\" and \"copy\"); movers now take the "
        "one on \"copy\"."));

    // The name does not fall back to the first path, although that one still lives: after the
    // takeover and this removal, Find answers null.
    h.world.Destroy(again);
    h.Step();
    EXPECT_EQ(paths.Find("level_6"), nullptr) << "the destroyed path is gone from the table";
}

TEST_F(SplineTest, MoverFiresWayPointEventsInOrderAtTheirPlaces) {
    SplineMover& mover = MakeRoad("road", {{0, 0, 0}, {10, 0, 0}, {20, 0, 0}, {30, 0, 0}});
    mover.speed = 10;
    // Listed out of path order on purpose of the check: calls follow the way points as they are
    // passed, while calls within one way point keep their list order ("two" before "two-b").
    mover.events = {At(1, {Call("one")}), At(2, {Call("two"), Call("two-b")}),
                    At(3, {Call("three")}), At(0, {Call("zero")})};
    mover.StartMove();
    EXPECT_EQ(mover.transform().position(), Vec3(0, 0, 0)) << "placed on the first way point";
    // Way points lie 10 apart and the speed is 10, so half a second ends midway at x = 5 and the
    // next half exactly on way point 1.
    h.world.Frame(0.5f);
    EXPECT_NEAR(mover.transform().position().x, 5, 1e-4);
    EXPECT_EQ(receiver->calls, (std::vector<std::string>{"zero"}));
    h.world.Frame(0.5f);
    EXPECT_EQ(receiver->calls, (std::vector<std::string>{"zero", "one"}));
    EXPECT_EQ(mover.currentWayPoint(), 1);

    h.world.Frame(10.0f);  // a long frame passes the rest at once
    EXPECT_EQ(receiver->calls, (std::vector<std::string>{"zero", "one", "two", "two-b", "three"}));
    // The 10 s frame could cover 100 units with just 20 left. The recorded x values show that the
    // mover is put on each point before its calls run, not moved to the end first.
    EXPECT_EQ(receiver->xs, (std::vector<float>{0, 10, 20, 20, 30}))
        << "each call sees the mover on its point";
    EXPECT_EQ(mover.transform().position(), Vec3(30, 0, 0));
    EXPECT_FALSE(mover.moving()) << "a path without loop stops at its end";
}

TEST_F(SplineTest, SpeedZeroFromAWayPointStopsTheMoverThere) {
    SplineMover& mover = MakeRoad("van", {{0, 0, 0}, {10, 0, 0}, {20, 0, 0}});
    mover.speed = 15;
    // The mover is the target of its own event, so its speed changes while it is in the middle of
    // handling a frame.
    WayPointEvent stop{&mover.gameObject(), "ChangeSpeed", 0.0f};
    mover.events = {At(1, {stop, Call("stopped")}), At(2, {Call("end")})};
    mover.StartMove();
    // At speed 15 a 5 s frame would cover 75 units, but the way point at 10 sets the speed to zero
    // and the remaining time is dropped.
    h.world.Frame(5.0f);
    EXPECT_EQ(mover.transform().position(), Vec3(10, 0, 0))
        << "not carried past by the rest of the frame";
    EXPECT_EQ(receiver->calls, (std::vector<std::string>{"stopped"}))
        << "the way point's other calls still run";
    EXPECT_FALSE(mover.moving());
    h.world.Frame(5.0f);
    EXPECT_EQ(mover.transform().position(), Vec3(10, 0, 0));

    // A new speed alone resumes the stopped mover from x = 10; StartMove would put it back on the
    // first way point. One second at 5 gives 15, the next reaches the end at 20.
    mover.ChangeSpeed(5);  // setVanSpeed
    h.world.Frame(1.0f);
    EXPECT_NEAR(mover.transform().position().x, 15, 1e-4);
    h.world.Frame(1.0f);
    EXPECT_EQ(receiver->calls.back(), "end");
}

TEST_F(SplineTest, SpeedChangedAtAWayPointAppliesToTheRestOfTheFrame) {
    SplineMover& mover = MakeRoad("cam", {{0, 0, 0}, {10, 0, 0}, {100, 0, 0}});
    mover.speed = 10;
    // If the new speed waited for the next frame, the mover would be at 20 after 2 s instead of 10
    // + 1 * 2 = 12.
    mover.events = {At(1, {{&mover.gameObject(), "ChangeSpeed", 2.0f}})};
    mover.StartMove();
    h.world.Frame(2.0f);  // 1 s to the way point at 10, then 1 s at 2
    EXPECT_NEAR(mover.transform().position().x, 12, 1e-3);
}

TEST(SplineLoop, LoopAndPingPongPassEveryWayPointEachLapInOneLongFrame) {
    struct Case {
        PathLoop loop;
        std::vector<std::string> calls;
        float x;
    };
    // 6.5 s at speed 10 is 65 units on a path 20 long. Loop jumps from the end to the start
    // without travelling back: three laps use 60, leaving x = 5. PingPong goes 20 out, 20 back and
    // 20 out, then 5 back to x = 15, and calls a turning point once per turn.
    const Case cases[] = {
        {PathLoop::Loop, {"0", "1", "2", "0", "1", "2", "0", "1", "2", "0"}, 5},
        {PathLoop::PingPong, {"0", "1", "2", "1", "0", "1", "2"}, 15},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(EnumName(c.loop)));
        // A new harness per case, so neither calls nor mover state carry over from the previous
        // loop type.
        testing::Harness h;
        Road road = BuildRoad(h, "ring", {{0, 0, 0}, {10, 0, 0}, {20, 0, 0}});
        road.mover->speed = 10;
        road.mover->loopType = c.loop;
        for (int i = 0; i < 3; ++i)
            road.mover->events.push_back(At(i, {CallOn(road.receiver, std::to_string(i))}));
        road.mover->StartMove();
        h.world.Frame(6.5f);
        EXPECT_EQ(road.receiver->calls, c.calls);
        EXPECT_NEAR(road.mover->transform().position().x, c.x, 1e-4);
        EXPECT_TRUE(road.mover->moving());
    }
}

TEST_F(SplineTest, SpeedIsAlongTheCurve) {
    // A short and a long segment with a bend: the parameter of the curve
    // runs much faster on the long one, the mover must not.
    SplineMover& mover = MakeRoad("bend", {{0, 0, 0}, {2, 0, 0}, {2, 0, 20}, {-10, 0, 20}}, true);
    mover.speed = 6;
    mover.StartMove();
    Vec3 last = mover.transform().position();
    float travelled = 0;
    for (int i = 0; i < 60 && mover.moving(); ++i) {
        h.Step();
        const float step = glm::distance(last, mover.transform().position());
        last = mover.transform().position();
        // The last step of a path may be cut short at its end, so it is left out of the speed
        // check.
        if (!mover.moving()) break;
        // One Step is 1/60 s, so speed 6 means 0.1 units per frame. The tolerance also covers that
        // the straight distance measured here is slightly less than the arc.
        EXPECT_NEAR(step, 6.0f / 60, 0.01f) << "frame " << i;
        travelled += step;
    }
    EXPECT_NEAR(travelled, 6, 0.1);
    // The curve still passes through every way point.
    mover.events = {At(2, {Call("corner")})};
    mover.speed = 60;
    // Starts over from the first way point although the first run is still under way. The event
    // was added after that run, so "corner" can come from this one alone.
    mover.StartMove();
    float bulge = 0;  // between (2, 0, 0) and (2, 0, 20) a smooth curve leaves the straight line
    // 600 steps at speed 60 allow 600 units, far more than the path needs, so the mover has come
    // to rest at the last point.
    for (int i = 0; i < 600; ++i) {
        h.Step();
        const Vec3 p = mover.transform().position();
        // The z range keeps to the middle of the long segment, away from its ends, where the curve
        // meets x = 2 anyway.
        if (p.z > 5 && p.z < 15) bulge = std::max(bulge, std::abs(p.x - 2));
    }
    EXPECT_GT(bulge, 0.5f);
    // An assertion, because xs[0] is read next and would be out of range if no call had come.
    ASSERT_EQ(receiver->calls.size(), 1u);
    EXPECT_NEAR(receiver->xs[0], 2, 1e-4);
    EXPECT_EQ(mover.transform().position(), Vec3(-10, 0, 20));
}

TEST_F(SplineTest, MoveToPathTravelsToTheFirstWayPointFirst) {
    SplineMover& mover = MakeRoad("road", {{0, 0, 0}, {0, 0, 10}});
    mover.transform().SetPosition({0, 0, -10});
    // With this set StartMove does not place the mover on way point 0. It travels there from z =
    // -10, taking 1 s at speed 10, and the point's event waits for the arrival.
    mover.moveToPath = true;
    mover.speed = 10;
    mover.events = {At(0, {Call("start")})};
    mover.StartMove();
    h.world.Frame(0.5f);
    EXPECT_NEAR(mover.transform().position().z, -5, 1e-4);
    EXPECT_TRUE(receiver->calls.empty());
    // 1.5 s in total: 10 units to the first way point and 5 along the path, all within one frame.
    h.world.Frame(1.0f);
    EXPECT_EQ(receiver->calls, (std::vector<std::string>{"start"}));
    EXPECT_NEAR(mover.transform().position().z, 5, 1e-4);
}

TEST_F(SplineTest, TimeScaleZeroHoldsTheMover) {
    SplineMover& mover = MakeRoad("road", {{0, 0, 0}, {10, 0, 0}});
    mover.speed = 2;
    mover.StartMove();
    h.world.Frame(1.0f);
    h.world.SetTimeScale(0);
    // At the normal time scale these 3 s would carry the mover on to x = 8.
    h.Advance(3);
    EXPECT_NEAR(mover.transform().position().x, 2, 1e-4);
}

TEST_F(SplineTest, BadPathsAndCallsAreReported) {
    SplineMover& mover = MakeRoad("road", {{0, 0, 0}, {10, 0, 0}});
    mover.SetPath("level_9");
    mover.StartMove();
    EXPECT_FALSE(mover.moving());
    EXPECT_TRUE(h.log.Contains(
        "SplineMover on \"car\": no path named \"level_9\" in the path table; check the "
        "name and that the path is in the scene."));

    mover.SetPath("road");
    // Two broken calls on one way point: an operation the listener lacks and a missing target.
    // Both get their own report, so the first does not cut off the second.
    mover.events = {
        At(1, {{&receiver->gameObject(), "OnNextWayPoint", {}}, {nullptr, "Reached", "x"}})};
    mover.StartMove();
    h.Advance(6);
    EXPECT_TRUE(
        h.log.Contains("SplineMover on \"car\": no component on \"listener\" has the operation "
                       "\"OnNextWayPoint\" that way point 1 calls."));
    EXPECT_TRUE(
        h.log.Contains("SplineMover on \"car\": the event \"Reached\" of way point 1 has no target "
                       "object; set it in the scene."));
}

TEST_F(SplineTest, OnStartMovesFromTheFirstFrame) {
    h.world.BeginBuild();
    GameObject& path = h.Object("path");
    path.AddComponent<SplinePath>().pathName = "level_1";
    h.Object("a", &path).transform().SetPosition({0, 0, 0});
    h.Object("b", &path).transform().SetPosition({0, 0, 40});
    auto& mover = h.Object("car").AddComponent<SplineMover>();
    mover.pathName = "level_1";
    // Takes the place of a StartMove call: the very first frame already moves the car 40 * 0.5 =
    // 20 units.
    mover.onStart = true;
    mover.speed = 40;
    h.world.EndBuild();
    h.world.Frame(0.5f);
    EXPECT_NEAR(mover.transform().position().z, 20, 1e-3);
    // DeltaAngle compares across the wrap, so a yaw read as just under 360 also counts as 0.
    EXPECT_NEAR(DeltaAngle(0, mover.transform().eulerAngles().y), 0, 1e-3)
        << "faces along the path (+z)";
}

}  // namespace
}  // namespace siren
