// The physics components scenes put on objects: rigid bodies, colliders and
// the character controller, plus the interfaces through which components
// hear of contacts (PhysicsListener) and supply a vehicle body
// (VehicleBodySource). The bodies themselves live in the PhysicsService
// (physics_service.h); the components hold settings and forward calls.
//
// Which body an object gets:
//   - an enabled CharacterController: a walking capsule, moved by Move();
//   - a VehicleBodySource (the vehicle controller): a raycast vehicle;
//   - colliders and a Rigidbody: a dynamic body, or kinematic when
//     isKinematic is set; colliders on descendants without a Rigidbody of
//     their own join it as one compound body;
//   - colliders and no Rigidbody above them: a static body of their own.
// All enabled colliders of a body are solid, or all are triggers; a body that
// mixes them keeps the solid ones (put a trigger on a child object instead).
// Collider settings and the object's scale are read when the body is built:
// on enable, and again when the scale or the Rigidbody's mass or
// isKinematic changes.
#pragma once

#include <string>
#include <vector>

#include "platform/core/world.h"
#include "platform/physics/physics_types.h"
#include "platform/physics/vehicle_def.h"

namespace siren {

class Collider;
class Rigidbody;

// A collision that began in the last physics step, as one side sees it.
// Pointers are only valid during the callback.
struct Collision {
    GameObject* gameObject = nullptr;  // the other object (its body's owner)
    Collider* collider = nullptr;      // the other object's collider
    Rigidbody* rigidbody = nullptr;    // the other object's, or null
    Vec3 point{0};                     // world space
    Vec3 normal{0};                    // from this object towards the other
    float impulse = 0;                 // what the solver applied, newton seconds
    [[nodiscard]] const std::string& tag() const;
};

// Components that want contact callbacks derive from this beside Component.
// The physics service calls them after each physics step, for every
// component of the objects involved, enabled or not, while the object is
// active. Order in one step: collision begins, then trigger enters, trigger
// stays, trigger exits; each list in body order, the first body's object
// first; on one object, components in the order they were added.
// OnTriggerStay runs in every step while the two overlap, the enter step
// included. Both sides of a trigger contact are told, each with the other's
// collider. Contacts between an object and its own parents or children are
// not reported, and a body that goes (disabled, destroyed) ends its contacts
// without an exit.
class PhysicsListener {
public:
    virtual ~PhysicsListener() = default;
    virtual void OnCollisionEnter(const Collision&) {}
    virtual void OnTriggerEnter(const Collider&) {}
    virtual void OnTriggerStay(const Collider&) {}
    virtual void OnTriggerExit(const Collider&) {}
};

// A component that makes its object's body a raycast vehicle. Colliders of
// the object and its children do not shape the vehicle; the definition does.
class VehicleBodySource {
public:
    virtual ~VehicleBodySource() = default;
    [[nodiscard]] virtual VehicleDef MakeVehicleDef() const = 0;
};

// Movement constraints in scene files: one name, names joined by "|", an
// array of names, or the bit mask as a number.
[[nodiscard]] const EnumTable& ConstraintNames();
template <>
struct FieldCodec<Constraints> {
    static constexpr const char* kType = "constraints";
    static void Load(Constraints& out, const Json& j, FieldReader&);
    static void Save(const Constraints& c, Json& out);
};

class Rigidbody : public Component {
public:
    float mass = 1;  // kilograms; on a vehicle the preset's mass is used
    float drag = 0;  // linear damping
    float angularDrag = 0.05f;
    bool isKinematic = false;
    // Frozen world axes: they keep their value and lose their velocity. Read
    // at every step, so writing the field works as well as SetConstraints.
    Constraints constraints = Constraints::None;
    Vec3 startVelocity{0};  // scene field "velocity": given when the body is built
    Vec3 startAngularVelocity{0};

    void SetConstraints(Constraints c);
    [[nodiscard]] Vec3 velocity() const;
    void SetVelocity(Vec3 v);
    [[nodiscard]] Vec3 angularVelocity() const;
    void SetAngularVelocity(Vec3 v);
    void AddForce(Vec3 force);
    void AddImpulse(Vec3 impulse);
    // The body's pose as the last step left it (the transform follows it).
    [[nodiscard]] Vec3 position() const;

    void OnEnable() override;
    void OnDisable() override;
};

// The base of the shapes; not a scene component by itself.
class Collider : public Component {
public:
    bool isTrigger = false;
    Vec3 center{0};  // in the object's local space
    float friction = 0.5f;
    float bounciness = 0;

    // The shape in the object's own space, sized by the object's world
    // scale; false (with a logged reason) when the settings make no shape.
    [[nodiscard]] virtual bool MakeShape(Vec3 scale, ShapeDef& out) const = 0;
    [[nodiscard]] Rigidbody* attachedRigidbody() const;

    void OnEnable() override;
    void OnDisable() override;
};

class BoxCollider : public Collider {
public:
    Vec3 size{1};
    [[nodiscard]] bool MakeShape(Vec3 scale, ShapeDef& out) const override;
};

class SphereCollider : public Collider {
public:
    float radius = 0.5f;
    [[nodiscard]] bool MakeShape(Vec3 scale, ShapeDef& out) const override;
};

class CapsuleCollider : public Collider {
public:
    float radius = 0.5f;
    float height = 2;   // end to end, caps included
    int direction = 1;  // the local axis it lies along: 0 x, 1 y, 2 z
    [[nodiscard]] bool MakeShape(Vec3 scale, ShapeDef& out) const override;
};

// An endless plane through the object's origin, facing its local up (center
// and scale do not apply); static bodies only. For the ground and water.
class PlaneCollider : public Collider {
public:
    [[nodiscard]] bool MakeShape(Vec3 scale, ShapeDef& out) const override;
};

// Triangles in the object's local space; static or kinematic bodies only.
class MeshCollider : public Collider {
public:
    std::vector<Vec3> vertices;
    std::vector<int> triangles;  // three vertex indices per triangle
    [[nodiscard]] bool MakeShape(Vec3 scale, ShapeDef& out) const override;
};

// An upright capsule moved by Move(), sliding along what it meets; it is not
// pushed by forces. Its position is the object's, plus `center`.
class CharacterController : public Collider {
public:
    float radius = 0.5f;
    float height = 2;
    float slopeLimit = 45;  // degrees; steeper surfaces are walls
    float skinWidth = 0.02f;

    // Moves by `motion` at once, with collisions; the transform follows.
    CharacterHits Move(Vec3 motion);
    // Whether the last Move ended on walkable ground.
    [[nodiscard]] bool isGrounded() const;
    [[nodiscard]] bool MakeShape(Vec3 scale, ShapeDef& out) const override;
};

}  // namespace siren
