// A drivable vehicle written as content authors write it: a scene file with
// the physics and vehicle components, loaded by the scene reader.
#include <gtest/gtest.h>

#include "platform/scene/scene_file.h"
#include "platform/scene/templates.h"
#include "tests/vehicle/drive_scene.h"
#include "vehicle/chase_camera.h"

namespace siren {
namespace {

using testing::Drive;
using testing::Harness;
using testing::Steps;
using testing::StepsIn;

// The camera's target 1 is the van's id, while contactEffect gives a template's name. The van
// starts frozen at z = 0, facing +z; the barrier, 1 m thick and centred on z = 14, has its near
// face at 13.5.
constexpr const char* kScene = R"({
  "objects": [
    { "name": "Ground", "components": [ { "type": "PlaneCollider" } ] },
    { "id": 1, "name": "Police Van", "tag": "Player",
      "transform": { "position": [0, 1.4, 0] },
      "components": [
        { "type": "AudioSource" },
        { "type": "Rigidbody", "fields": { "constraints": "FreezeAll" } },
        { "type": "VehicleController",
          "fields": { "preset": "PoliceVan", "crashClip": "crash", "contactEffect": "Sparks" } } ] },
    { "name": "Chase_Camera",
      "components": [ { "type": "Camera" },
                      { "type": "ChaseCamera", "fields": { "target": 1, "distance": 8 } } ] },
    { "name": "Barrier", "tag": "EnvObjs", "transform": { "position": [0, 1, 14] },
      "components": [ { "type": "BoxCollider", "fields": { "size": [8, 2, 1] } } ] }
  ]
})";

TEST(VehicleSceneFileTest, AVanFromASceneFileHoldsWhileFrozenThenDrivesAndCrashes) {
    Harness h;
    h.world.Service<Audio>().AddClip(GenerateTone("crash", 200, 0.3f));
    // The scene refers to this template by name, so it is defined before the load.
    ASSERT_TRUE(
        h.world.Service<Templates>().Define("Sparks", R"({ "root": { "name": "Sparks" } })"));
    const SceneLoad load = LoadSceneText(h.world, kScene, "drive.scene.json");
    // The message is evaluated only when the check fails, so front() is not called after a good
    // load.
    ASSERT_TRUE(load.ok()) << load.errors.front().ToString();
    GameObject& van = *h.world.Find("Police Van");
    VehicleController& controller = *van.GetComponent<VehicleController>();
    const GameObject& camera = *h.world.Find("Chase_Camera");
    Steps(h, StepsIn(1));

    Drive(h, 1, 1);
    EXPECT_NEAR(van.transform().position().z, 0, 1e-3f);  // frozen: the pedal does nothing

    van.GetComponent<Rigidbody>()->SetConstraints(Constraints::None);
    // Returns at the first crash or after 5 seconds, so the count below also tells a crash from a
    // timeout.
    testing::DriveUntilCrash(h, controller, 5);
    EXPECT_EQ(controller.crashes(), 1);
    // No object in kScene has this name; a match comes from the crash effect.
    EXPECT_NE(h.world.Find("Sparks"), nullptr);
    // The camera aims for 8 m behind, and the limit of 6 leaves room for easing and shake: with
    // the van at z = 12 its goal is z = 4, and it must be below 6.
    EXPECT_LT(camera.transform().position().z, van.transform().position().z - 6);
    EXPECT_GT(camera.transform().position().y, van.transform().position().y + 1);
}

}  // namespace
}  // namespace siren
