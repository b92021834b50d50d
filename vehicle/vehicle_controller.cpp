/*
 * Passes the driver's input to the physics vehicle on each fixed step and turns collisions into
 * sound, an effect, damage, dents and shake. FixedUpdate refreshes the input, hands it to the
 * physics service, fades the shake and updates wheels and tail lamps. Contacts go first through a
 * hook list shared by all controllers, then collisions go on to Crash, which adds to the damage,
 * shake and dents kept here. OnEnable and OnDisable keep the device's count of player drivers in
 * balance.
 */
#include "vehicle/vehicle_controller.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <nlohmann/json.hpp>

#include "platform/audio/audio.h"
#include "platform/core/log.h"
#include "platform/physics/physics_service.h"

namespace siren {

const EnumTable& SirenEnumTable(VehiclePreset*) {
    static const EnumTable table{{"PoliceCar", int(VehiclePreset::PoliceCar)},
                                 {"PoliceVan", int(VehiclePreset::PoliceVan)}};
    return table;
}

SIREN_COMPONENT(VehicleController) {
    c.field("preset", &VehicleController::preset);
    c.field("useWorldInput", &VehicleController::useWorldInput);
    c.field("crashClip", &VehicleController::crashClip).sound();
    c.field("crashVolume", &VehicleController::crashVolume);
    c.field("contactEffect", &VehicleController::contactEffect);
    c.field("damagePerSpeed", &VehicleController::damagePerSpeed);
    c.field("bodyMesh", &VehicleController::bodyMesh);
    c.field("dentPerSpeed", &VehicleController::dentPerSpeed);
    c.field("maxDent", &VehicleController::maxDent);
    c.field("shakePerSpeed", &VehicleController::shakePerSpeed);
    c.field("shakeDecay", &VehicleController::shakeDecay);
}

// ---------------------------------------------------------------- hooks

namespace {

struct HookSlot {
    int id;
    VehicleController::ContactHooks hooks;
};

// Filled by static registrations of the game's modules; a function-local
// list so that it exists before any of them runs.
std::vector<HookSlot>& Hooks() {
    static std::vector<HookSlot> hooks;
    return hooks;
}

}  // namespace

// Each registration gets an id that is not reused, because its position in the list shifts when an
// earlier one is removed.
VehicleController::HookRegistration::HookRegistration(ContactHooks hooks) {
    static int nextId = 1;
    id_ = nextId++;
    Hooks().push_back({id_, hooks});
}

VehicleController::HookRegistration::~HookRegistration() {
    std::erase_if(Hooks(), [this](const HookSlot& s) { return s.id == id_; });
}

void VehicleController::RunHooks(const Collision* collision, const Collider* trigger) {
    // By index: a hook may add or remove registrations.
    const size_t count = Hooks().size();
    // The count is taken before the loop, so hooks added by a hook wait for the next contact. The
    // second test stops the loop if the list has shrunk.
    for (size_t i = 0; i < count && i < Hooks().size(); ++i) {
        // A copy, not a reference: a hook that adds a registration may make the vector reallocate.
        const ContactHooks hooks = Hooks()[i].hooks;
        // The try sits inside the loop, so a throwing hook stops neither the hooks after it nor
        // the crash handling.
        try {
            if (collision && hooks.onCollisionEnter) hooks.onCollisionEnter(*this, *collision);
            if (trigger && hooks.onTriggerStay) hooks.onTriggerStay(*this, *trigger);
        } catch (const std::exception& e) {
            Log::Error("A vehicle contact hook failed on \"" + name() + "\": " + e.what() +
                       "; the vehicle goes on as usual.");
        } catch (...) {
            Log::Error("A vehicle contact hook failed on \"" + name() +
                       "\"; the vehicle goes on as usual.");
        }
    }
}

// ---------------------------------------------------------------- body and drive

VehicleDef VehicleController::MakeVehicleDef() const {
    return preset == VehiclePreset::PoliceVan ? VehicleDef::PoliceVan() : VehicleDef::PoliceCar();
}

void VehicleController::Awake() {
    const VehicleDef def = MakeVehicleDef();
    if (!GetComponent<Rigidbody>()) gameObject().AddComponent<Rigidbody>().mass = def.mass;
    // The preset gives half extents and the box takes its full size, hence the doubling.
    if (!GetComponent<Collider>())
        gameObject().AddComponent<BoxCollider>().size = def.chassisHalfExtents * 2.0f;
    if (!GetComponent<AudioSource>())
        Log::Warning("VehicleController on \"" + name() +
                     "\" has no AudioSource; its crashes make no sound.");
    draw_ = GetComponent<DrawParams>();
    if (!draw_) draw_ = &gameObject().AddComponent<DrawParams>();
    draw_->Turn("wheel_").rolls = true;
}

void VehicleController::Start() {
    // Crash scales from this undented size each time; scaling the current size instead would
    // compound the dents.
    if (GameObject* body = bodyMesh.get()) bodyScale_ = body->transform().localScale();
}

float VehicleController::speedKmh() const {
    PhysicsService& physics = world().Service<PhysicsService>();
    return physics.physics().SpeedKmh(physics.VehicleOf(gameObject()));
}

void VehicleController::FixedUpdate() {
    if (useWorldInput) {
        const Input& in = world().input();
        // Replaces the whole struct, so values that code wrote to `input` last only while
        // useWorldInput is off.
        input = {in.throttle, in.steer, in.brake, in.handbrake};
    }
    PhysicsService& physics = world().Service<PhysicsService>();
    physics.physics().SetInput(physics.VehicleOf(gameObject()), input.throttle, input.steer,
                               input.brake, input.handbrake);
    // Fades in a straight line and stops at zero: with a decay of 2, a full shake is gone after
    // half a second.
    shake_ = std::max(0.0f, shake_ - shakeDecay * world().time().fixedDeltaTime);
    ShowDriving();
}

void VehicleController::ShowDriving() {
    if (!draw_) return;
    // Front wheels ("wheel_f...") turn half a radian at full lock; the tail
    // lamps light up while braking.
    draw_->Turn("wheel_f").yaw = -input.steer * 0.5f;
    // Negative throttle counts as braking only above 1 km/h; below that it is the vehicle setting
    // off in reverse, and the lamps stay dim.
    const bool braking =
        input.brake || input.handbrake || (input.throttle < -0.05f && speedKmh() > 1);
    draw_->SetGlow("Tail", braking ? 2.0f : 0.5f);
}

void VehicleController::OnEnable() {
    countedAsDriver_ = useWorldInput;
    if (countedAsDriver_) ++world().application().device.playerDrivers;
}

void VehicleController::OnDisable() {
    if (countedAsDriver_) --world().application().device.playerDrivers;
    countedAsDriver_ = false;
    // A vehicle nobody drives rolls to a stop instead of holding the last input.
    input = {};
    if (auto* physics = world().FindService<PhysicsService>()) {
        // Input is cleared only when the object has a vehicle in the physics service.
        if (const VehicleId id = physics->VehicleOf(gameObject()))
            physics->physics().SetInput(id, 0, 0, false, false);
    }
}

void VehicleController::OnDestroy() {
    // Without its controller the object's body is built from its colliders again.
    if (auto* physics = world().FindService<PhysicsService>()) physics->MarkDirty(gameObject());
}

// ---------------------------------------------------------------- contacts

void VehicleController::OnCollisionEnter(const Collision& collision) {
    RunHooks(&collision, nullptr);
    Crash(collision);
}

void VehicleController::OnTriggerStay(const Collider& other) {
    RunHooks(nullptr, &other);
}

void VehicleController::Crash(const Collision& collision) {
    ++crashes_;
    const float mass = MakeVehicleDef().mass;
    // Impulse over the preset's mass gives metres per second. A NaN or infinite impulse counts as
    // 0, since it would otherwise stay in the damage, shake and dents, which build up from their
    // old values.
    const float strength = std::isfinite(collision.impulse) ? collision.impulse / mass : 0;

    // A 5 m/s crash plays at half of crashVolume, and even the lightest touch at a tenth of it.
    if (auto* audio = GetComponent<AudioSource>(); audio && !crashClip.empty())
        audio->PlayOneShot(crashClip, crashVolume * std::clamp(strength / 10, 0.1f, 1.0f));

    if (!contactEffect.empty()) {
        // A template object is usually kept switched off in the scene.
        if (GameObject* effect =
                Instantiate(world(), contactEffect, collision.point, Quat{1, 0, 0, 0}))
            effect->SetActive(true);
    }

    // With the default rates, a 10 m/s crash adds 0.1 damage and fills the shake to 1 at once.
    damage_ = std::min(1.0f, damage_ + strength * damagePerSpeed);
    shake_ = std::min(1.0f, shake_ + strength * shakePerSpeed);
    // The player's pads shake too, harder for a harder crash.
    if (useWorldInput) {
        float& rumble = world().application().device.rumble;
        // Keeps a stronger rumble that is already set. A shake of 0.2 asks for 0.5, and no crash
        // asks for less than 0.3.
        rumble = std::max(rumble, std::clamp(0.3f + shake_, 0.3f, 1.0f));
    }

    // The dent goes along the local axis the contact came from.
    const Vec3 local = glm::inverse(transform().rotation()) * collision.normal;
    // Absolute values, so that hits from opposite sides dent the same axis.
    const Vec3 a{std::abs(local.x), std::abs(local.y), std::abs(local.z)};
    // The largest part of the normal wins: (0.2, 0.1, -0.97) picks axis 2. Ties go to x first,
    // then to y.
    const int axis = a.x >= a.y && a.x >= a.z ? 0 : (a.y >= a.z ? 1 : 2);
    // By default a 10 m/s crash adds 0.04, so three along one axis reach the 0.12 limit and leave
    // the body at 0.88 of its starting size there.
    dent_[axis] = std::min(maxDent, dent_[axis] + strength * dentPerSpeed);
    if (GameObject* body = bodyMesh.get())
        body->transform().SetLocalScale(bodyScale_ * (Vec3{1} - dent_));
}

}  // namespace siren
