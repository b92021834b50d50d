/*
 * Registers the physics components' scene fields, turns collider settings into library shapes and
 * passes calls on to the PhysicsService. Enabling or disabling a component marks its object's body
 * for a rebuild; during that rebuild the service calls MakeShape on the colliders and reads the
 * other settings itself. Calls such as velocity() or Move() look up the body or character through
 * the game object each time, so the components hold no handles into the library. Constraint masks
 * go between scene text and bits through one name table, which loading, saving and error messages
 * share.
 */
#include "platform/physics/physics_components.h"

#include <cmath>
#include <nlohmann/json.hpp>
#include <string_view>

#include "platform/core/log.h"
#include "platform/physics/physics_service.h"

namespace siren {

// ---------------------------------------------------------------- registration

namespace {

// Fields every collider has, registered on each concrete class.
template <class T>
void DescribeCollider(ClassBuilder<T>& c) {
    // T is a template parameter, so the compiler needs `template` to parse the call. For an
    // inherited member, &T::isTrigger has type bool Collider::*, not bool T::*, which is why the
    // value type is spelled out here.
    c.template field<bool>("isTrigger", &T::isTrigger);
    c.template field<Vec3>("center", &T::center);
    c.template field<float>("friction", &T::friction);
    c.template field<float>("bounciness", &T::bounciness);
}

}  // namespace

SIREN_COMPONENT(Rigidbody) {
    c.field("mass", &Rigidbody::mass);
    c.field("drag", &Rigidbody::drag);
    c.field("angularDrag", &Rigidbody::angularDrag);
    c.field("isKinematic", &Rigidbody::isKinematic);
    c.field("constraints", &Rigidbody::constraints);
    // The key "velocity" fills startVelocity, which goes into the body definition when the body is
    // built. The velocity() method reads the live body instead.
    c.field("velocity", &Rigidbody::startVelocity);
    c.field("angularVelocity", &Rigidbody::startAngularVelocity);
}

SIREN_COMPONENT(BoxCollider) {
    DescribeCollider(c);
    c.field("size", &BoxCollider::size);
}

SIREN_COMPONENT(SphereCollider) {
    DescribeCollider(c);
    c.field("radius", &SphereCollider::radius);
}

SIREN_COMPONENT(CapsuleCollider) {
    DescribeCollider(c);
    c.field("radius", &CapsuleCollider::radius);
    c.field("height", &CapsuleCollider::height);
    c.field("direction", &CapsuleCollider::direction);
}

SIREN_COMPONENT(PlaneCollider) {
    DescribeCollider(c);
}

SIREN_COMPONENT(MeshCollider) {
    DescribeCollider(c);
    c.field("vertices", &MeshCollider::vertices);
    c.field("triangles", &MeshCollider::triangles);
}

SIREN_COMPONENT(CharacterController) {
    // DescribeCollider is not used here: of the shared collider fields, the character registers
    // just its center.
    c.field<Vec3>("center", &CharacterController::center);
    c.field("radius", &CharacterController::radius);
    c.field("height", &CharacterController::height);
    c.field("slopeLimit", &CharacterController::slopeLimit);
    c.field("skinWidth", &CharacterController::skinWidth);
}

// ---------------------------------------------------------------- constraints

const EnumTable& ConstraintNames() {
    // Groups first, so that saving picks the shortest spelling.
    static const EnumTable table{
        {"None", int(Constraints::None)},
        {"FreezeAll", int(Constraints::FreezeAll)},
        {"FreezePosition", int(Constraints::FreezePosition)},
        {"FreezeRotation", int(Constraints::FreezeRotation)},
        {"FreezePositionX", int(Constraints::FreezePositionX)},
        {"FreezePositionY", int(Constraints::FreezePositionY)},
        {"FreezePositionZ", int(Constraints::FreezePositionZ)},
        {"FreezeRotationX", int(Constraints::FreezeRotationX)},
        {"FreezeRotationY", int(Constraints::FreezeRotationY)},
        {"FreezeRotationZ", int(Constraints::FreezeRotationZ)},
    };
    return table;
}

namespace {

// Strips spaces only; a tab stays and makes the name unknown.
std::string_view Trim(std::string_view s) {
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    return s;
}

// Exact, case-sensitive lookup. A miss throws with the whole list of names, so an empty name, as
// left by "FreezeAll|", is an error too.
int ConstraintByName(std::string_view name) {
    for (const EnumEntry& e : ConstraintNames())
        if (name == e.name) return e.value;
    std::string known;
    for (const EnumEntry& e : ConstraintNames())
        known += (known.empty() ? "" : ", ") + std::string(e.name);
    throw FieldError("unknown constraint \"" + std::string(name) +
                     "\"; expected names from: " + known);
}

// Ors together the names between bars. For "FreezePositionX | FreezeRotationY" the bar is at index
// 16: the first 16 characters are trimmed and looked up, 17 are removed, and the rest is the last
// name because no further bar is found.
int ConstraintsFromText(std::string_view text) {
    int mask = 0;
    while (true) {
        const size_t bar = text.find('|');
        mask |= ConstraintByName(Trim(text.substr(0, bar)));
        if (bar == std::string_view::npos) return mask;
        text.remove_prefix(bar + 1);
    }
}

}  // namespace

void FieldCodec<Constraints>::Load(Constraints& out, const Json& j, FieldReader&) {
    const int all = int(Constraints::FreezeAll);
    // The result is collected here and stored at the end, so a throw on the way leaves `out` as it
    // was.
    int mask = 0;
    if (j.is_number_integer()) {
        // A number must be a subset of the FreezeAll bits; a negative one is refused before the
        // bit test.
        mask = j.get<int>();
        if (mask < 0 || (mask & ~all) != 0)
            throw FieldError("constraint mask " + j.dump() + " has bits outside 0 to " +
                             std::to_string(all));
    } else if (j.is_string()) {
        mask = ConstraintsFromText(j.get<std::string>());
    } else if (j.is_array()) {
        // Each item may itself hold names joined by bars. An empty array leaves the mask at 0,
        // which is None.
        for (const Json& item : j) {
            if (!item.is_string())
                throw FieldError("expected constraint names, found " + JsonTypeName(item));
            mask |= ConstraintsFromText(item.get<std::string>());
        }
    } else {
        throw FieldError("expected constraint names or a mask, found " + JsonTypeName(j));
    }
    out = Constraints(mask);
}

void FieldCodec<Constraints>::Save(const Constraints& c, Json& out) {
    // `left` holds the bits not yet named. An exact match with the whole value wins at once;
    // otherwise each name whose bits are all still left is added and its bits are taken out.
    // FreezeRotation plus FreezePositionX becomes "FreezeRotation|FreezePositionX", and the single
    // rotation axes are then skipped because their bits are gone.
    int left = int(c);
    std::string text;
    for (const EnumEntry& e : ConstraintNames()) {
        if (e.value == int(c)) {
            out = std::string(e.name);
            return;
        }
        // None has value 0 and would pass the subset test for every mask, so zero is excluded
        // here; the exact match above handles it.
        if (e.value != 0 && (left & e.value) == e.value) {
            text += (text.empty() ? "" : "|") + std::string(e.name);
            left &= ~e.value;
        }
    }
    out = text;
}

// ---------------------------------------------------------------- Collision

const std::string& Collision::tag() const {
    // tag() returns a reference, so the fallback text must outlive the call.
    static const std::string untagged = "Untagged";
    return gameObject ? gameObject->tag() : untagged;
}

// ---------------------------------------------------------------- Rigidbody

namespace {

PhysicsService& Physics(const Component& c) {
    return c.world().Service<PhysicsService>();
}

// Only marks; the body is built at the next step or when something first asks for it. Several
// components enabled in between share one rebuild.
void Enabled(Component& c) {
    Physics(c).MarkDirty(c.gameObject());
}

// No new service for a component going away (the world may be tearing down).
void Disabled(Component& c) {
    if (auto* s = c.world().FindService<PhysicsService>()) s->MarkDirty(c.gameObject());
}

}  // namespace

// Bits outside FreezeAll are dropped, the same masking SyncIn does when it reads the field.
void Rigidbody::SetConstraints(Constraints c) {
    // The service applies the field at the next step, before the library runs.
    constraints = c & Constraints::FreezeAll;
}

// BodyOf builds a body that is still waiting for its rebuild, so this and the calls below work
// right after the component is enabled, before the next step.
Vec3 Rigidbody::velocity() const {
    PhysicsService& s = Physics(*this);
    return s.physics().GetLinearVelocity(s.BodyOf(gameObject()));
}

void Rigidbody::SetVelocity(Vec3 v) {
    PhysicsService& s = Physics(*this);
    s.physics().SetLinearVelocity(s.BodyOf(gameObject()), v);
}

Vec3 Rigidbody::angularVelocity() const {
    PhysicsService& s = Physics(*this);
    return s.physics().GetAngularVelocity(s.BodyOf(gameObject()));
}

void Rigidbody::SetAngularVelocity(Vec3 v) {
    PhysicsService& s = Physics(*this);
    s.physics().SetAngularVelocity(s.BodyOf(gameObject()), v);
}

void Rigidbody::AddForce(Vec3 force) {
    PhysicsService& s = Physics(*this);
    s.physics().AddForce(s.BodyOf(gameObject()), force);
}

void Rigidbody::AddImpulse(Vec3 impulse) {
    PhysicsService& s = Physics(*this);
    s.physics().AddImpulse(s.BodyOf(gameObject()), impulse);
}

Vec3 Rigidbody::position() const {
    PhysicsService& s = Physics(*this);
    const BodyId body = s.BodyOf(gameObject());
    // Without a body, the transform is the one pose there is.
    return body ? s.physics().GetPosition(body) : transform().position();
}

void Rigidbody::OnEnable() {
    Enabled(*this);
}

void Rigidbody::OnDisable() {
    Disabled(*this);
}

// ---------------------------------------------------------------- colliders

Rigidbody* Collider::attachedRigidbody() const {
    const PhysicsService& s = Physics(*this);
    // The owner is the nearest object upwards with a Rigidbody, vehicle source or character
    // controller. The result is null when that owner has no Rigidbody, even if one sits further
    // up.
    return s.BodyOwnerOf(gameObject()).GetComponent<Rigidbody>();
}

void Collider::OnEnable() {
    Enabled(*this);
}

void Collider::OnDisable() {
    Disabled(*this);
}

namespace {

// The comparison already turns away NaN; isfinite is needed for infinity.
bool Positive(float v) {
    return std::isfinite(v) && v > 0;
}

// Returns false so that a MakeShape can log and fail in one statement. The body is still built
// from the colliders that remain.
bool Refuse(const Collider& c, const char* kind, const std::string& what) {
    Log::Error(std::string(kind) + " on \"" + c.name() + "\": " + what +
               "; the collider is left out of the object's body.");
    return false;
}

}  // namespace

bool BoxCollider::MakeShape(Vec3 scale, ShapeDef& out) const {
    // Works per axis: size (2, 1, 4) at scale (1, 3, 0.5) gives half extents (1, 1.5, 1). The
    // center is scaled the same way below.
    const Vec3 half = size * scale * 0.5f;
    if (!Positive(half.x) || !Positive(half.y) || !Positive(half.z))
        return Refuse(*this, "BoxCollider", "every size must be above zero");
    out = ShapeDef::Box(half).At(center * scale);
    return true;
}

bool SphereCollider::MakeShape(Vec3 scale, ShapeDef& out) const {
    // A sphere cannot stretch, so the largest axis decides: radius 0.5 at scale (1, 3, 2) becomes
    // 1.5.
    const float r = radius * std::max({scale.x, scale.y, scale.z});
    if (!Positive(r)) return Refuse(*this, "SphereCollider", "the radius must be above zero");
    out = ShapeDef::Sphere(r).At(center * scale);
    return true;
}

bool CapsuleCollider::MakeShape(Vec3 scale, ShapeDef& out) const {
    // Checked first because `direction` indexes into `scale` below.
    if (direction < 0 || direction > 2)
        return Refuse(*this, "CapsuleCollider",
                      "direction must be 0 (x), 1 (y) or 2 (z), not " + std::to_string(direction));
    // The two axes across the capsule; for direction 1 (y) they are 2 (z) and 0 (x). The larger of
    // their scales widens the radius, while the height follows the scale along the capsule.
    const int a = (direction + 1) % 3;
    const int b = (direction + 2) % 3;
    const float r = radius * std::max(scale[a], scale[b]);
    // The caps are part of the height; a capsule shorter than its width is a sphere.
    const float h = std::max(height * scale[direction], 2 * r);
    if (!Positive(r) || !Positive(h))
        return Refuse(*this, "CapsuleCollider", "radius and height must be above zero");
    // The library's capsule lies along y; turn it onto the chosen axis.
    Quat turn{1, 0, 0, 0};
    // A quarter turn about z lays y along the x axis, one about x lays it along z. Which end comes
    // first does not matter, since a capsule is the same both ways round.
    if (direction == 0) turn = glm::angleAxis(glm::half_pi<float>(), Vec3{0, 0, 1});
    if (direction == 2) turn = glm::angleAxis(glm::half_pi<float>(), Vec3{1, 0, 0});
    out = ShapeDef::Capsule(r, h).At(center * scale, turn);
    return true;
}

bool PlaneCollider::MakeShape(Vec3, ShapeDef& out) const {
    out = ShapeDef::Plane(kUp, 0);
    return true;
}

bool MeshCollider::MakeShape(Vec3 scale, ShapeDef& out) const {
    // The remainder test alone would let an empty list through, as 0 % 3 is 0.
    if (triangles.empty() || triangles.size() % 3 != 0)
        return Refuse(*this, "MeshCollider",
                      "triangles must list three vertex indices per triangle, found " +
                          std::to_string(triangles.size()));
    std::vector<uint32_t> indices;
    indices.reserve(triangles.size());
    for (int i : triangles) {
        // The sign is tested before the cast, and the indices are checked here because the library
        // receives them as unsigned numbers.
        if (i < 0 || size_t(i) >= vertices.size())
            return Refuse(*this, "MeshCollider",
                          "triangle index " + std::to_string(i) + " is outside the " +
                              std::to_string(vertices.size()) + " vertices");
        indices.push_back(uint32_t(i));
    }
    std::vector<glm::vec3> scaled;
    scaled.reserve(vertices.size());
    for (Vec3 v : vertices) scaled.push_back(v * scale);
    out = ShapeDef::Mesh(std::move(scaled), std::move(indices));
    return true;
}

// ---------------------------------------------------------------- CharacterController

bool CharacterController::MakeShape(Vec3 scale, ShapeDef& out) const {
    // The capsule stands along y, so x and z scale the radius and y the height. With radius 0.5,
    // height 2 and scale (3, 1, 1) the radius is 1.5 and the height is raised from 2 to 3.
    const float r = radius * std::max(scale.x, scale.z);
    const float h = std::max(height * scale.y, 2 * r);
    if (!Positive(r) || !Positive(h))
        return Refuse(*this, "CharacterController", "radius and height must be above zero");
    out = ShapeDef::Capsule(r, h).At(center * scale);
    return true;
}

CharacterHits CharacterController::Move(Vec3 motion) {
    PhysicsService& s = Physics(*this);
    // Empty when the object has no built character; a pending rebuild is done by this call first.
    const CharacterId id = s.CharacterOf(gameObject());
    if (!id) {
        Log::Error("CharacterController.Move on \"" + name() +
                   "\": the controller is not enabled and active, so nothing moved.");
        return CharacterHits::None;
    }
    // Pull, move, push must stay in this order. The pull hands the library a transform changed
    // since the last sync; without it the move would start from the old place and the push would
    // undo that change.
    s.PullCharacter(gameObject());
    const CharacterHits hits = s.physics().Move(id, motion);
    s.PushCharacter(gameObject());
    return hits;
}

bool CharacterController::isGrounded() const {
    PhysicsService& s = Physics(*this);
    return s.physics().IsGrounded(s.CharacterOf(gameObject()));
}

}  // namespace siren
