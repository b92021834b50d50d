#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/vehicle/drive_scene.h"

namespace siren {
namespace {

using testing::Box;
using testing::Car;
using testing::Drive;
using testing::Ground;
using testing::Harness;
using testing::Steps;
using testing::StepsIn;

int CrashSounds(Harness& h) {
    int n = 0;
    for (const PlayedSound& s : h.world.Service<Audio>().played()) n += s.clip == "crash";
    return n;
}

// ---------------------------------------------------------------- driving

TEST(VehicleControllerTest, DrivesSteersAndBrakesFromTheWorldInput) {
    Harness h;
    Ground(h);
    VehicleController& car = Car(h);
    const Transform& t = car.transform();
    EXPECT_NEAR(car.speedKmh(), 0, 0.5f);

    Drive(h, 1, 3);
    EXPECT_GT(car.speedKmh(), 30);
    EXPECT_GT(t.position().z, 10);  // the transform follows the body
    EXPECT_NEAR(t.position().x, 0, 0.3f);

    Drive(h, 0.3f, 1.5f, 1);  // +1 turns right: towards +x when facing +z
    EXPECT_GT(t.forward().x, 0.3f);

    Drive(h, 0, 3, 0, true);
    EXPECT_NEAR(car.speedKmh(), 0, 1);
}

// Full throttle until `kmh` (at most 20 s).
void SpeedUpTo(Harness& h, const VehicleController& car, float kmh) {
    h.world.input().throttle = 1;
    for (int i = 0; i < StepsIn(20) && car.speedKmh() < kmh; ++i) Steps(h, 1);
    testing::Release(h);
}

// Handling a new player can learn, for both vehicles: let go of the throttle
// and the vehicle slows by itself (rolling resistance and the engine's
// braking), but it is no brake.
TEST(VehicleControllerTest, CoastsDownFromNinetyBelowFiftyFiveInFourSeconds) {
    for (VehiclePreset preset : {VehiclePreset::PoliceCar, VehiclePreset::PoliceVan}) {
        SCOPED_TRACE(int(preset));
        Harness h;
        Ground(h);
        VehicleController& car = Car(h, "Car", {0, 1.2f, 0}, preset);
        SpeedUpTo(h, car, 90);
        ASSERT_GE(car.speedKmh(), 90);
        Steps(h, StepsIn(4));
        EXPECT_LT(car.speedKmh(), 55);
        EXPECT_GT(car.speedKmh(), 25);
    }
}

// Full lock at 80 km/h, holding the speed, letting go or braking: the lock
// narrows with speed, so the vehicle turns without spinning. A vehicle that
// follows its heading turns at yaw rate = sideways acceleration / speed, and
// the tyres carry about 1.5 g sideways (their friction slip of 1.5), so
// yaw rate x speed stays under 15 m/s^2 (at 80 km/h, 38 degrees a second).
// A spin turns the body faster than its path and leaves it moving well off
// its heading.
TEST(VehicleControllerTest, FullLockAtEightyTurnsWithoutSpinning) {
    struct Way {
        const char* name;
        float throttle;
        bool brake;
    };
    for (VehiclePreset preset : {VehiclePreset::PoliceCar, VehiclePreset::PoliceVan})
        for (const Way& way : {Way{"holding speed", 0.4f, false}, Way{"letting go", 0, false},
                               Way{"braking", 0, true}}) {
            SCOPED_TRACE(std::to_string(int(preset)) + " " + way.name);
            Harness h;
            Ground(h);
            VehicleController& car = Car(h, "Car", {0, 1.2f, 0}, preset);
            SpeedUpTo(h, car, 80);
            ASSERT_GE(car.speedKmh(), 80);
            const auto* body = car.GetComponent<Rigidbody>();
            const Vec3 before = car.transform().forward();
            Input& in = h.world.input();
            in.steer = 1;
            in.throttle = way.throttle;
            in.brake = way.brake;
            float turnAccel = 0, slip = 0;
            for (int i = 0; i < StepsIn(3); ++i) {
                Steps(h, 1);
                const Vec3 v = body->velocity();
                turnAccel =
                    std::max(turnAccel, std::abs(body->angularVelocity().y) * glm::length(v));
                if (glm::length(v) < 5) continue;
                const float along = glm::dot(glm::normalize(v), car.transform().forward());
                slip = std::max(slip, glm::degrees(std::acos(std::clamp(along, -1.0f, 1.0f))));
            }
            EXPECT_LT(turnAccel, 15) << "the body turned faster than the tyres can carry it";
            EXPECT_LT(slip, 15) << "degrees off its heading";
            EXPECT_LT(glm::dot(before, car.transform().forward()), 0.9f)
                << "full lock hardly turned";
        }
}

TEST(VehicleControllerTest, OnlyTheActiveControllerReadsTheInput) {
    Harness h;
    Ground(h);
    VehicleController& car = Car(h, "Police Car", {0, 1.2f, 0});
    VehicleController& van = Car(h, "Police Van", {10, 1.4f, 0}, VehiclePreset::PoliceVan);
    van.SetEnabled(false);
    // Only controllers on the player's input ask for the touch drive buttons.
    EXPECT_EQ(h.world.application().device.playerDrivers, 1);
    Drive(h, 1, 2);
    EXPECT_GT(car.transform().position().z, 4);
    EXPECT_NEAR(van.transform().position().z, 0, 0.1f);

    // A controller switched off mid-drive lets go of the pedal.
    van.SetEnabled(true);
    Drive(h, 1, 1);
    van.SetEnabled(false);
    h.world.input().throttle = 1;
    const float vanZ = van.transform().position().z;
    const float vanSpeed = van.speedKmh();
    Steps(h, StepsIn(1));
    EXPECT_GT(van.transform().position().z, vanZ);  // rolling on
    EXPECT_LT(van.speedKmh(), vanSpeed);            // slowing, not driven

    car.useWorldInput = false;  // changed while enabled: the count still balances
    car.SetEnabled(false);
    EXPECT_EQ(h.world.application().device.playerDrivers, 0);
}

TEST(VehicleControllerTest, PresetsGiveTheCarAndTheVan) {
    Harness h;
    Ground(h);
    VehicleController& car = Car(h, "Police Car", {0, 1.2f, 0});
    VehicleController& van = Car(h, "Police Van", {10, 1.4f, 0}, VehiclePreset::PoliceVan);
    PhysicsService& physics = testing::Physics(h);
    EXPECT_EQ(physics.physics().GetMass(physics.BodyOf(car.gameObject())),
              VehicleDef::PoliceCar().mass);
    EXPECT_EQ(physics.physics().GetMass(physics.BodyOf(van.gameObject())),
              VehicleDef::PoliceVan().mass);
    // Awake gave the van a Rigidbody and a collider of its chassis.
    ASSERT_NE(van.GetComponent<Rigidbody>(), nullptr);
    ASSERT_NE(van.GetComponent<BoxCollider>(), nullptr);
    EXPECT_EQ(van.GetComponent<BoxCollider>()->size,
              VehicleDef::PoliceVan().chassisHalfExtents * 2.0f);

    const FieldInfo* preset = ClassRegistry::Find("VehicleController")->FindField("preset");
    ASSERT_NE(preset, nullptr);
    EXPECT_EQ(preset->save(&van), Json("PoliceVan"));
}

TEST(VehicleControllerTest, SceneFilesSetItsFieldsByName) {
    Harness h;
    struct NoRefs final : FieldReader {
        ObjectRef ReadObject(const Json&) override { return {}; }
        Component* ReadComponent(const Json&, const ClassInfo&) override { return nullptr; }
    } refs;
    h.world.BeginBuild();
    auto& van = h.Object("Prison Van").AddComponent<VehicleController>();
    LoadFields(&van, van.classInfo().fields, Json::parse(R"({"preset": "PoliceVan",
        "useWorldInput": false, "crashClip": "bang", "crashVolume": 0.5, "damagePerSpeed": 0.02,
        "dentPerSpeed": 0.01, "maxDent": 0.2, "shakePerSpeed": 0.3, "shakeDecay": 1,
        "contactEffect": null, "bodyMesh": null})"),
               refs, "VehicleController");
    h.world.EndBuild();
    EXPECT_EQ(van.preset, VehiclePreset::PoliceVan);
    EXPECT_FALSE(van.useWorldInput);
    EXPECT_EQ(van.crashClip, "bang");
    EXPECT_FLOAT_EQ(van.crashVolume, 0.5f);
    EXPECT_FLOAT_EQ(van.damagePerSpeed, 0.02f);
    EXPECT_FLOAT_EQ(van.dentPerSpeed, 0.01f);
    EXPECT_FLOAT_EQ(van.maxDent, 0.2f);
    EXPECT_FLOAT_EQ(van.shakePerSpeed, 0.3f);
    EXPECT_FLOAT_EQ(van.shakeDecay, 1);
    // Awake came after the fields: the added collider has the van's chassis.
    EXPECT_EQ(van.GetComponent<BoxCollider>()->size,
              VehicleDef::PoliceVan().chassisHalfExtents * 2.0f);
    EXPECT_EQ(van.GetComponent<Rigidbody>()->mass, VehicleDef::PoliceVan().mass);
    EXPECT_THROW(LoadFields(&van, van.classInfo().fields, Json::parse(R"({"preset": "Tank"})"),
                            refs, "VehicleController"),
                 FieldError);

    const ClassInfo* chase = ClassRegistry::Find("ChaseCamera");
    ASSERT_NE(chase, nullptr);
    for (const char* field : {"target", "distance", "height", "lookHeight", "positionDamping",
                              "rotationDamping", "shakeMagnitude"})
        EXPECT_NE(chase->FindField(field), nullptr) << field;
}

TEST(VehicleControllerTest, FrozenVehicleHoldsWhenPushedAndDrivesWhenReleased) {
    Harness h;
    Ground(h);
    VehicleController& car = Car(h);
    Rigidbody& rb = *car.GetComponent<Rigidbody>();
    rb.SetConstraints(Constraints::FreezeAll);
    // A heavy box rams it from behind while the pedal is down.
    GameObject& ram = Box(h, "Ram", {0, 1, -6}, {2, 1.5f, 2});
    testing::MakeDynamic(ram, 3000).startVelocity = {0, 0, 8};
    const Vec3 held = car.transform().position();
    const Quat heldTurn = car.transform().rotation();
    Drive(h, 1, 2);
    EXPECT_LT(glm::distance(car.transform().position(), held), 1e-3f);
    EXPECT_GT(glm::dot(car.transform().rotation(), heldTurn), 0.99999f);
    EXPECT_GT(ram.transform().position().z, -4.5f);  // it did reach the car

    rb.SetConstraints(Constraints::None);
    h.world.Destroy(ram);
    Drive(h, 1, 2);
    EXPECT_GT(car.transform().position().z, held.z + 4);
}

// ---------------------------------------------------------------- crashes and hooks

// A concrete block across the road, 8 m ahead of the car.
GameObject& Wall(Harness& h, std::string name = "Wall") {
    return Box(h, std::move(name), {0, 1.5f, 10}, {8, 3, 1});
}

TEST(VehicleControllerTest, CrashHandlingOnEveryCollisionBegin) {
    Harness h;
    Ground(h);
    GameObject& sparks = h.Object("Sparks");
    sparks.SetActive(false);  // a template
    VehicleController& car = Car(h);
    car.contactEffect.object = &sparks;
    GameObject& body = h.Object("Body", &car.gameObject());
    car.bodyMesh = &body;
    Wall(h);

    EXPECT_EQ(h.world.application().device.rumble, 0);
    testing::DriveUntilCrash(h, car);
    Steps(h, 1);
    EXPECT_EQ(car.crashes(), 1);
    EXPECT_EQ(CrashSounds(h), 1);
    EXPECT_GE(h.world.application().device.rumble, 0.3f) << "the player's pads shake";
    EXPECT_GT(car.damage(), 0.02f);
    EXPECT_LE(car.damage(), 1);
    // The dent is along the car's length: the wall was ahead.
    EXPECT_GT(car.dent().z, 0);
    EXPECT_EQ(car.dent().x, 0);
    EXPECT_LT(body.transform().localScale().z, 1);
    int effects = 0;
    for (GameObject* o : h.world.AllObjects())
        effects += o->name() == "Sparks" && o != &sparks && o->activeSelf();
    EXPECT_EQ(effects, 1);

    // The camera shake fades on game time.
    const float shake = car.cameraShake();
    EXPECT_GT(shake, 0);
    Steps(h, StepsIn(0.2f));
    EXPECT_LT(car.cameraShake(), shake);
    h.world.SetTimeScale(0);
    const float paused = car.cameraShake();
    Steps(h, 10);
    EXPECT_EQ(car.cameraShake(), paused);
}

// A hook that notes what it was told, and when against the crash handling.
struct HookRecord {
    static inline std::vector<std::string> calls;
    static void Collision(VehicleController& v, const siren::Collision& c) {
        calls.push_back("collision " + c.gameObject->name() + " after " +
                        std::to_string(v.crashes()) + " crashes");
    }
    static void Trigger(VehicleController&, const Collider& trigger) {
        calls.push_back("trigger " + trigger.name());
    }
    static void Throw(VehicleController&, const siren::Collision&) {
        throw std::runtime_error("no receiver");
    }
};

TEST(VehicleControllerTest, HooksRunBeforeTheCrashHandlingAndInEveryTriggerStep) {
    HookRecord::calls.clear();
    const VehicleController::HookRegistration hooks({&HookRecord::Collision, &HookRecord::Trigger});
    Harness h;
    Ground(h);
    VehicleController& car = Car(h);
    Box(h, "Puddle", {0, 0.5f, 5}, {4, 1, 2}, true);
    Wall(h);
    Drive(h, 1, 3);

    std::vector<std::string> collisions;
    int triggerSteps = 0;
    for (const std::string& call : HookRecord::calls) {
        if (call == "trigger Puddle") ++triggerSteps;
        if (call.starts_with("collision")) collisions.push_back(call);
    }
    EXPECT_EQ(collisions, std::vector<std::string>{"collision Wall after 0 crashes"});
    EXPECT_EQ(car.crashes(), 1);
    // Through 2 m of puddle plus the car's length at town speed: several steps.
    EXPECT_GT(triggerSteps, 5);
}

TEST(VehicleControllerTest, AFailingHookDoesNotStopTheCrashHandling) {
    const VehicleController::HookRegistration hooks({&HookRecord::Throw, nullptr});
    Harness h;
    Ground(h);
    VehicleController& car = Car(h);
    Wall(h);
    Drive(h, 1, 3);
    EXPECT_TRUE(
        h.log.Contains("A vehicle contact hook failed on \"Police Car\": no receiver; "
                       "the vehicle goes on as usual."));
    EXPECT_EQ(car.crashes(), 1);
    EXPECT_EQ(CrashSounds(h), 1);
    EXPECT_GT(car.damage(), 0);
}

}  // namespace
}  // namespace siren
