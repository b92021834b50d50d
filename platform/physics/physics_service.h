// The engine's physics: one PhysicsWorld per game world, bodies made from the
// objects' physics components, stepped at the frame loop's fixed step.
//
// One physics step (FixedStep, after every FixedUpdate of that step):
//   1. build the bodies that are due (objects whose colliders, Rigidbody or
//      controllers were enabled or disabled since), drop the ones whose
//      object went
//   2. transforms into bodies: static and kinematic bodies and characters
//      follow their transform; a dynamic body whose transform was moved by
//      code is teleported; Rigidbody constraints are applied
//   3. one PhysicsWorld step
//   4. bodies into transforms: dynamic bodies and vehicles
//   5. contact callbacks to the components (see PhysicsListener)
// No game code runs inside the library's step; callbacks see a world that is
// already consistent. Fixed steps run on scaled time, so none run while the
// time scale is 0. The step allocates nothing once the bodies are built.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/core/world.h"
#include "platform/physics/physics_components.h"
#include "platform/physics/physics_world.h"

namespace siren {

// What one step did, for profiling and tests.
struct PhysicsStepStats {
    int bodies = 0;
    int rebuilt = 0;    // bodies built in this step
    int callbacks = 0;  // component calls made after it
    float syncSeconds = 0;
    float worldSeconds = 0;  // PhysicsWorld::Step
    float dispatchSeconds = 0;
};

class PhysicsService final : public WorldService {
public:
    static constexpr int kOrder = ServiceOrder::kPhysics;
    explicit PhysicsService(World& world);
    ~PhysicsService() override;

    [[nodiscard]] PhysicsWorld& physics() { return physics_; }
    [[nodiscard]] const PhysicsStepStats& lastStep() const { return stats_; }
    // The seconds in lastStep() and the world's profile are measured only
    // while timing is on.
    void SetTiming(bool on);

    // Physics components call this when they are enabled or disabled; the
    // body of the object (or of the ancestor whose body it belongs to) is
    // rebuilt at the next step, or when it is first asked for.
    void MarkDirty(GameObject& object);

    // The body of an object, built now if due; null ids when it has none.
    // A collider on a child of a Rigidbody answers with the parent's body.
    [[nodiscard]] BodyId BodyOf(GameObject& object);
    [[nodiscard]] VehicleId VehicleOf(GameObject& object);
    [[nodiscard]] CharacterId CharacterOf(GameObject& object);
    // Adds the objects whose bodies are vehicles (they have no Rigidbody).
    void AppendVehicleOwners(std::vector<const GameObject*>& out) const;
    // The object whose body `object`'s colliders belong to.
    [[nodiscard]] GameObject& BodyOwnerOf(GameObject& object) const;

    // For CharacterController::Move: bring the capsule to the transform
    // before a move (teleport when code moved the object), and the transform
    // to the capsule after it.
    void PullCharacter(GameObject& object);
    void PushCharacter(GameObject& object);

    // The object hit first along from..to, skipping triggers.
    struct RaycastHit {
        GameObject* gameObject = nullptr;
        Vec3 point{0}, normal{0};
        float distance = 0;
    };
    [[nodiscard]] bool Raycast(Vec3 from, Vec3 to, RaycastHit& hit);

    void FixedStep() override;

private:
    enum class Kind : uint8_t { None, Static, Kinematic, Dynamic, Vehicle, Character };

    // What the step's syncs read of every entry comes first, so an entry
    // whose body has not moved costs them one cache line.
    struct Entry {
        // The owner's transform, good while no object has gone since the
        // last sync looked (the world's gone count says).
        const Transform* transform = nullptr;
        SlotId object;
        uint32_t seen = 0;  // the transform's change count when the pose was read
        Kind kind = Kind::None;
        bool dirty = false;
        bool alive = false;
        bool kinematic = false;
        BodyId body;
        VehicleId vehicle;
        CharacterId character;
        Constraints constraints = Constraints::None;
        float mass = 0;
        // What the body was built from, to see when it must change.
        Vec3 position{0};
        Quat rotation{1, 0, 0, 0};
        Vec3 scale{1};
        Ref<Rigidbody> rigidbody;
        Ref<Collider> collider;  // the one reported to the other side
    };

    Entry* EntryFor(const GameObject& owner);
    Entry* BuiltEntryOf(GameObject& object);
    Entry& AcquireEntry(GameObject& owner);
    void ReleaseEntry(Entry& e);
    void DropBody(Entry& e);
    void Rebuild(Entry& e);
    void BuildBodies();
    void MarkChildrenDirty(GameObject& object);
    bool BuildRigidBody(Entry& e, GameObject& owner);
    void BuildVehicle(Entry& e, GameObject& owner, const VehicleBodySource& source);
    void BuildCharacter(Entry& e, GameObject& owner, const CharacterController& controller);
    void RememberPose(Entry& e, const Transform& t);
    void SyncIn();
    void SyncOut();
    void Dispatch();

    // The object behind a body, and the collider reported for it.
    GameObject* ObjectOf(BodyId body) const;
    Collider* ReportedCollider(const GameObject& object);
    PhysicsListener* ListenerOf(Component& c);
    template <class Call>
    void Tell(GameObject& object, Call&& call);

    World& world_;
    PhysicsWorld physics_;
    std::vector<Entry> entries_;
    // By entry: a static body the last sync saw unmoved, and what it saw,
    // so the next one need not open the entry; empty once the entry changes.
    struct Quiet {
        const Transform* transform = nullptr;
        uint32_t seen = 0;
    };
    std::vector<Quiet> quiet_;
    std::vector<PhysicsWorld::KinematicMove> moves_;  // the sync's, sent in one call
    // Entries of dynamic bodies and vehicles, which alone the sync out
    // reads; made again after any body is built or dropped.
    std::vector<uint32_t> moving_;
    bool movingStale_ = true;
    uint64_t syncedGone_ = ~uint64_t(0);  // the world's gone count at the last sync
    std::vector<uint32_t> freeEntries_;
    std::vector<uint32_t> entryOfSlot_;  // object slot index -> entry index + 1
    std::vector<SlotId> dirty_;
    std::vector<SlotId> building_;  // swapped with dirty_ while building
    // By component class index: 0 not known yet, 1 no listener, 2 listener.
    std::vector<uint8_t> listenerClass_;
    PhysicsStepStats stats_;
    bool timing_ = false;
    // BuildRigidBody's buffers, kept so that a rebuild mid-mission reuses them.
    struct BodyPart {
        const Collider* collider;
        ShapeDef shape;
    };
    std::vector<BodyPart> solids_, triggers_;
    BodyDef bodyDef_;
    const BodyDef freshBodyDef_;
};

}  // namespace siren
