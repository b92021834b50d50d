// One game world's physics: bodies, triggers, a walking character controller
// and raycast vehicles, stepped at a fixed rate by the engine's frame loop.
//
// Timing: Step runs exactly one fixed step; the events it gathered are handed
// out as flat arrays after it and stay valid until the next Step. Nothing is
// called back during a step, so callers may create and destroy freely between
// steps. A step allocates nothing once the world has warmed up.
//
// Calls with a stale or null id do nothing and return zero values; check with
// IsValid where it matters.
#pragma once

#include <memory>
#include <optional>
#include <span>

#include "platform/physics/physics_types.h"
#include "platform/physics/vehicle_def.h"

namespace siren {

struct WorldDef {
    glm::vec3 gravity{0, -9.81f, 0};
    // Initial capacity of the body and event arrays.
    int bodyCapacity = 512;
    int eventCapacity = 256;
};

// Events of the last step, each array sorted by (lower index, higher index).
struct CollisionEvents {
    std::span<const CollisionBegin> begin;
    std::span<const CollisionEnd> end;
};
struct TriggerEvents {
    std::span<const TriggerEnter> enter;
    std::span<const TriggerStay> stay;  // every step while overlapping, enter step included
    std::span<const TriggerExit> exit;
};

struct WheelPose {
    glm::vec3 position{0};
    glm::quat rotation{1, 0, 0, 0};
    bool inContact = false;
};

class PhysicsWorld {
public:
    explicit PhysicsWorld(const WorldDef& def = {});
    ~PhysicsWorld();
    PhysicsWorld(PhysicsWorld&&) noexcept;
    PhysicsWorld& operator=(PhysicsWorld&&) noexcept;
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    // One fixed step of dt seconds, no substeps. dt must be above zero.
    void Step(float dt);
    [[nodiscard]] CollisionEvents GetCollisionEvents() const;
    [[nodiscard]] TriggerEvents GetTriggerEvents() const;
    // Zero unless timing is on: reading the clock four times a step costs
    // more than some whole steps.
    [[nodiscard]] const StepProfile& GetProfile() const;
    void SetTiming(bool on);

    void SetGravity(glm::vec3 gravity);
    [[nodiscard]] glm::vec3 GetGravity() const;

    // Bodies. A bad definition is logged and yields a null id.
    [[nodiscard]] BodyId CreateBody(const BodyDef& def);
    // Bodies of characters and vehicles go with their owner instead.
    void DestroyBody(BodyId id);
    [[nodiscard]] bool IsValid(BodyId id) const;
    [[nodiscard]] int BodyCount() const;

    [[nodiscard]] BodyType GetType(BodyId id) const;
    [[nodiscard]] bool IsTrigger(BodyId id) const;
    [[nodiscard]] uint64_t GetUserData(BodyId id) const;
    void SetUserData(BodyId id, uint64_t userData);
    [[nodiscard]] float GetMass(BodyId id) const;

    // A disabled body leaves the simulation: it neither moves nor touches,
    // and its touching pairs end at the next step.
    void SetEnabled(BodyId id, bool enabled);
    [[nodiscard]] bool IsEnabled(BodyId id) const;

    // Position and rotation of the body's origin. Setting them teleports the
    // body; frozen axes take the new values as theirs.
    [[nodiscard]] glm::vec3 GetPosition(BodyId id) const;
    [[nodiscard]] glm::quat GetRotation(BodyId id) const;
    void SetPosition(BodyId id, glm::vec3 position);
    void SetRotation(BodyId id, glm::quat rotation);
    void SetTransform(BodyId id, glm::vec3 position, glm::quat rotation);
    // Kinematic bodies: reach this pose at the end of the next step, pushing
    // dynamic bodies on the way (a teleport would not).
    void MoveKinematic(BodyId id, glm::vec3 position, glm::quat rotation);
    struct KinematicMove {
        BodyId id;
        glm::vec3 position;
        glm::quat rotation;
    };
    // The same for every body of the list, in order: the step's sync moves
    // all its walkers and cars with one call.
    void MoveKinematics(std::span<const KinematicMove> moves);

    [[nodiscard]] glm::vec3 GetLinearVelocity(BodyId id) const;
    [[nodiscard]] glm::vec3 GetAngularVelocity(BodyId id) const;
    void SetLinearVelocity(BodyId id, glm::vec3 velocity);
    void SetAngularVelocity(BodyId id, glm::vec3 velocity);
    // Force and torque act during the next step only; impulses at once.
    void AddForce(BodyId id, glm::vec3 force);
    void AddTorque(BodyId id, glm::vec3 torque);
    void AddImpulse(BodyId id, glm::vec3 impulse);

    void SetConstraints(BodyId id, Constraints constraints);
    [[nodiscard]] Constraints GetConstraints(BodyId id) const;

    // Closest hit on the segment from..to.
    [[nodiscard]] std::optional<RayHit> Raycast(glm::vec3 from, glm::vec3 to,
                                                const RayFilter& filter = {}) const;

    // Characters.
    [[nodiscard]] CharacterId CreateCharacter(const CharacterDef& def);
    void DestroyCharacter(CharacterId id);
    [[nodiscard]] bool IsValid(CharacterId id) const;
    // Its kinematic capsule: enters triggers, pushes dynamic bodies, is hit
    // by rays and reported in events under this id.
    [[nodiscard]] BodyId GetBody(CharacterId id) const;
    // Sweeps the capsule by delta, sliding along what it meets. Returns the
    // sides touched; the body follows at the next step.
    CharacterHits Move(CharacterId id, glm::vec3 delta);
    // Whether the last Move ended on walkable ground.
    [[nodiscard]] bool IsGrounded(CharacterId id) const;
    [[nodiscard]] glm::vec3 GetPosition(CharacterId id) const;
    void SetPosition(CharacterId id, glm::vec3 position);

    // Vehicles.
    [[nodiscard]] VehicleId CreateVehicle(const VehicleDef& def);
    void DestroyVehicle(VehicleId id);
    [[nodiscard]] bool IsValid(VehicleId id) const;
    // The chassis: a dynamic body with its own events and constraints.
    [[nodiscard]] BodyId GetBody(VehicleId id) const;
    // throttle and steer in -1..1 (steer +1 turns right), held until changed.
    // Negative throttle brakes while rolling forward, then reverses.
    void SetInput(VehicleId id, float throttle, float steer, bool brake, bool handbrake);
    // Along the chassis' forward axis; negative when reversing.
    [[nodiscard]] float SpeedKmh(VehicleId id) const;
    [[nodiscard]] int WheelCount(VehicleId id) const;
    [[nodiscard]] WheelPose GetWheelPose(VehicleId id, int wheel) const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace siren
