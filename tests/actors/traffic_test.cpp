#include <gtest/gtest.h>

#include <cmath>

#include "actors/traffic_lanes.h"
#include "actors/traffic_manager.h"
#include "actors/traffic_signal.h"
#include "platform/physics/physics_components.h"
#include "platform/render/render.h"
#include "tests/support/harness.h"

namespace siren {
namespace {

// A plus: junction 0 in the middle, roads 100 m out to the four sides.
std::vector<Vec2> PlusNodes() {
    return {{0, 0}, {0, 100}, {100, 0}, {0, -100}, {-100, 0}};
}
const std::vector<std::vector<int>> kPlusEdges{{0, 1}, {0, 2}, {0, 3}, {0, 4}};

TEST(TrafficLanes, LanesKeepRightAndEndAtTheJunctionEdges) {
    const TrafficLanes lanes(PlusNodes(), kPlusEdges, 3.5f, 6);
    struct Case {
        int from, to;
        Vec2 start, end;
    };
    const Case cases[] = {
        {3, 0, {3.5f, -94}, {3.5f, -6}},    // northward: on the east side
        {0, 3, {-3.5f, -6}, {-3.5f, -94}},  // southward: on the west side
        {4, 0, {-94, -3.5f}, {-6, -3.5f}},  // eastward: on the south side
        {0, 2, {6, -3.5f}, {94, -3.5f}},
    };
    for (const Case& c : cases) {
        const LanePiece lane = lanes.Lane(c.from, c.to);
        EXPECT_NEAR(glm::length(lane.from - c.start), 0, 1e-3f) << c.from << "->" << c.to;
        EXPECT_NEAR(glm::length(lane.to - c.end), 0, 1e-3f) << c.from << "->" << c.to;
        EXPECT_NEAR(lane.length, 88, 1e-3f);
    }
}

TEST(TrafficLanes, TurnsJoinTheLanesAndRightTurnsAreShort) {
    const TrafficLanes lanes(PlusNodes(), kPlusEdges, 3.5f, 6);
    // Coming north from 3: east (2) is a right turn, west (4) a left one.
    const LanePiece right = lanes.Turn(3, 0, 2), left = lanes.Turn(3, 0, 4);
    const LanePiece ahead = lanes.Turn(3, 0, 1);
    for (const LanePiece* t : {&right, &left, &ahead}) {
        EXPECT_NEAR(glm::length(t->PointAt(0) - lanes.Lane(3, 0).to), 0, 1e-3f);
        EXPECT_NEAR(glm::length(t->PointAt(t->length) - lanes.Lane(0, t->nextNode).from), 0, 1e-3f);
    }
    EXPECT_LT(right.length, ahead.length);
    EXPECT_LT(ahead.length, left.length);
    // Heading along the way: north at the start of the right turn, east at its end.
    EXPECT_NEAR(right.HeadingAt(0).y, 1, 1e-3f);
    EXPECT_NEAR(right.HeadingAt(right.length).x, 1, 1e-3f);
}

TEST(TrafficLanes, ExitsLeaveClosedRoadsOutAndTurnAboutAtADeadEnd) {
    TrafficLanes lanes(PlusNodes(), kPlusEdges, 3.5f, 6);
    EXPECT_EQ(lanes.Exits(0, 3), (std::vector<int>{1, 2, 4}));
    EXPECT_EQ(lanes.Exits(1, 0), (std::vector<int>{0}));  // the end of a road
    lanes.CloseNear({60, 8}, 10);                         // beside the road to 2
    EXPECT_FALSE(lanes.Open(0, 2));
    EXPECT_FALSE(lanes.Open(2, 0));
    EXPECT_EQ(lanes.Exits(0, 3), (std::vector<int>{1, 4}));
    EXPECT_EQ(lanes.OpenLanes().size(), 6u);
}

TEST(TrafficSignal, TheTwoRoadsNeverShowGreenTogetherAndEachGetsItsTurn) {
    testing::Harness h;
    auto& signal = h.Object("signal").AddComponent<TrafficSignal>();
    h.Step();
    int green[2] = {0, 0}, amber[2] = {0, 0};
    const double cycle = 2 * double(signal.greenTime + signal.amberTime + signal.clearTime);
    for (double t = 0; t < cycle; t += 0.1) {
        const SignalLight x = signal.ForAt(true, t), z = signal.ForAt(false, t);
        EXPECT_TRUE(x == SignalLight::Red || z == SignalLight::Red) << "at " << t;
        green[0] += x == SignalLight::Green;
        green[1] += z == SignalLight::Green;
        amber[0] += x == SignalLight::Amber;
        amber[1] += z == SignalLight::Amber;
    }
    EXPECT_NEAR(green[0], green[1], 1);
    EXPECT_GT(green[0], 0);
    EXPECT_GT(amber[0], 0);
    EXPECT_GT(amber[1], 0);
}

// A straight road south to north with one junction and a car template; the
// player, when there is one, is a tagged object on the lane.
struct Street {
    testing::Harness h;
    TrafficManager* manager = nullptr;
    explicit Street(uint64_t seed, float density = 0) {
        h.world.Seed(seed);
        GameObject& car = h.Object("car");
        car.SetTag("EnvObjs");
        car.AddComponent<TrafficCar>();
        car.SetActive(false);
        GameObject& traffic = h.Object("traffic");
        manager = &traffic.AddComponent<TrafficManager>();
        manager->nodes = {{0, -200}, {0, 0}, {0, 200}, {200, 0}};
        manager->edges = {{0, 1}, {1, 2}, {1, 3}};
        manager->density = density;
        manager->carTemplate = &car;
        manager->playerClearance = 0;
    }
    TrafficCar& Spawn(int from, int to, float along) {
        if (!manager->lanes()) h.Step(2);
        GameObject& copy = h.world.Instantiate(*manager->carTemplate.get());
        copy.SetActive(true);
        auto* car = copy.GetComponent<TrafficCar>();
        car->Place(*manager, from, to, along);
        manager->Add(*car);
        return *car;
    }
};

TEST(TrafficCar, StopsShortOfThePlayerInItsLaneAndGoesOnWhenTheWayIsClear) {
    Street s(1);
    TrafficCar& car = s.Spawn(0, 1, 10);  // northward, at z = -184
    GameObject& player = s.h.Object("player");
    player.SetTag("Player");
    player.transform().SetPosition({3.5f, 1, -140});
    s.h.Advance(12);
    const float stoppedAt = car.position().y;
    EXPECT_LT(stoppedAt, -140 - 4.4f);
    EXPECT_GT(stoppedAt, -160.0f);
    EXPECT_NEAR(car.speed(), 0, 0.05f);
    player.SetActive(false);
    s.h.Advance(3);
    EXPECT_GT(car.position().y, stoppedAt + 5);
}

// From the car's front bumper to the nearest corner of a player's car (no
// collider: 2.2 m wide, 4.6 m long) standing in its lane.
float BumperToCorner(const TrafficCar& car, const GameObject& player) {
    const Vec3 f = player.transform().forward();
    const Vec2 fwd = glm::normalize(Vec2{f.x, f.z}), right{fwd.y, -fwd.x};
    const Vec2 c{player.transform().position().x, player.transform().position().z};
    float nearest = INFINITY;
    for (const Vec2 q : {c + fwd * 2.3f + right * 1.1f, c + fwd * 2.3f - right * 1.1f,
                         c - fwd * 2.3f + right * 1.1f, c - fwd * 2.3f - right * 1.1f})
        if (std::abs(q.x - car.position().x) < 1.5f)
            nearest =
                std::min(nearest, glm::dot(q - car.position(), car.heading()) - car.length / 2);
    return nearest;
}

TEST(TrafficCar, NeverDrivesIntoAPlayerStandingAcrossItsLaneHoweverLongItWaits) {
    Street s(1);
    TrafficCar& car = s.Spawn(0, 1, 10);  // northward on x = 3.5
    GameObject& player = s.h.Object("player");
    player.SetTag("Player");
    // Beside the lane with its nose turned into it: the middle is clear of
    // the lane, the front corner is in it.
    player.transform().SetPosition({6.6f, 1, -140});
    player.transform().SetEulerAngles({0, -60, 0});
    float closest = INFINITY;
    for (int i = 0; i < 60 * 20; ++i) {
        s.h.Step();
        closest = std::min(closest, BumperToCorner(car, player));
    }
    EXPECT_GT(closest, 0.5f);
    EXPECT_LT(closest, 4.0f);  // it came up to the player, and waited
}

TEST(TrafficCar, BacksAwayFromAPlayerAgainstItsBumperButNotIntoTheCarBehind) {
    for (const bool carBehind : {false, true}) {
        SCOPED_TRACE(carBehind ? "a car behind" : "a clear lane behind");
        Street s(1);
        TrafficCar& car = s.Spawn(0, 1, 60);  // standing at z = -134
        TrafficCar* behind = carBehind ? &s.Spawn(0, 1, 53) : nullptr;
        s.h.Step();
        GameObject& player = s.h.Object("player");
        player.SetTag("Player");
        player.transform().SetPosition({3.5f, 1, car.position().y + car.length / 2 + 2.3f + 0.5f});
        player.transform().SetEulerAngles({0, 180, 0});  // nose to nose
        s.h.Advance(6);
        if (behind) {
            EXPECT_GT(car.position().y - behind->position().y, car.length + 0.4f);
            EXPECT_GT(BumperToCorner(car, player), 1.5f);  // what room there was
        } else {
            EXPECT_GT(BumperToCorner(car, player), 3.0f);
            EXPECT_NEAR(car.speed(), 0, 0.05f);  // room made, and waiting
        }
    }
}

TEST(TrafficCar, WaitsAtTheLineWhileItsLightIsRedAndNeverRunsIt) {
    Street s(1);
    GameObject& junction = s.h.Object("signal");
    auto& signal = junction.AddComponent<TrafficSignal>();
    signal.node = 1;
    TrafficCar& car = s.Spawn(0, 1, 100);
    // Two minutes of driving through the junction and back from the road ends.
    int waitedAtRed = 0, entered = 0;
    bool wasCurve = false;
    for (int i = 0; i < 60 * 120; ++i) {
        const LanePiece before = car.piece();
        s.h.Step();
        const bool alongX = std::abs(before.to.x - before.from.x) > 1;
        if (!before.curve && before.toNode == 1) {
            const SignalLight light = signal.For(alongX);
            if (car.piece().curve && !wasCurve) {
                ++entered;
                EXPECT_NE(light, SignalLight::Red) << "ran the red at frame " << i;
            }
            if (light == SignalLight::Red && car.speed() < 0.1f && before.length - car.along() < 3)
                ++waitedAtRed;
        }
        wasCurve = car.piece().curve;
    }
    EXPECT_GT(entered, 1);
    EXPECT_GT(waitedAtRed, 60);  // stood at the line for more than a second
}

// The look ahead asks only the pieces a lane can see; it must find the car
// a search of every car finds, across junctions and on the turns too.
TEST(TrafficManager, TheCarAheadIsTheOneASearchOfEveryCarFinds) {
    Street s(3, 25);
    s.manager->nodes = {{0, -200}, {0, 0}, {0, 200}, {200, 0}, {-200, 0}, {200, 200}};
    s.manager->edges = {{0, 1}, {1, 2}, {1, 3}, {1, 4}, {2, 5}, {3, 5}};
    auto searched = [&](const TrafficCar& car, bool& byCar) {
        const Vec2 at = car.position(), dir = car.heading();
        const float look = 8 + car.speed() * 2.5f;
        float gap = INFINITY;
        byCar = false;
        for (const auto& ref : s.manager->cars()) {
            const TrafficCar* other = ref.get();
            if (!other || other == &car) continue;
            const Vec2 d = other->position() - at;
            const float ahead = glm::dot(d, dir), side = std::abs(dir.x * d.y - dir.y * d.x);
            if (ahead > 0 && ahead <= look && side <= 2.2f &&
                glm::dot(other->heading(), dir) >= -0.3f && ahead - car.length < gap) {
                gap = ahead - car.length;
                byCar = true;
            }
        }
        return gap;
    };
    int seenOnLanes = 0, seenOnTurns = 0, seenAcross = 0;
    for (int step = 0; step < 60 * 20; ++step) {
        s.h.Step();
        for (const auto& ref : s.manager->cars()) {
            const TrafficCar& car = *ref.get();
            bool byCar = false, expectByCar = false;
            const float gap = s.manager->GapAhead(car, false, byCar);
            const float expected = searched(car, expectByCar);
            ASSERT_EQ(byCar, expectByCar) << "step " << step;
            if (!byCar) continue;
            ASSERT_EQ(gap, expected) << "step " << step;
            (car.piece().curve ? seenOnTurns : seenOnLanes)++;
            seenAcross += !car.piece().curve && car.along() + gap + car.length > car.piece().length;
        }
    }

    EXPECT_GT(s.manager->cars().size(), 20u);
    EXPECT_GT(seenOnLanes, 1000);
    EXPECT_GT(seenOnTurns, 10);
    EXPECT_GT(seenAcross, 10) << "cars seen past the end of the lane";
}

TEST(TrafficManager, SpawnsOutOfTheCameraAndTheSeedDecidesWhere) {
    auto positions = [](uint64_t seed) {
        Street s(seed, 40);
        GameObject& eye = s.h.Object("camera");
        eye.AddComponent<Camera>();
        // Beside the road to the south, looking west, away from most of it.
        eye.transform().SetPosition({0, 5, -100});
        eye.transform().SetEulerAngles({0, -90, 0});
        s.h.Advance(2);
        const Vec3 look = eye.transform().forward();
        std::vector<Vec2> at;
        for (const auto& ref : s.manager->cars()) {
            const Vec2 p = ref.get()->position();
            at.push_back(p);
            const Vec3 to = glm::normalize(Vec3{p.x, 1, p.y} - Vec3{0, 5, -100});
            EXPECT_LT(glm::dot(to, look), std::cos(glm::radians(45.0f))) << p.x << "," << p.y;
        }
        return at;
    };
    const auto a = positions(5), again = positions(5), other = positions(6);
    EXPECT_FALSE(a.empty());
    EXPECT_EQ(a, again);
    EXPECT_NE(a, other);
}

}  // namespace
}  // namespace siren
