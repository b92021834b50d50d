#include "vehicle/chase_camera.h"

#include <gtest/gtest.h>

#include "tests/vehicle/drive_scene.h"

namespace siren {
namespace {

using testing::Car;
using testing::Drive;
using testing::Ground;
using testing::Harness;

struct ChaseScene {
    Harness h;
    VehicleController& car = (Ground(h), Car(h));
    GameObject& camera = h.Object("Chase_Camera");
    ChaseCamera& chase = camera.AddComponent<ChaseCamera>();

    [[nodiscard]] Vec3 BehindAndAbove() const {
        const Transform& v = car.transform();
        const Vec3 heading = glm::normalize(Vec3{v.forward().x, 0, v.forward().z});
        return v.position() - heading * chase.distance + kUp * chase.height;
    }
};

TEST(VehicleChaseCameraTest, StartsBehindAndAboveTheActiveVehicleLookingAtIt) {
    ChaseScene s;
    s.h.Step();
    EXPECT_EQ(s.chase.following(), &s.car.gameObject());
    EXPECT_LT(glm::distance(s.camera.transform().position(), s.BehindAndAbove()), 0.01f);
    const Vec3 toCar = glm::normalize(s.car.transform().position() + kUp * s.chase.lookHeight -
                                      s.camera.transform().position());
    EXPECT_GT(glm::dot(s.camera.transform().forward(), toCar), 0.999f);
}

TEST(VehicleChaseCameraTest, EasesAfterTheVehicleAtAnyFrameRate) {
    auto chaseAt = [](float frame) {
        ChaseScene s;
        s.h.Step();
        // The car is teleported 20 m ahead; the camera eases after it.
        s.car.transform().SetPosition(s.car.transform().position() + Vec3{0, 0, 20});
        s.h.world.RunFor(0.3, frame);
        const float lag = glm::distance(s.camera.transform().position(), s.BehindAndAbove());
        s.h.world.RunFor(2, frame);
        const float settled = glm::distance(s.camera.transform().position(), s.BehindAndAbove());
        return std::pair{lag, settled};
    };
    const auto [lag30, settled30] = chaseAt(1.0f / 30);
    const auto [lag120, settled120] = chaseAt(1.0f / 120);
    EXPECT_GT(lag30, 2);  // still on its way
    EXPECT_NEAR(lag30, lag120, 0.05f * lag30);
    EXPECT_LT(settled30, 0.05f);
    EXPECT_LT(settled120, 0.05f);
}

// A wall 3 m behind the car, where the camera would stand 6 m back: the
// camera comes in at once in front of it, still looking at the car, and
// goes back out once the car has driven clear.
TEST(VehicleChaseCameraTest, PullsInBeforeAWallBehindTheVehicle) {
    ChaseScene s;
    testing::Box(s.h, "Wall", {0, 2, -4}, {20, 4, 0.5f});
    s.h.Step(2);  // the wall's body is made at the first physics step
    const float wallFront = -4 + 0.25f;
    const Vec3 at = s.camera.transform().position();
    EXPECT_GT(at.z, wallFront) << "the camera is in the wall or behind it";
    EXPECT_LT(at.z, s.car.transform().position().z);
    const Vec3 toCar = glm::normalize(s.car.transform().position() + kUp * s.chase.lookHeight - at);
    EXPECT_GT(glm::dot(s.camera.transform().forward(), toCar), 0.99f);
    for (int i = 0; i < 60 * 4; ++i) {
        Drive(s.h, 0.5f, 1.0f / 60);
        EXPECT_GT(s.camera.transform().position().z, wallFront) << "frame " << i;
    }
    Drive(s.h, 0, 2, 0, true);
    s.h.Advance(2);
    EXPECT_LT(glm::distance(s.camera.transform().position(), s.BehindAndAbove()), 0.1f)
        << "the camera stayed in once the way was clear";
}

TEST(VehicleChaseCameraTest, ComesBackOnAtItsPlaceAndHoldsWhilePaused) {
    ChaseScene s;
    s.h.Step();
    s.camera.SetActive(false);  // a cut-scene
    Drive(s.h, 1, 2);
    s.camera.SetActive(true);
    s.h.Step();
    EXPECT_LT(glm::distance(s.camera.transform().position(), s.BehindAndAbove()), 0.01f);

    s.h.world.SetTimeScale(0);
    const Vec3 held = s.camera.transform().position();
    s.car.transform().SetPosition(s.car.transform().position() + Vec3{5, 0, 0});
    s.h.Step(10);
    EXPECT_EQ(s.camera.transform().position(), held);
}

TEST(VehicleChaseCameraTest, ShakesWithTheVehiclesCrashes) {
    ChaseScene s;
    s.h.Step();
    const Vec3 calm = s.camera.transform().position();
    s.h.Step();
    EXPECT_LT(glm::distance(s.camera.transform().position(), calm), 1e-4f);

    testing::Box(s.h, "Wall", {0, 1.5f, 10}, {8, 3, 1});
    s.car.shakeDecay = 0.05f;  // slow, so the easing settles first
    testing::DriveUntilCrash(s.h, s.car);
    ASSERT_GT(s.car.cameraShake(), 0.1f);
    s.car.GetComponent<Rigidbody>()->SetConstraints(Constraints::FreezeAll);
    s.h.Advance(2);
    // Settled behind the car, the camera only trembles about its place.
    float widest = 0;
    for (int i = 0; i < 10; ++i) {
        s.h.Step();
        widest =
            std::max(widest, glm::distance(s.camera.transform().position(), s.BehindAndAbove()));
    }
    EXPECT_GT(widest, 0.2f * s.car.cameraShake() * s.chase.shakeMagnitude);
    EXPECT_LT(widest, 1.5f * s.car.cameraShake() * s.chase.shakeMagnitude);
}

// Held, the look-back key puts the camera in front of the car looking back
// at it at once; let go, it is behind again at once, not eased round.
TEST(VehicleChaseCameraTest, TheLookBackKeyLooksBehindWhileHeld) {
    ChaseScene s;
    s.h.Step();
    Input& in = s.h.world.input();
    const Transform& car = s.car.transform();
    in.SetKeyHeld(s.chase.lookBackKey, true);
    s.h.Step();
    EXPECT_TRUE(s.chase.lookingBack());
    const Vec3 ahead = car.position() + car.forward() * s.chase.distance + kUp * s.chase.height;
    EXPECT_LT(glm::distance(s.camera.transform().position(), ahead), 0.05f);
    EXPECT_LT(glm::dot(s.camera.transform().forward(), car.forward()), -0.9f) << "it looks back";
    s.h.Step(30);
    EXPECT_LT(glm::distance(s.camera.transform().position(), ahead), 0.05f) << "it stays";
    in.SetKeyHeld(s.chase.lookBackKey, false);
    s.h.Step();
    EXPECT_FALSE(s.chase.lookingBack());
    EXPECT_LT(glm::distance(s.camera.transform().position(), s.BehindAndAbove()), 0.05f);
}

}  // namespace
}  // namespace siren
