/*
 * Checks the tween service: values that move over world time towards a target, with easing, delay,
 * completion callbacks and kills. Tests create tweens on a transform or with a plain setter, drive
 * the clock by explicit frames or through the harness, and compare positions with values worked
 * out by hand. Finished and killed tweens give their slots back for reuse, so several tests watch
 * the live count and make sure an old reference cannot touch a newer tween. Where start values,
 * completion times or random numbers matter, a fresh harness gives the case its own world and
 * clock.
 */
#include "platform/tween/tween.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "tests/support/harness.h"

namespace siren {
namespace {

// Radians between two orientations.
float AngleBetween(Quat a, Quat b) {
    // A unit quaternion holds half the angle, hence the 2. The absolute value makes q and -q,
    // which are the same orientation, compare as equal, and the min keeps a dot product rounded
    // just above 1 from turning acos into NaN.
    return 2 * std::acos(std::min(1.0f, std::abs(glm::dot(a, b))));
}

class TweenTest : public ::testing::Test {
protected:
    Tweens& tweens() { return h.world.Service<Tweens>(); }
    Transform& Object(const char* name = "o") { return h.Object(name).transform(); }

    testing::Harness h;
};

TEST_F(TweenTest, MoveXLandsOnTimeWithItsEasing) {
    struct Case {
        Ease ease;
        float atHalf;     // x after 1 of 2 seconds
        float atQuarter;  // x after 0.5 s
    };
    // All cases go from 0 to 10 in 2 seconds, so 0.5 s is progress 0.25. InQuad gives 0.25
    // squared, 0.0625, so x is 0.625; OutQuad gives 1 - 0.75 squared, 0.4375, so 4.375; InOutQuad
    // gives 2 * 0.0625, so 1.25.
    const Case cases[] = {{Ease::Linear, 5, 2.5f},
                          {Ease::InOutQuad, 5, 1.25f},
                          {Ease::InQuad, 2.5f, 0.625f},
                          {Ease::OutQuad, 7.5f, 4.375f}};
    for (const Case& c : cases) {
        SCOPED_TRACE("ease " + std::string(EnumName(c.ease)));
        // A new world per case starts its clock at zero, which lets completedAt be compared with
        // an absolute time.
        testing::Harness local;
        Transform& t = local.Object("o").transform();
        t.SetPosition({0, 3, 4});
        int completions = 0;
        double completedAt = -1;
        local.world.Service<Tweens>().MoveX(t, 10, 2).SetEase(c.ease).OnComplete([&] {
            ++completions;
            completedAt = local.world.time().time;
        });
        local.world.Frame(0.5f);
        EXPECT_NEAR(t.position().x, c.atQuarter, 1e-4);
        local.world.Frame(0.5f);
        EXPECT_NEAR(t.position().x, c.atHalf, 1e-4);
        EXPECT_EQ(t.position().y, 3) << "one axis only";
        EXPECT_EQ(t.position().z, 4);
        // The clock now reads 1.75 s, just short of the end. The next frame jumps to 2.25 s, past
        // it, and x must still be exactly 10.
        local.world.Frame(0.75f);
        EXPECT_EQ(completions, 0);
        local.world.Frame(0.5f);
        EXPECT_EQ(t.position().x, 10) << "exactly on the target at the end";
        EXPECT_EQ(completions, 1);
        EXPECT_NEAR(completedAt, 2.25, 1e-6) << "the first frame at or past the end";
        // One more frame shows that the callback does not repeat and that the finished tween was
        // released.
        local.world.Frame(1.0f);
        EXPECT_EQ(completions, 1);
        EXPECT_EQ(local.world.Service<Tweens>().liveCount(), 0u);
    }
}

TEST_F(TweenTest, ThreeAxesSideBySideEndInTheSameFrame) {
    Transform& t = Object();
    t.SetPosition({1, 2, 3});
    std::vector<int> done;
    tweens().MoveX(t, 11, 5).OnComplete([&] { done.push_back(0); });
    // Y already stands at its target of 2. A tween with no distance to cover must still run its
    // full time and report completion.
    tweens().MoveY(t, 2, 5).OnComplete([&] { done.push_back(1); });
    tweens().MoveZ(t, -7, 5).SetEase(Ease::InOutQuad).OnComplete([&] { done.push_back(2); });
    h.Advance(2.5);
    EXPECT_NEAR(t.position().x, 6, 1e-3);
    EXPECT_NEAR(t.position().z, -2, 1e-3);
    // The clock is at 4.9 s here and at 5.1 s after the next step, so the three ends fall inside
    // that last 0.2 s. Their callbacks run in the order the tweens were made.
    h.Advance(2.4);
    EXPECT_TRUE(done.empty());
    h.Advance(0.2);
    EXPECT_EQ(done, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(t.position(), Vec3(11, 2, -7));
}

// Under parents that turn, scale and sit off the origin, each axis write
// rounds on its way through them: the one tween must round the same way.
TEST_F(TweenTest, MoveAxesLandsWhereTheThreeAxisTweensLandBitForBit) {
    // Reused slots come off the free list last first: the three axes then
    // run z, y, x in a step, and round in that order. A walker's parent
    // only sits off the origin.
    const struct {
        Ease ease;
        float delay;
        bool reusedSlots, turnedParent;
    } kCases[] = {{Ease::Linear, 0, false, true},  {Ease::InOutQuad, 0.3f, false, true},
                  {Ease::OutBack, 0, true, true},  {Ease::Linear, 0, true, true},
                  {Ease::Linear, 0, false, false}, {Ease::InOutQuad, 0, true, false}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(::testing::Message() << int(c.ease) << (c.reusedSlots ? " reused" : "")
                                          << (c.turnedParent ? " turned" : " offset"));
        testing::Harness local;
        Transform& top = local.Object("top").transform();
        // Large and uneven offsets make rounding visible: near 1000 a float has far fewer digits
        // left for fractions than near 1.
        top.SetPosition({1000.3f, -7.1f, 333.7f});
        Transform& turned = local.Object("turned").transform();
        turned.SetParent(&top, false);
        turned.SetLocalPosition({-0.37f, 2.9f, 12.1f});
        turned.SetLocalEulerAngles({3, 37, -5});
        turned.SetLocalScale({1.3f, 0.7f, 1.1f});
        Transform& three = local.Object("three").transform();
        Transform& one = local.Object("one").transform();
        for (Transform* t : {&three, &one}) {
            t->SetParent(c.turnedParent ? &turned : &top, false);
            t->SetLocalPosition({0.11f, 0.9f, -3.3f});
        }
        Tweens& tw = local.world.Service<Tweens>();
        if (c.reusedSlots) {
            std::vector<TweenRef> spent;
            // Six tweens live at once fill six separate slots; killing each inside this loop could
            // recycle a single one. Six is more than the four tweens made below, so those all get
            // reused slots.
            for (int i = 0; i < 6; ++i) spent.push_back(tw.Float({}, 0, 1, 1, [](float) {}));
            for (TweenRef& r : spent) r.Kill();
        }
        const Vec3 to{1017.9f, -3.25f, 301.4f};
        int threeDone = 0, oneDone = 0;
        // The order X, Y, Z is part of the test, because it decides the order in which the axis
        // writes round.
        tw.MoveX(three, to.x, 2).SetEase(c.ease).SetDelay(c.delay);
        tw.MoveY(three, to.y, 2).SetEase(c.ease).SetDelay(c.delay);
        tw.MoveZ(three, to.z, 2).SetEase(c.ease).SetDelay(c.delay).OnComplete([&] { ++threeDone; });
        tw.MoveAxes(one, to, 2).SetEase(c.ease).SetDelay(c.delay).OnComplete([&] { ++oneDone; });
        // 160 frames at 60 a second cover about 2.67 s, enough for the longest case of 0.3 s delay
        // plus 2 s of movement.
        for (int frame = 0; frame < 160; ++frame) {
            local.world.Frame(1.0f / 60);
            // Exact equality on purpose: a tolerance would hide the rounding differences this test
            // is about.
            ASSERT_EQ(one.localPosition(), three.localPosition()) << "frame " << frame;
            ASSERT_EQ(oneDone, threeDone) << "frame " << frame;
        }
        EXPECT_EQ(oneDone, 1);
        EXPECT_NEAR(glm::length(one.position() - to), 0, 1e-3);
    }
}

TEST_F(TweenTest, AKilledTweenStaysWhereItStoodAndFiresNothing) {
    Transform& t = Object();
    Transform& other = Object("other");
    bool fired = false;
    tweens().Move(t, {10, 0, 0}, 2).OnComplete([&] { fired = true; });
    tweens().Rotate(t, {0, 90, 0}, 2).OnComplete([&] { fired = true; });
    tweens().MoveY(other, 4, 2);
    h.world.Frame(1.0f);
    const Vec3 stood = t.position();
    EXPECT_NEAR(stood.x, 5, 1e-4);

    // Kill on a transform returns how many tweens it dropped, the move and the turn here, and 0
    // when called again below. Halfway through, they stood at x 5 and 45 degrees.
    EXPECT_EQ(tweens().Kill(t), 2);
    h.world.Frame(5.0f);
    EXPECT_EQ(t.position(), stood);
    EXPECT_NEAR(t.eulerAngles().y, 45, 1e-3);
    EXPECT_FALSE(fired);
    EXPECT_EQ(other.position().y, 4) << "another transform's tween is not touched";
    EXPECT_EQ(tweens().Kill(t), 0);
}

TEST_F(TweenTest, KillByIdAndStaleIds) {
    Transform& t = Object();
    TweenRef a = tweens().MoveX(t, 1, 1);
    EXPECT_TRUE(a.active());
    a.Kill();
    EXPECT_FALSE(a.active());
    TweenRef b = tweens().MoveX(t, 1, 1);  // may reuse the slot
    EXPECT_FALSE(a.active()) << "a stale id never reads as the new tween";
    a.Kill();
    EXPECT_TRUE(b.active());
    // If this callback were attached to b, which may sit in a's old slot, it would fail the test
    // when b ends during the Advance below.
    a.OnComplete([] { FAIL() << "a stale id must not configure another tween"; });
    h.Advance(1.1);
    EXPECT_FALSE(b.active());
}

TEST_F(TweenTest, RotateTakesTheShortestWay) {
    struct Case {
        float from, to, quarter;
    };
    // The quarter values follow the shorter arc: 350 to 10 is +20 degrees, so a quarter of the way
    // is 355; 0 to 270 is -90, so it is -22.5, written as 337.5.
    const Case cases[] = {{350, 10, 355}, {10, 350, 5}, {0, 270, 337.5f}, {90, 180, 112.5f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.from) + " -> " + std::to_string(c.to));
        testing::Harness local;
        Transform& t = local.Object("o").transform();
        t.SetEulerAngles({0, c.from, 0});
        local.world.Service<Tweens>().Rotate(t, {0, c.to, 0}, 1);
        local.world.Frame(0.25f);
        // Compared as an angular difference, since the same heading may read as 337.5 or -22.5.
        EXPECT_NEAR(DeltaAngle(c.quarter, t.eulerAngles().y), 0, 1e-2);
        local.world.Frame(1.0f);
        EXPECT_NEAR(DeltaAngle(c.to, t.eulerAngles().y), 0, 1e-3);
    }
}

TEST_F(TweenTest, SnappedShakeStaysOnWholeUnitsAndEndsAtItsStart) {
    Transform& t = Object();
    t.SetPosition({3, 4, -2});
    bool done = false;
    ShakeSettings s;
    s.duration = 5;
    s.strength = Vec3(20);
    s.vibrato = 5;
    s.randomness = 20;
    s.snapping = true;
    tweens().ShakePosition(t, s).OnComplete([&] { done = true; });
    float farthest = 0;
    // The loop allows sixty steps per second of the duration, and the extra step after it covers
    // an end that rounding pushes slightly later.
    for (int i = 0; i < 60 * 5 && !done; ++i) {
        h.Step();
        const Vec3 p = t.position();
        EXPECT_EQ(p, glm::round(p)) << "frame " << i;
        farthest = std::max(farthest, glm::distance(p, Vec3(3, 4, -2)));
    }
    h.Step();
    EXPECT_TRUE(done);
    EXPECT_EQ(t.position(), Vec3(3, 4, -2));
    EXPECT_GT(farthest, 5) << "it did shake";
    // With up to 20 on each axis the farthest corner is sqrt(3) * 20 away. Snapping can add up to
    // half a unit per axis, about 0.87 in all, which the 1 covers.
    EXPECT_LE(farthest, std::sqrt(3.0f) * 20 + 1) << "within its strength";
}

TEST_F(TweenTest, ShakeIsDeterministicFromTheWorldSeed) {
    auto run = [](uint64_t seed) {
        testing::Harness local;
        // The seed is set before the shake is made, so it governs the random numbers the shake
        // draws.
        local.world.Seed(seed);
        Transform& t = local.Object("o").transform();
        ShakeSettings s;
        s.strength = Vec3(45);
        local.world.Service<Tweens>().ShakeRotation(t, s);
        std::vector<Vec3> path;
        for (int i = 0; i < 30; ++i) {
            local.Step();
            path.push_back(t.localEulerAngles());
        }
        return path;
    };
    // Equal seeds must repeat the path exactly, bit for bit. The second check would catch a shake
    // that ignores the seed.
    EXPECT_EQ(run(7), run(7));
    EXPECT_NE(run(7), run(8));
}

TEST_F(TweenTest, ShakeRotationFadesBackToTheStart) {
    Transform& t = Object();
    t.SetLocalEulerAngles({0, 30, 0});
    ShakeSettings s;
    s.duration = 10;
    s.strength = Vec3(45);
    s.vibrato = 10;
    s.randomness = 45;
    tweens().ShakeRotation(t, s);
    h.Advance(0.5);
    // At 0.5 of 10 seconds the shake must be visibly off its start; at 10.1 s it has to be back
    // and released.
    EXPECT_GT(AngleBetween(QuatFromEuler({0, 30, 0}), t.localRotation()), 0.01f);
    h.Advance(9.6);
    EXPECT_NEAR(AngleBetween(QuatFromEuler({0, 30, 0}), t.localRotation()), 0, 1e-3);
    EXPECT_EQ(tweens().liveCount(), 0u);
}

TEST_F(TweenTest, TimeScaleZeroHoldsTweens) {
    Transform& t = Object();
    bool done = false;
    tweens().MoveZ(t, 10, 1).OnComplete([&] { done = true; });
    h.world.Frame(0.5f);
    h.world.SetTimeScale(0);
    // Ten seconds pass with no scaled time, so z stays at 5. The last half second then brings the
    // tween to exactly 1 s, which already counts as the end.
    h.Advance(10);
    EXPECT_NEAR(t.position().z, 5, 1e-4);
    EXPECT_FALSE(done);
    h.world.SetTimeScale(1);
    h.world.Frame(0.5f);
    EXPECT_TRUE(done);
}

TEST_F(TweenTest, DelayStartsLaterFromWhereTheObjectIsThen) {
    Transform& t = Object();
    tweens().MoveX(t, 10, 1).SetDelay(1);
    h.world.Frame(0.5f);
    EXPECT_EQ(t.position().x, 0);
    // Moved during the delay: the start value must be read when the delay ends, not when the tween
    // is made. From 6 to 10, half of the move is 8.
    t.SetPosition({6, 0, 0});
    h.world.Frame(1.0f);  // 0.5 s into the move, from 6
    EXPECT_NEAR(t.position().x, 8, 1e-4);
}

TEST_F(TweenTest, ADestroyedObjectsTweensAreDroppedWithoutCallback) {
    GameObject& o = h.Object("o");
    bool fired = false;
    tweens().MoveX(o.transform(), 10, 1).OnComplete([&] { fired = true; });
    // The first argument ties the tween's life to an object. The tween made with {} below has no
    // owner and runs on to its end value.
    tweens().Float(&o, 0, 1, 1, [](float) {}).OnComplete([&] { fired = true; });
    float kept = -1;
    tweens().Float({}, 0, 1, 1, [&](float v) { kept = v; });  // no owner: lives on
    h.world.Frame(0.5f);
    h.world.Destroy(o);
    h.world.Frame(0.1f);
    EXPECT_EQ(tweens().liveCount(), 1u) << "dropped at the end of the frame that destroyed them";
    h.Advance(2);
    EXPECT_FALSE(fired);
    EXPECT_EQ(kept, 1);
}

TEST_F(TweenTest, RepeatingUsersKeepTheLiveCountFlat) {
    // A walker like the citizens: three axis tweens per leg, a turn and the
    // next leg from the last axis' completion.
    Transform& t = Object();
    Tweens& tw = tweens();
    // The function captures itself by reference so that a finished leg can start the next one; it
    // has to outlive the tweens that call it.
    std::function<void(float)> leg = [&](float z) {
        tw.MoveX(t, 0, 0.5f);
        tw.MoveY(t, 0, 0.5f);
        // The target z is captured by value, because the parameter is gone by the time the
        // callback runs. The callback adds tweens while the service is completing one, which the
        // service has to allow.
        tw.MoveZ(t, z, 0.5f).OnComplete([&, z] {
            tw.Rotate(t, t.localEulerAngles() + Vec3(0, 180, 0), 0.2f);
            leg(z == 0 ? 10.0f : 0.0f);
        });
    };
    leg(10);
    size_t most = 0;
    for (int second = 0; second < 120; ++second) {
        h.Advance(1);
        most = std::max(most, tw.liveCount());
    }
    // At most three axis tweens and one turn: the turn takes 0.2 s and is over well before the 0.5
    // s leg that follows it.
    EXPECT_LE(most, 4u);
    EXPECT_GE(tw.liveCount(), 3u) << "still walking";
    // A kill fires no completion, so no new leg starts and the count can drop to zero.
    tw.Kill(t);
    EXPECT_EQ(tw.liveCount(), 0u);
}

TEST(Ease, EndsAreFixedAndCurvesAreMonotonicWhereTheyShouldBe) {
    // Walking the enum's table brings in an ease added there without a change here. The null
    // pointer serves only to pick the table by its type.
    for (const EnumEntry& e : SirenEnumTable(static_cast<Ease*>(nullptr))) {
        SCOPED_TRACE(e.name);
        const Ease ease = Ease(e.value);
        EXPECT_EQ(ApplyEase(ease, 0), 0);
        EXPECT_EQ(ApplyEase(ease, 1), 1);
        // Progress outside 0 to 1 is clamped, so a frame that overshoots the end still lands on
        // the target.
        EXPECT_EQ(ApplyEase(ease, -1), 0);
        EXPECT_EQ(ApplyEase(ease, 2), 1);
        // OutBack passes 1 before it settles, so it cannot meet the never-falling check below.
        if (ease == Ease::OutBack) {
            EXPECT_GT(ApplyEase(ease, 0.8f), 1) << "overshoots";
            continue;
        }
        for (float t = 0.05f; t < 1; t += 0.05f)
            EXPECT_LE(ApplyEase(ease, t - 0.05f), ApplyEase(ease, t));
    }
    EXPECT_FLOAT_EQ(ApplyEase(Ease::InOutQuad, 0.5f), 0.5f);
    EXPECT_FLOAT_EQ(ApplyEase(Ease::InOutSine, 0.25f), (1 - std::cos(3.14159265f / 4)) / 2);
}

}  // namespace
}  // namespace siren
