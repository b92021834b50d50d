#include "platform/desktop/body_motion.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/physics/physics_components.h"
#include "tests/support/harness.h"

namespace siren {
namespace {

// A crate sliding along z at 9 m/s: physics steps at 50 Hz, frames at 60.
struct SlidingCrate : ::testing::Test {
    testing::Harness h;
    GameObject& crate = h.Object("Crate");
    GameObject& label = h.Object("Label", &crate);
    BodyMotion motion;

    void SetUp() override {
        Rigidbody& rb = crate.AddComponent<Rigidbody>();
        rb.startVelocity = {0, 0, 9};
        rb.constraints = Constraints::FreezePositionY | Constraints::FreezeRotation;
        crate.AddComponent<BoxCollider>();
        h.Step(5);
    }
    // The z the crate is drawn at, and where the world has it.
    std::pair<float, float> Frame() {
        h.Step();
        motion.Update(h.world);
        const Mat4 drawn = motion.CorrectionOf(&label) * label.transform().localToWorld();
        return {drawn[3].z, label.transform().position().z};
    }
};

TEST_F(SlidingCrate, IsDrawnMovingEvenlyBetweenUnevenSteps) {
    std::vector<float> drawnSteps, worldSteps;
    (void)Frame();  // the first sight of a body has no step before it
    auto [lastDrawn, lastWorld] = Frame();
    for (int i = 0; i < 30; ++i) {
        auto [drawn, world] = Frame();
        drawnSteps.push_back(drawn - lastDrawn);
        worldSteps.push_back(world - lastWorld);
        lastDrawn = drawn;
        lastWorld = world;
    }
    const float perFrame = 9.0f / 60.0f;
    // The world moves 0.18 m on most frames and 0 or 0.36 on some: judder.
    const auto [lo, hi] = std::minmax_element(worldSteps.begin(), worldSteps.end());
    ASSERT_GT(*hi - *lo, perFrame * 0.8f) << "the fixture should judder";
    for (float d : drawnSteps) EXPECT_NEAR(d, perFrame, perFrame * 0.25f);
    // Never ahead of the world: drawn poses lie between the last two steps.
    EXPECT_LE(lastDrawn, lastWorld + 1e-4f);
    EXPECT_GT(motion.RollOf(&label), 30 * perFrame * 0.9f) << "wheels roll with the distance";
}

TEST_F(SlidingCrate, ATeleportIsShownAtOnce) {
    (void)Frame();
    crate.transform().SetPosition({100, crate.transform().position().y, 0});
    motion.Update(h.world);  // the same frame: no step since it was placed
    EXPECT_NEAR((motion.CorrectionOf(&label) * label.transform().localToWorld())[3].x, 100, 1e-3);
}

}  // namespace
}  // namespace siren
