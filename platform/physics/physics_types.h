// Values shared by the physics world and its callers: typed ids, body and
// shape definitions, movement constraints and the events a step hands out.
// Nothing here depends on the physics library, so game code can include it.
#pragma once

#include <cstdint>
#include <vector>

#define GLM_FORCE_SILENT_WARNINGS
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace siren {

// An id is a slot index and a generation. Index 0 is null; destroying the
// target moves the slot's generation on, so a stale id never resolves.
struct BodyId {
    uint32_t index = 0;
    uint32_t generation = 0;
    friend bool operator==(const BodyId&, const BodyId&) = default;
    [[nodiscard]] explicit operator bool() const { return index != 0; }
};

struct CharacterId {
    uint32_t index = 0;
    uint32_t generation = 0;
    friend bool operator==(const CharacterId&, const CharacterId&) = default;
    [[nodiscard]] explicit operator bool() const { return index != 0; }
};

struct VehicleId {
    uint32_t index = 0;
    uint32_t generation = 0;
    friend bool operator==(const VehicleId&, const VehicleId&) = default;
    [[nodiscard]] explicit operator bool() const { return index != 0; }
};

enum class BodyType : uint8_t {
    Static,     // a collider that never moves on its own
    Kinematic,  // moved by the caller; pushes dynamic bodies, is not pushed
    Dynamic,    // moved by forces and contacts
};

// Movement constraints on world axes. A frozen axis keeps its value and loses
// its velocity; only dynamic bodies honour them.
enum class Constraints : uint8_t {
    None = 0,
    FreezePositionX = 1 << 0,
    FreezePositionY = 1 << 1,
    FreezePositionZ = 1 << 2,
    FreezeRotationX = 1 << 3,
    FreezeRotationY = 1 << 4,
    FreezeRotationZ = 1 << 5,
    FreezePosition = FreezePositionX | FreezePositionY | FreezePositionZ,
    FreezeRotation = FreezeRotationX | FreezeRotationY | FreezeRotationZ,
    FreezeAll = FreezePosition | FreezeRotation,
};

[[nodiscard]] constexpr Constraints operator|(Constraints a, Constraints b) {
    return static_cast<Constraints>(static_cast<uint8_t>(a) | static_cast<uint8_t>(b));
}
[[nodiscard]] constexpr Constraints operator&(Constraints a, Constraints b) {
    return static_cast<Constraints>(static_cast<uint8_t>(a) & static_cast<uint8_t>(b));
}
[[nodiscard]] constexpr Constraints operator~(Constraints a) {
    return static_cast<Constraints>(~static_cast<uint8_t>(a) &
                                    static_cast<uint8_t>(Constraints::FreezeAll));
}
constexpr Constraints& operator|=(Constraints& a, Constraints b) {
    return a = a | b;
}
constexpr Constraints& operator&=(Constraints& a, Constraints b) {
    return a = a & b;
}
// True when every flag of `flags` is set in `c`.
[[nodiscard]] constexpr bool HasAll(Constraints c, Constraints flags) {
    return (c & flags) == flags;
}

enum class ShapeType : uint8_t {
    Box,      // halfExtents
    Sphere,   // radius
    Capsule,  // radius, height: end to end along local y, caps included
    Plane,    // normal, planeOffset: points p with dot(normal, p) == planeOffset; static only
    Mesh,     // vertices, indices (three per triangle); static or kinematic only
};

struct ShapeDef {
    ShapeType type = ShapeType::Box;
    glm::vec3 halfExtents{0.5f};
    float radius = 0.5f;
    float height = 2.0f;
    glm::vec3 normal{0, 1, 0};
    float planeOffset = 0;
    std::vector<glm::vec3> vertices;
    std::vector<uint32_t> indices;
    // Placement inside the body, relative to the body's origin. Plane and
    // mesh shapes take none: bake it into their data instead.
    glm::vec3 localPosition{0};
    glm::quat localRotation{1, 0, 0, 0};

    [[nodiscard]] static ShapeDef Box(glm::vec3 halfExtents);
    [[nodiscard]] static ShapeDef Sphere(float radius);
    [[nodiscard]] static ShapeDef Capsule(float radius, float height);
    [[nodiscard]] static ShapeDef Plane(glm::vec3 normal = {0, 1, 0}, float offset = 0);
    [[nodiscard]] static ShapeDef Mesh(std::vector<glm::vec3> vertices,
                                       std::vector<uint32_t> indices);
    // Moves the shape inside its body (for compounds).
    [[nodiscard]] ShapeDef At(glm::vec3 position, glm::quat rotation = {1, 0, 0, 0}) const;
};

// Everything a body is created from; the defaults make a 1 kg solid box.
struct BodyDef {
    BodyType type = BodyType::Dynamic;
    glm::vec3 position{0};
    glm::quat rotation{1, 0, 0, 0};
    glm::vec3 linearVelocity{0};
    glm::vec3 angularVelocity{0};
    // Several shapes make a compound; one shape with no local placement is
    // used as it is.
    std::vector<ShapeDef> shapes{ShapeDef::Box(glm::vec3{0.5f})};
    float mass = 1;  // dynamic bodies only; must be above zero
    // Where the mass centre sits relative to the body's origin, in body
    // space; dynamic bodies only. A car lowers it to stay on its wheels.
    glm::vec3 centerOfMass{0};
    float friction = 0.5f;
    float restitution = 0;
    float linearDamping = 0;
    float angularDamping = 0.05f;
    // A trigger reports overlaps and pushes nothing.
    bool isTrigger = false;
    Constraints constraints = Constraints::None;
    bool enabled = true;
    // Opaque to physics; the engine keeps an object handle here.
    uint64_t userData = 0;
};

// Begin of a touching episode between two solid bodies; `a` has the lower
// index. The normal points from a to b; the impulse is what the solver
// applied in the step that began the contact.
struct CollisionBegin {
    BodyId a, b;
    glm::vec3 point{0};
    glm::vec3 normal{0};
    float impulse = 0;
    friend bool operator==(const CollisionBegin&, const CollisionBegin&) = default;
};

// End of a touching episode. An id may be stale when its body was destroyed
// or disabled while touching.
struct CollisionEnd {
    BodyId a, b;
    friend bool operator==(const CollisionEnd&, const CollisionEnd&) = default;
};

// Trigger events name the trigger and the body overlapping it. When both are
// triggers, `trigger` is the one with the lower index.
struct TriggerEnter {
    BodyId trigger, other;
    friend bool operator==(const TriggerEnter&, const TriggerEnter&) = default;
};
struct TriggerStay {
    BodyId trigger, other;
    friend bool operator==(const TriggerStay&, const TriggerStay&) = default;
};
struct TriggerExit {
    BodyId trigger, other;
    friend bool operator==(const TriggerExit&, const TriggerExit&) = default;
};

struct RayHit {
    BodyId body;
    glm::vec3 point{0};
    glm::vec3 normal{0};
    float fraction = 0;  // along from..to
};

struct RayFilter {
    bool hitTriggers = false;
    BodyId ignore;  // e.g. the caster's own body
};

// Which sides the last character move touched.
enum class CharacterHits : uint8_t {
    None = 0,
    Sides = 1 << 0,
    Above = 1 << 1,
    Below = 1 << 2,
};
[[nodiscard]] constexpr CharacterHits operator|(CharacterHits a, CharacterHits b) {
    return static_cast<CharacterHits>(static_cast<uint8_t>(a) | static_cast<uint8_t>(b));
}
[[nodiscard]] constexpr bool HasAny(CharacterHits h, CharacterHits flags) {
    return (static_cast<uint8_t>(h) & static_cast<uint8_t>(flags)) != 0;
}

// A walking capsule that is moved by the caller, not by forces. It stays
// upright; its position is the capsule's centre.
struct CharacterDef {
    glm::vec3 position{0, 1, 0};
    float radius = 0.5f;
    float height = 2.0f;  // end to end, caps included
    float slopeLimitDegrees = 45;
    // Gap kept to surfaces so that the next sweep does not start inside them.
    float skinWidth = 0.02f;
    uint64_t userData = 0;
};

// Seconds spent in the last step.
struct StepProfile {
    float total = 0;
    float simulate = 0;     // the library's step, vehicles included
    float constraints = 0;  // clamping frozen axes
    float events = 0;       // gathering contact pairs into events
};

}  // namespace siren
