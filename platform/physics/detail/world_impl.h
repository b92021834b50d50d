// Private to platform/physics: the physics library's objects behind
// PhysicsWorld. Only the physics .cpp files include this; game code sees the
// library through physics_world.h alone.
#pragma once

#include <btBulletDynamicsCommon.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/physics/physics_world.h"

namespace siren {
namespace physics_detail {

inline btVector3 ToBt(glm::vec3 v) {
    return {v.x, v.y, v.z};
}
inline glm::vec3 ToGlm(const btVector3& v) {
    return {v.x(), v.y(), v.z()};
}
inline btQuaternion ToBt(glm::quat q) {
    return {q.x, q.y, q.z, q.w};
}
inline glm::quat ToGlm(const btQuaternion& q) {
    return {q.w(), q.x(), q.y(), q.z()};
}
// Exact copies both ways, so a held orientation comes back bit for bit.
inline glm::mat3 ToGlm(const btMatrix3x3& m) {
    glm::mat3 r;
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 3; ++col) r[col][row] = m[row][col];
    }
    return r;
}
inline btMatrix3x3 ToBt(const glm::mat3& m) {
    return {m[0][0], m[1][0], m[2][0], m[0][1], m[1][1], m[2][1], m[0][2], m[1][2], m[2][2]};
}

// Records live in slots; a slot's generation moves on when its occupant goes,
// and freed slots are reused last-in first-out, so ids are reproducible.
template <class Record>
struct SlotTable {
    std::vector<Record> records;
    std::vector<uint32_t> free;

    uint32_t Acquire() {
        uint32_t slot;
        if (!free.empty()) {
            slot = free.back();
            free.pop_back();
        } else {
            slot = static_cast<uint32_t>(records.size());
            records.emplace_back();
            free.reserve(records.capacity());  // a release never grows it
        }
        records[slot].alive = true;
        return slot;
    }
    void Release(uint32_t slot) {
        Record fresh;
        fresh.generation = records[slot].generation + 1;
        records[slot] = std::move(fresh);
        free.push_back(slot);
    }
    template <class Id>
    Record* Find(Id id) {
        if (id.index == 0 || id.index > records.size()) return nullptr;
        Record& r = records[id.index - 1];
        return r.alive && r.generation == id.generation ? &r : nullptr;
    }
    template <class Id>
    const Record* Find(Id id) const {
        return const_cast<SlotTable*>(this)->Find(id);
    }
    template <class Id>
    Id IdOf(uint32_t slot) const {
        return Id{slot + 1, records[slot].generation};
    }
};

enum class Owner : uint8_t { None, Character, Vehicle };

// Mesh data must outlive the shape that points into it.
struct MeshData {
    std::vector<btScalar> vertices;
    std::vector<int> indices;
    std::unique_ptr<btTriangleIndexVertexArray> array;
};

struct BodyRecord;

// An empty text when the definition can be built, else what is wrong with it.
std::string CheckBodyDef(const BodyDef& def);
// Fills record.shape (and its children and mesh data) from a checked def.
void BuildShape(const BodyDef& def, BodyRecord& record);

struct BodyRecord {
    uint32_t generation = 1;
    bool alive = false;
    BodyType type = BodyType::Static;
    bool trigger = false;
    bool enabled = true;
    Owner owner = Owner::None;
    uint32_t ownerSlot = 0;  // the character's or vehicle's slot
    Constraints constraints = Constraints::None;
    uint64_t userData = 0;
    float mass = 0;
    // The library places a body at its mass centre; we report its origin.
    glm::vec3 centerOfMass{0};
    // Values that frozen axes are held at, in mass-centre coordinates.
    glm::vec3 frozenOrigin{0};
    glm::mat3 frozenBasis{1};
    // A kinematic body's last target turn, as given and as placed: a walker
    // keeps its turn for whole legs, so only its origin needs moving.
    bool turnKnown = false;
    glm::quat givenTurn{1, 0, 0, 0};
    glm::quat placedTurn{1, 0, 0, 0};
    glm::vec3 placedOffset{0};  // placedTurn * centerOfMass
    std::unique_ptr<btRigidBody> body;
    std::unique_ptr<btCollisionShape> shape;
    std::vector<std::unique_ptr<btCollisionShape>> children;
    std::unique_ptr<MeshData> mesh;
};

struct CharacterRecord {
    uint32_t generation = 1;
    bool alive = false;
    BodyId body;
    float skin = 0;
    float minGroundNormalY = 0;  // cosine of the slope limit
    CharacterHits lastHits = CharacterHits::None;
};

// Wheel rays that skip the own chassis and triggers. The four rays of a
// step test what one broadphase query round the chassis found, rather than
// walking the broadphase trees four times.
class VehicleRaycaster final : public btVehicleRaycaster {
public:
    VehicleRaycaster(btCollisionWorld* world, const btCollisionObject* chassis)
        : world_(world), chassis_(chassis) {
        near_.reserve(512);  // far more than stand round a car: a step never grows it
    }
    void* castRay(const btVector3& from, const btVector3& to,
                  btVehicleRaycasterResult& result) override;
    // The chassis may have moved: the next ray gathers afresh.
    void NewStep() { gathered_ = false; }

private:
    void Gather(btScalar reach);

    btCollisionWorld* world_;
    const btCollisionObject* chassis_;
    bool gathered_ = false;
    btVector3 nearMin_, nearMax_;
    std::vector<btBroadphaseProxy*> near_;
};

struct VehicleRecord {
    uint32_t generation = 1;
    bool alive = false;
    BodyId body;
    VehicleDef def;
    std::unique_ptr<VehicleRaycaster> raycaster;
    std::unique_ptr<btRaycastVehicle> vehicle;
    float throttle = 0;
    float steer = 0;
    bool brake = false;
    bool handbrake = false;
    float steerAngle = 0;  // radians, eased towards the input
};

// Broadphase classes. Pairs are wanted unless both sides are static, and two
// non-dynamic solids never touch (nothing would move); a trigger sees every
// body that can move through it.
enum BodyClass : int {
    kStaticSolid,
    kKinematicSolid,
    kDynamicSolid,
    kStaticTrigger,
    kKinematicTrigger,
    kDynamicTrigger,
    kBodyClassCount,
};

constexpr int ClassOf(BodyType type, bool trigger) {
    return static_cast<int>(type) + (trigger ? kStaticTrigger : 0);
}

constexpr bool PairWanted(int a, int b) {
    const auto typeA = static_cast<BodyType>(a % kStaticTrigger);
    const auto typeB = static_cast<BodyType>(b % kStaticTrigger);
    const bool triggerA = a >= kStaticTrigger;
    const bool triggerB = b >= kStaticTrigger;
    if (typeA == BodyType::Static && typeB == BodyType::Static) return false;
    if (typeA == BodyType::Dynamic || typeB == BodyType::Dynamic) return true;
    return triggerA || triggerB;
}

constexpr int GroupOf(int bodyClass) {
    return 1 << bodyClass;
}

constexpr int MaskOf(int bodyClass) {
    int mask = 0;
    for (int other = 0; other < kBodyClassCount; ++other) {
        if (PairWanted(bodyClass, other)) mask |= GroupOf(other);
    }
    return mask;
}

// Two bodies touching in this step, keyed by slot so that the order is the
// same in every run.
struct TouchPair {
    uint32_t lo = 0, hi = 0;  // slots, lo < hi
    uint32_t loGeneration = 0, hiGeneration = 0;
    bool trigger = false;                            // at least one side is a trigger
    bool triggerIsLo = false;                        // which side reports as the trigger
    const btPersistentManifold* manifold = nullptr;  // only during the step that found it

    [[nodiscard]] bool SameAs(const TouchPair& o) const {
        return lo == o.lo && hi == o.hi && loGeneration == o.loGeneration &&
               hiGeneration == o.hiGeneration;
    }
    [[nodiscard]] bool operator<(const TouchPair& o) const {
        if (lo != o.lo) return lo < o.lo;
        if (hi != o.hi) return hi < o.hi;
        if (loGeneration != o.loGeneration) return loGeneration < o.loGeneration;
        return hiGeneration < o.hiGeneration;
    }
};

// Rays that skip one object and, unless asked, triggers.
struct ClosestRay : btCollisionWorld::ClosestRayResultCallback {
    ClosestRay(const btVector3& from, const btVector3& to, const btCollisionObject* ignore,
               bool hitTriggers)
        : ClosestRayResultCallback(from, to), ignore_(ignore), hitTriggers_(hitTriggers) {}

    bool needsCollision(btBroadphaseProxy* proxy) const override {
        const auto* object = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        if (object == ignore_) return false;
        return hitTriggers_ || object->hasContactResponse();
    }

private:
    const btCollisionObject* ignore_;
    bool hitTriggers_;
};

// The library's broadphase, with a short way for the common update: a body
// whose new bounds still fit inside its tree leaf's stretched ones. Every
// moving body is updated every step, and most moved less than the stretch;
// the library works that out only after sums it then throws away. The short
// way leaves the broadphase exactly as the library's own would.
class StepBroadphase final : public btDbvtBroadphase {
public:
    void setAabb(btBroadphaseProxy* proxy, const btVector3& aabbMin, const btVector3& aabbMax,
                 btDispatcher* dispatcher) override;
};

// The library's world, with its kinematic bookkeeping cut to the bodies
// that need it. The library visits every object of the world (all the
// static boxes) and works out each kinematic body's turn from two matrices,
// though a walker or a car on a straight keeps its turn for many steps.
class StepWorld final : public btDiscreteDynamicsWorld {
public:
    using btDiscreteDynamicsWorld::addRigidBody;
    using btDiscreteDynamicsWorld::btDiscreteDynamicsWorld;
    // Bodies change kind only out of the world, so the kinematic ones are
    // known as they come and go.
    void addRigidBody(btRigidBody* body, int group, int mask) override;
    void removeRigidBody(btRigidBody* body) override;

protected:
    void saveKinematicState(btScalar timeStep) override;

private:
    std::vector<btRigidBody*> kinematic_;
    // What the library made of a step that kept `basis`, by body slot.
    struct SteadyTurn {
        btMatrix3x3 basis;
        btVector3 angularVelocity;
        btScalar timeStep = 0;
    };
    std::vector<SteadyTurn> steady_;
};

}  // namespace physics_detail

struct PhysicsWorld::Impl {
    explicit Impl(const WorldDef& def);
    ~Impl();

    physics_detail::BodyRecord* Find(BodyId id) { return bodies.Find(id); }
    const physics_detail::BodyRecord* Find(BodyId id) const { return bodies.Find(id); }
    [[nodiscard]] BodyId IdOf(uint32_t slot) const { return bodies.IdOf<BodyId>(slot); }
    // Only the records of live bodies carry a library body.
    [[nodiscard]] static uint32_t SlotOf(const btCollisionObject* object) {
        return static_cast<uint32_t>(object->getUserIndex());
    }

    BodyId CreateBody(const BodyDef& def, physics_detail::Owner owner);
    void DestroyBody(uint32_t slot);
    void AddToWorld(physics_detail::BodyRecord& record);
    void RemoveFromWorld(physics_detail::BodyRecord& record);
    void Teleport(physics_detail::BodyRecord& record, const btTransform& centerOfMass);

    void ApplyConstraints(uint32_t slot);
    void HoldFrozenAxes();

    void ForgetTriggerContacts();
    void GatherTouching();
    void EmitEvents();

    CharacterHits MoveCharacter(physics_detail::CharacterRecord& character, glm::vec3 delta);
    VehicleId CreateVehicle(const VehicleDef& def);
    void DestroyVehicle(uint32_t slot);
    void DriveVehicles(float dt);

    glm::vec3 gravity;
    // Declared first so that they go last.
    std::unique_ptr<btDefaultCollisionConfiguration> configuration;
    std::unique_ptr<btCollisionDispatcher> dispatcher;
    std::unique_ptr<physics_detail::StepBroadphase> broadphase;
    std::unique_ptr<btSequentialImpulseConstraintSolver> solver;
    std::unique_ptr<physics_detail::StepWorld> world;

    physics_detail::SlotTable<physics_detail::BodyRecord> bodies;
    physics_detail::SlotTable<physics_detail::CharacterRecord> characters;
    physics_detail::SlotTable<physics_detail::VehicleRecord> vehicles;
    int liveBodies = 0;
    // Slots of dynamic bodies with any frozen axis.
    std::vector<uint32_t> constrained;

    std::vector<physics_detail::TouchPair> touching;
    std::vector<physics_detail::TouchPair> previousTouching;
    std::vector<CollisionBegin> collisionBegin;
    std::vector<CollisionEnd> collisionEnd;
    std::vector<TriggerEnter> triggerEnter;
    std::vector<TriggerStay> triggerStay;
    std::vector<TriggerExit> triggerExit;
    StepProfile profile;
    bool timing = false;
};

}  // namespace siren
