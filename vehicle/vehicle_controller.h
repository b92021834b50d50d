// The drivable vehicle: a raycast vehicle body from a preset, driven by the
// world's input, with its own crash handling (sound, contact effect, damage
// and dents, a shake for the chase camera). The game's contact hooks run on
// every collision begin and every trigger step of every vehicle controller,
// before the crash handling; a failing hook never stops it.
//
// Needs a Rigidbody (its constraints freeze the vehicle) and a collider (the
// one other objects are told about); Awake adds a Rigidbody and a
// BoxCollider of the chassis' size when the object has none. The chassis and
// mass come from the preset, not from those components. Crash sounds play
// through the object's AudioSource, when it has one.
#pragma once

#include <string>
#include <vector>

#include "platform/core/world.h"
#include "platform/physics/physics_components.h"
#include "platform/render/render.h"
#include "platform/scene/templates.h"

namespace siren {

enum class VehiclePreset { PoliceCar, PoliceVan };
const EnumTable& SirenEnumTable(VehiclePreset*);

// What the driver asks for this step.
struct VehicleInput {
    float throttle = 0;  // -1..1; below 0 brakes, then reverses
    float steer = 0;     // -1..1, +1 turns right
    bool brake = false;
    bool handbrake = false;
};

class VehicleController : public Component, public PhysicsListener, public VehicleBodySource {
public:
    VehiclePreset preset = VehiclePreset::PoliceCar;
    // Only an enabled controller on an active object reads World::input();
    // clear it to drive through `input` from code (traffic, replays).
    bool useWorldInput = true;
    VehicleInput input;

    // Crash handling, on every collision begin. A crash's strength is the
    // speed change the contact impulse gives the vehicle, in m/s.
    std::string crashClip = "crash";
    float crashVolume = 1;      // at a crash of 10 m/s or more
    TemplateRef contactEffect;  // copied (and shown) at the contact point when set
    float damagePerSpeed = 0.01f;
    ObjectRef bodyMesh;           // the visual body that dents, optional
    float dentPerSpeed = 0.004f;  // share of the body's size per m/s
    float maxDent = 0.12f;
    float shakePerSpeed = 0.1f;  // chase-camera shake, 0..1
    float shakeDecay = 2;        // per second of game time

    // Read-outs.
    [[nodiscard]] float speedKmh() const;
    [[nodiscard]] float damage() const { return damage_; }  // 0..1
    [[nodiscard]] float cameraShake() const { return shake_; }
    [[nodiscard]] Vec3 dent() const { return dent_; }  // per local axis, 0..maxDent
    [[nodiscard]] int crashes() const { return crashes_; }

    // The game's contact hooks, run by every vehicle controller.
    struct ContactHooks {
        void (*onCollisionEnter)(VehicleController&, const Collision&) = nullptr;
        void (*onTriggerStay)(VehicleController&, const Collider& trigger) = nullptr;
    };
    // Keeps its hooks added while it lives.
    class HookRegistration {
    public:
        explicit HookRegistration(ContactHooks hooks);
        ~HookRegistration();
        HookRegistration(const HookRegistration&) = delete;
        HookRegistration& operator=(const HookRegistration&) = delete;

    private:
        int id_;
    };

    [[nodiscard]] VehicleDef MakeVehicleDef() const override;
    void Awake() override;
    void Start() override;
    void FixedUpdate() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
    void OnCollisionEnter(const Collision& collision) override;
    void OnTriggerStay(const Collider& other) override;

private:
    void ShowDriving();  // wheels and tail lamps into the draw parameters
    DrawParams* draw_ = nullptr;
    void RunHooks(const Collision* collision, const Collider* trigger);
    void Crash(const Collision& collision);

    float damage_ = 0;
    float shake_ = 0;
    Vec3 dent_{0};
    Vec3 bodyScale_{1};
    int crashes_ = 0;
    bool countedAsDriver_ = false;  // so a later change of useWorldInput cannot unbalance it
};

}  // namespace siren
