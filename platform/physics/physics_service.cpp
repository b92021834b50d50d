/*
 * Keeps one entry per object that owns a physics body and carries poses between the game's
 * transforms and the physics library. Lifecycle calls and changed settings mark entries dirty;
 * FixedStep rebuilds those, copies moved transforms in, steps the library, copies the results out
 * and then reports contacts to listeners. Each entry remembers the pose and change count last
 * exchanged, so that a move by code can be told from one by the library. A query for a dirty entry
 * rebuilds it at once instead of waiting for the step. Entries live in a growing vector, so a
 * reference to one must not be held across calls that may add entries.
 */
#include "platform/physics/physics_service.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>

#include "platform/core/log.h"

namespace siren {

namespace {

// Puts an object's slot into the library's 64-bit user data: generation 3 and index 5 give
// 0x300000005. ObjectOf reads a value of 0 as no object.
uint64_t Pack(SlotId id) {
    return (uint64_t(id.generation) << 32) | id.index;
}

SlotId Unpack(uint64_t v) {
    return {uint32_t(v & 0xffffffffu), uint32_t(v >> 32)};
}

// A mirrored object has negative scale, and negative sizes would be refused by MakeShape.
Vec3 Abs(Vec3 v) {
    return {std::abs(v.x), std::abs(v.y), std::abs(v.z)};
}

// The world pose; a root's is its local one, read without walking parents
// (most bodies are roots, and every body is looked at every step).
struct Pose {
    Vec3 position;
    Quat rotation;
    Vec3 scale;
};
[[gnu::always_inline]] inline Pose WorldPose(const Transform& t) {
    if (!t.gameObject().parent()) return {t.localPosition(), t.localRotation(), t.localScale()};
    return {t.position(), t.rotation(), t.lossyScale()};
}

float Seconds(std::chrono::steady_clock::duration d) {
    return std::chrono::duration<float>(d).count();
}

// An object whose colliders and children's colliders make one body.
bool OwnsBody(const GameObject& o) {
    return o.GetComponent<Rigidbody>() || o.GetComponent<VehicleBodySource>() ||
           o.GetComponent<CharacterController>();
}

// A child trigger on a kinematic Rigidbody under a moving body touches its
// own parent; such pairs say nothing to the game.
bool Related(const GameObject& a, const GameObject& b) {
    // The first walk starts at `a` itself, so an object is related to itself; the second can
    // therefore start at b's parent.
    for (const GameObject* p = &a; p; p = p->parent())
        if (p == &b) return true;
    for (const GameObject* p = b.parent(); p; p = p->parent())
        if (p == &a) return true;
    return false;
}

}  // namespace

PhysicsService::PhysicsService(World& world) : world_(world) {
    // One byte per component class: 0 not tested yet, 1 not a listener, 2 a listener. ListenerOf
    // fills it in.
    listenerClass_.resize(ClassRegistry::All().size(), 0);
    constexpr size_t kParts = 32;  // colliders of one body
    solids_.reserve(kParts);
    triggers_.reserve(kParts);
    bodyDef_.shapes.reserve(kParts);
}

PhysicsService::~PhysicsService() = default;

// ---------------------------------------------------------------- entries

void PhysicsService::AppendVehicleOwners(std::vector<const GameObject*>& out) const {
    // Appends in entry order without clearing `out`, and leaves out vehicles whose object no
    // longer resolves.
    for (const Entry& e : entries_)
        if (e.alive && e.kind == Kind::Vehicle)
            if (const GameObject* o = world_.ResolveObjectSlot(e.object)) out.push_back(o);
}

// The nearest owner upwards wins. With none, the object counts as its own owner, which gives a
// lone collider its static body.
GameObject& PhysicsService::BodyOwnerOf(GameObject& object) const {
    for (GameObject* o = &object; o; o = o->parent())
        if (OwnsBody(*o)) return *o;
    return object;
}

PhysicsService::Entry* PhysicsService::EntryFor(const GameObject& owner) {
    const uint32_t index = owner.slot().index;
    // entryOfSlot_ holds the entry's index plus one, so 0 can mean none: a 4 at slot 7 stands for
    // entries_[3].
    if (index >= entryOfSlot_.size() || entryOfSlot_[index] == 0) return nullptr;
    Entry& e = entries_[entryOfSlot_[index] - 1];
    // Slot indices are reused, so the full id with its generation must match; otherwise the entry
    // belongs to an earlier object.
    return e.object == owner.slot() ? &e : nullptr;
}

// Finds or creates the owner's entry. The reference is good until the next call that adds an
// entry, since emplace_back may move them all.
PhysicsService::Entry& PhysicsService::AcquireEntry(GameObject& owner) {
    const uint32_t index = owner.slot().index;
    if (index >= entryOfSlot_.size()) entryOfSlot_.resize(index + 1, 0);
    if (uint32_t k = entryOfSlot_[index]) {
        Entry& e = entries_[k - 1];
        if (e.object == owner.slot()) return e;
        // The slot's former object went without being rebuilt; its body goes now.
        DropBody(e);
        // Resetting also clears `dirty`, so MarkDirty queues the new id. If the old id is still
        // queued, BuildBodies skips it because it no longer equals e.object.
        e = Entry{};
        e.alive = true;
        e.object = owner.slot();
        return e;
    }
    uint32_t k;
    if (!freeEntries_.empty()) {
        k = freeEntries_.back();
        freeEntries_.pop_back();
    } else {
        k = uint32_t(entries_.size());
        entries_.emplace_back();
        // quiet_ runs parallel to entries_ and must grow with it; both are read with the same
        // index.
        quiet_.emplace_back();
        freeEntries_.reserve(entries_.capacity());  // a release never grows it
        moves_.reserve(entries_.capacity());
        moving_.reserve(entries_.capacity());
    }
    Entry& e = entries_[k];
    e = Entry{};
    quiet_[k] = {};
    e.alive = true;
    e.object = owner.slot();
    entryOfSlot_[index] = k + 1;
    return e;
}

void PhysicsService::ReleaseEntry(Entry& e) {
    DropBody(e);
    const uint32_t k = uint32_t(&e - entries_.data());
    // Done before the entry is reset, as it needs e.object. The slot is cleared only if it still
    // points at this entry.
    if (e.object.index < entryOfSlot_.size() && entryOfSlot_[e.object.index] == k + 1)
        entryOfSlot_[e.object.index] = 0;
    e = Entry{};
    freeEntries_.push_back(k);
}

// Takes the library objects away but keeps the entry and its owner. The list of moving bodies is
// then out of date, and the quiet mark has to go, or SyncIn would keep skipping the entry after a
// rebuild.
void PhysicsService::DropBody(Entry& e) {
    movingStale_ = true;
    quiet_[size_t(&e - entries_.data())] = {};
    if (e.vehicle) physics_.DestroyVehicle(e.vehicle);
    if (e.character) physics_.DestroyCharacter(e.character);
    // For vehicles and characters, e.body came from GetBody on the object destroyed above, not
    // from CreateBody, so it is not destroyed on its own.
    if (e.body && e.kind != Kind::Vehicle && e.kind != Kind::Character)
        physics_.DestroyBody(e.body);
    e.body = {};
    e.vehicle = {};
    e.character = {};
    e.kind = Kind::None;
}

void PhysicsService::MarkDirty(GameObject& object) {
    GameObject& owner = BodyOwnerOf(object);
    // A collider that had a body of its own before a Rigidbody above it came.
    if (&owner != &object) {
        // Its old entry is queued as well. Rebuild then finds that the object no longer owns its
        // body and releases the entry, so the collider does not exist twice.
        if (Entry* own = EntryFor(object); own && !own->dirty) {
            own->dirty = true;
            dirty_.push_back(object.slot());
        }
    }
    Entry& e = AcquireEntry(owner);
    // The flag keeps an owner from being queued twice between builds.
    if (e.dirty) return;
    e.dirty = true;
    dirty_.push_back(owner.slot());
}

void PhysicsService::BuildBodies() {
    // Building never marks more, but lifecycle calls between steps do, so the
    // list is swapped out while it is walked.
    std::swap(dirty_, building_);
    // Both lists keep the room of the largest build (the scene's load), so
    // the marks between steps mid-mission never grow them.
    if (dirty_.capacity() < building_.capacity()) dirty_.reserve(building_.capacity());
    for (SlotId id : building_) {
        if (id.index >= entryOfSlot_.size() || entryOfSlot_[id.index] == 0) continue;
        Entry& e = entries_[entryOfSlot_[id.index] - 1];
        // An id may be outdated by now: the slot can have a new owner, or a query may already have
        // rebuilt the entry and cleared its flag.
        if (e.object == id && e.dirty) Rebuild(e);
    }
    building_.clear();
}

// ---------------------------------------------------------------- building

void PhysicsService::Rebuild(Entry& e) {
    e.dirty = false;
    ++stats_.rebuilt;
    GameObject* owner = world_.ResolveObjectSlot(e.object);
    // Read before the body is dropped, because DropBody and ReleaseEntry reset the kind.
    const bool hadCompound = e.kind == Kind::Dynamic || e.kind == Kind::Kinematic;
    // No body for an object that is gone, inactive or being destroyed, nor for one whose colliders
    // now belong to an owner above it.
    if (!owner || !owner->activeInHierarchy() || owner->destroyed() ||
        &BodyOwnerOf(*owner) != owner) {
        ReleaseEntry(e);
        // Colliders below that were part of this body have to find a new one.
        if (owner && hadCompound) MarkChildrenDirty(*owner);
        return;
    }
    // A body rebuilt while moving keeps moving.
    const bool wasMoving = e.kind == Kind::Dynamic || e.kind == Kind::Vehicle;
    // Must be read before DropBody destroys the body.
    const Vec3 linear = wasMoving ? physics_.GetLinearVelocity(e.body) : Vec3{0};
    const Vec3 angular = wasMoving ? physics_.GetAngularVelocity(e.body) : Vec3{0};
    DropBody(e);

    e.rigidbody = owner->GetComponent<Rigidbody>();
    e.collider = owner->GetComponent<Collider>();
    auto* controller = owner->GetComponent<CharacterController>();
    // A disabled controller falls through, so the object can still become a vehicle or an ordinary
    // body.
    if (controller && controller->isActiveAndEnabled()) {
        BuildCharacter(e, *owner, *controller);
    } else if (auto* source = owner->GetComponent<VehicleBodySource>()) {
        BuildVehicle(e, *owner, *source);
    } else if (!BuildRigidBody(e, *owner)) {
        // A failed vehicle or character keeps its entry with kind None, but an ordinary body
        // without usable parts gives its entry back.
        ReleaseEntry(e);
        if (hadCompound) MarkChildrenDirty(*owner);
        return;
    }
    if (wasMoving && (e.kind == Kind::Dynamic || e.kind == Kind::Vehicle)) {
        // Overrides the start velocity from the definition. A body that started at 5 and has
        // slowed to 2 goes on at 2 when a change of mass rebuilds it.
        physics_.SetLinearVelocity(e.body, linear);
        physics_.SetAngularVelocity(e.body, angular);
    }
    RememberPose(e, owner->transform());
    movingStale_ = true;
    const bool compound = e.kind == Kind::Dynamic || e.kind == Kind::Kinematic;
    // Last: marking may add entries and move `e`.
    if (hadCompound && !compound) MarkChildrenDirty(*owner);
}

// Colliders below an object that stopped gathering them need bodies of their own.
void PhysicsService::MarkChildrenDirty(GameObject& object) {
    for (GameObject* child : object.children()) {
        if (child->GetComponent<Collider>()) MarkDirty(*child);
        // The walk stops at a child that owns a body, since the colliders further down belong to
        // that child.
        if (!OwnsBody(*child)) MarkChildrenDirty(*child);
    }
}

bool PhysicsService::BuildRigidBody(Entry& e, GameObject& owner) {
    Rigidbody* rb = e.rigidbody.get();
    // A copy into the kept one reuses its room; a new BodyDef would not.
    bodyDef_ = freshBodyDef_;
    BodyDef& def = bodyDef_;
    // Without a Rigidbody the body is static; otherwise isKinematic decides.
    def.type = !rb ? BodyType::Static : rb->isKinematic ? BodyType::Kinematic : BodyType::Dynamic;
    def.shapes.clear();  // the fresh definition's default box
    const Transform& ot = owner.transform();
    def.position = ot.position();
    def.rotation = ot.rotation();
    // Turns world directions into the owner's body space, which is needed to place the shapes of
    // descendants.
    const Quat toBody = glm::inverse(def.rotation);

    std::vector<BodyPart>& solids = solids_;
    std::vector<BodyPart>& triggers = triggers_;
    solids.clear();
    triggers.clear();
    // The owner's colliders, then (for a Rigidbody) those of descendants
    // that have no body of their own, depth first.
    auto gather = [&](auto& self, GameObject& o) -> void {
        // Leaves out the whole branch below an inactive object.
        if (!o.activeInHierarchy()) return;
        const Transform& t = o.transform();
        for (Component* c : o.components()) {
            auto* col = dynamic_cast<Collider*>(c);
            // A CharacterController is a Collider too, but its capsule is built by BuildCharacter
            // and must not become part of a rigid body.
            if (!col || !col->isActiveAndEnabled() || dynamic_cast<CharacterController*>(c))
                continue;
            ShapeDef shape;
            if (!col->MakeShape(Abs(t.lossyScale()), shape)) continue;
            // One unsuitable shape is logged and skipped; the body's other colliders are still
            // used.
            if (shape.type == ShapeType::Plane && def.type != BodyType::Static) {
                Log::Error("PlaneCollider on \"" + o.name() +
                           "\": a plane only fits a static collider; remove the Rigidbody "
                           "above it. The plane is left out.");
                continue;
            }
            if (shape.type == ShapeType::Mesh && def.type == BodyType::Dynamic) {
                Log::Error("MeshCollider on \"" + o.name() +
                           "\": a mesh cannot move by forces; make the Rigidbody kinematic or "
                           "remove it. The mesh is left out.");
                continue;
            }
            if (&o != &owner) {
                // Into the owner's body space.
                if (shape.type == ShapeType::Mesh) {
                    // MakeShape has already multiplied the vertices by the absolute scale, so that
                    // is divided out before TransformPoint applies the full transform. With the
                    // owner at x = 10 and an unrotated child at x = 12 with scale 2, a local
                    // vertex at 1 arrives as 2, goes back to 1, lands at 14 in the world and at 4
                    // in the body.
                    for (glm::vec3& v : shape.vertices)
                        v = toBody * (t.TransformPoint(v / Abs(t.lossyScale())) - def.position);
                } else {
                    // The local position is scaled already, so only rotation and translation are
                    // left to apply. A shape 1 above a child at (12, 0, 0) ends up at (2, 1, 0) in
                    // the body of an owner at (10, 0, 0), if neither is rotated.
                    const Vec3 at = t.position() + t.rotation() * shape.localPosition;
                    shape = shape.At(toBody * (at - def.position),
                                     toBody * t.rotation() * shape.localRotation);
                }
            }
            (col->isTrigger ? triggers : solids).push_back({col, std::move(shape)});
        }
        // Without a Rigidbody the owner takes just its own colliders; those on children get static
        // bodies of their own.
        if (!rb) return;
        for (GameObject* child : o.children())
            if (!OwnsBody(*child)) self(self, *child);
    };
    gather(gather, owner);

    if (!solids.empty() && !triggers.empty())
        Log::Warning("\"" + owner.name() +
                     "\" has solid and trigger colliders in one body; the triggers are left "
                     "out. Put a trigger on a child object with a kinematic Rigidbody.");
    // A body has one trigger flag for all its shapes, so solids win and triggers are used only
    // when there are no solids.
    std::vector<BodyPart>& parts = solids.empty() ? triggers : solids;
    if (parts.empty()) return false;

    def.isTrigger = solids.empty();
    for (BodyPart& p : parts) def.shapes.push_back(std::move(p.shape));
    // One body has one friction and one bounciness: those of the first part gathered, which is on
    // the owner itself if it contributed a shape.
    def.friction = parts.front().collider->friction;
    def.restitution = parts.front().collider->bounciness;
    // Lets ObjectOf find the game object again from the body in a contact or ray hit.
    def.userData = Pack(owner.slot());
    if (rb) {
        // Written as a negation so that NaN is refused as well. Kinematic bodies are not tested.
        if (def.type == BodyType::Dynamic && !(std::isfinite(rb->mass) && rb->mass > 0)) {
            char mass[32];
            std::snprintf(mass, sizeof mass, "%g", double(rb->mass));
            Log::Error("Rigidbody on \"" + owner.name() + "\": mass must be above zero, not " +
                       mass + "; the object has no body until it is fixed.");
            return false;
        }
        def.mass = rb->mass;
        def.linearDamping = std::clamp(rb->drag, 0.0f, 1.0f);
        def.angularDamping = std::clamp(rb->angularDrag, 0.0f, 1.0f);
        def.constraints = rb->constraints & Constraints::FreezeAll;
        def.linearVelocity = rb->startVelocity;
        def.angularVelocity = rb->startAngularVelocity;
        // SyncIn compares these with the component to notice a change of mass or type, which needs
        // a rebuild.
        e.mass = rb->mass;
        e.kinematic = rb->isKinematic;
        e.constraints = def.constraints;
    }
    e.body = physics_.CreateBody(def);
    if (!e.body) return false;
    e.kind = def.type == BodyType::Static      ? Kind::Static
             : def.type == BodyType::Kinematic ? Kind::Kinematic
                                               : Kind::Dynamic;
    // Contacts name this collider for the whole body, whichever of its shapes was touched.
    e.collider = parts.front().collider;
    return true;
}

void PhysicsService::BuildVehicle(Entry& e, GameObject& owner, const VehicleBodySource& source) {
    VehicleDef def = source.MakeVehicleDef();
    def.position = owner.transform().position();
    def.rotation = owner.transform().rotation();
    def.userData = Pack(owner.slot());
    e.vehicle = physics_.CreateVehicle(def);
    // The kind stays None, so SyncIn passes over the entry until something marks it again.
    if (!e.vehicle) return;
    e.kind = Kind::Vehicle;
    e.body = physics_.GetBody(e.vehicle);
    if (Rigidbody* rb = e.rigidbody.get()) {
        e.constraints = rb->constraints & Constraints::FreezeAll;
        physics_.SetConstraints(e.body, e.constraints);
        // Recorded only: SyncIn compares mass and isKinematic for dynamic and kinematic bodies, so
        // changing them does not rebuild a vehicle.
        e.mass = rb->mass;
        e.kinematic = rb->isKinematic;
    }
}

void PhysicsService::BuildCharacter(Entry& e, GameObject& owner,
                                    const CharacterController& controller) {
    const Transform& t = owner.transform();
    ShapeDef capsule;
    // Only the capsule's radius and height are used; its place comes from TransformPoint below.
    // PullCharacter and PushCharacter use that same point, so the three must agree.
    if (!controller.MakeShape(Abs(t.lossyScale()), capsule)) return;
    CharacterDef def;
    def.position = t.TransformPoint(controller.center);
    def.radius = capsule.radius;
    def.height = capsule.height;
    def.slopeLimitDegrees = controller.slopeLimit;
    def.skinWidth = controller.skinWidth;
    def.userData = Pack(owner.slot());
    e.character = physics_.CreateCharacter(def);
    if (!e.character) return;
    e.kind = Kind::Character;
    e.body = physics_.GetBody(e.character);
    // SyncIn casts this back to a CharacterController without a check, relying on what is stored
    // here.
    e.collider = &controller;
}

void PhysicsService::RememberPose(Entry& e, const Transform& t) {
    e.transform = &t;
    const Pose pose = WorldPose(t);
    e.position = pose.position;
    e.rotation = pose.rotation;
    e.scale = pose.scale;
    // While the transform's count equals this one, SyncIn takes the pose as unchanged without
    // reading it.
    e.seen = t.changeCount();
}

// ---------------------------------------------------------------- queries

PhysicsService::Entry* PhysicsService::BuiltEntryOf(GameObject& object) {
    // The common case, an owner asking for its own body, needs no walk up.
    if (Entry* own = EntryFor(object); own && !own->dirty) return own;
    GameObject& owner = BodyOwnerOf(object);
    Entry* e = EntryFor(owner);
    if (e && e->dirty) Rebuild(*e);
    // Looked up again because Rebuild may have released the entry, or moved it by adding entries
    // for children.
    return EntryFor(owner);
}

BodyId PhysicsService::BodyOf(GameObject& object) {
    const Entry* e = BuiltEntryOf(object);
    return e ? e->body : BodyId{};
}

VehicleId PhysicsService::VehicleOf(GameObject& object) {
    const Entry* e = BuiltEntryOf(object);
    return e ? e->vehicle : VehicleId{};
}

CharacterId PhysicsService::CharacterOf(GameObject& object) {
    const Entry* e = BuiltEntryOf(object);
    return e ? e->character : CharacterId{};
}

void PhysicsService::PullCharacter(GameObject& object) {
    // The plain lookup is enough, as CharacterController::Move has already had the entry built
    // through CharacterOf.
    Entry* e = EntryFor(object);
    auto* controller = object.GetComponent<CharacterController>();
    if (!e || !e->character || !controller) return;
    const Transform& t = object.transform();
    // Skips the write when the transform still has the pose last exchanged with the library.
    if (t.position() == e->position && t.rotation() == e->rotation) return;
    physics_.SetPosition(e->character, t.TransformPoint(controller->center));
    RememberPose(*e, t);
}

void PhysicsService::PushCharacter(GameObject& object) {
    Entry* e = EntryFor(object);
    auto* controller = object.GetComponent<CharacterController>();
    if (!e || !e->character || !controller) return;
    Transform& t = object.transform();
    // Compares capsule centers, so the offset cancels out. With the object at the origin, center
    // (0, 1, 0) and the capsule now at (3, 1, 0), the object moves by (3, 0, 0).
    const Vec3 moved = physics_.GetPosition(e->character) - t.TransformPoint(controller->center);
    t.SetPosition(t.position() + moved);
    // Without this, SyncIn would take the character's own move for one made by code.
    RememberPose(*e, t);
}

bool PhysicsService::Raycast(Vec3 from, Vec3 to, RaycastHit& hit) {
    const auto found = physics_.Raycast(from, to);
    if (!found) return false;
    hit.gameObject = ObjectOf(found->body);
    hit.point = found->point;
    hit.normal = found->normal;
    // The library reports the hit as a fraction of the ray: 0.25 on a ray 20 long is a distance of
    // 5.
    hit.distance = found->fraction * glm::length(to - from);
    // A body whose object no longer resolves counts as a miss, though the other fields are filled
    // in by then.
    return hit.gameObject != nullptr;
}

// ---------------------------------------------------------------- the step

void PhysicsService::SyncIn() {
    moves_.clear();
    // While no object has gone, every transform kept is its owner's: most
    // bodies then cost one compare, not a walk through the slot table and
    // the object to reach it.
    const bool noneGone = world_.goneCount() == syncedGone_;
    syncedGone_ = world_.goneCount();
    for (size_t i = 0; i < entries_.size(); ++i) {
        if (const Quiet& q = quiet_[i];
            noneGone && q.transform && q.transform->changeCount() == q.seen)
            continue;
        quiet_[i] = {};
        Entry& e = entries_[i];
        if (!e.alive || e.kind == Kind::None || e.dirty) continue;
        if (!noneGone || !e.transform) {
            GameObject* o = world_.ResolveObjectSlot(e.object);
            if (!o) {
                // Queued so that the second BuildBodies of this step releases the entry along with
                // its body.
                e.dirty = true;
                dirty_.push_back(e.object);
                continue;
            }
            e.transform = &o->transform();
        }
        const Transform& t = *e.transform;
        // Most bodies are static and never move: one compare each.
        const bool moved = t.changeCount() != e.seen;
        if (!moved && e.kind == Kind::Static) {
            // From the next step on, the check at the top of the loop skips this body without
            // touching its entry.
            quiet_[i] = {&t, e.seen};
            continue;
        }
        Rigidbody* rb =
            e.kind == Kind::Static
                ? nullptr
                : static_cast<Rigidbody*>(world_.ResolveComponentSlot(e.rigidbody.id()));
        const bool rigid = e.kind == Kind::Dynamic || e.kind == Kind::Kinematic;
        // A removed Rigidbody counts as a change of type too; the rebuild then makes the body
        // static or releases it.
        const bool retyped = rigid && (!rb || rb->isKinematic != e.kinematic || rb->mass != e.mass);
        if (moved) {
            const Pose pose = WorldPose(t);
            // Shapes are sized when they are built, so a new scale needs a rebuild. A vehicle's
            // shape comes from its definition instead.
            const bool reshaped = e.kind != Kind::Vehicle && pose.scale != e.scale;
            if (reshaped || retyped) {
                e.dirty = true;
                dirty_.push_back(e.object);
                continue;
            }
            const Vec3 p = pose.position;
            const Quat q = pose.rotation;
            // The change count can rise without the world pose being different, and then nothing
            // is sent to the library.
            if (p != e.position || q != e.rotation) {
                switch (e.kind) {
                    case Kind::Kinematic:
                        // Kinematic bodies are collected and handed over together after the loop,
                        // not placed directly like the others.
                        moves_.push_back({e.body, p, q});
                        break;
                    case Kind::Character:
                        if (auto* cc = static_cast<const CharacterController*>(e.collider.get()))
                            physics_.SetPosition(e.character, t.TransformPoint(cc->center));
                        break;
                    default:  // moved by code: static bodies, and teleports of moving ones
                        physics_.SetTransform(e.body, p, q);
                        break;
                }
                e.position = p;
                e.rotation = q;
            }
            e.seen = t.changeCount();
        } else if (retyped) {
            e.dirty = true;
            dirty_.push_back(e.object);
            continue;
        }
        if (rb && (e.kind == Kind::Dynamic || e.kind == Kind::Vehicle)) {
            const Constraints c = rb->constraints & Constraints::FreezeAll;
            // The field may be written at any time, so it is compared at each step and passed on
            // only when it differs.
            if (c != e.constraints) {
                physics_.SetConstraints(e.body, c);
                e.constraints = c;
            }
        }
    }
    // Moving a kinematic body touches neither the other bodies nor the
    // broadphase, so the moves may wait for the end of the walk.
    physics_.MoveKinematics(moves_);
}

void PhysicsService::SyncOut() {
    // The list holds the entry indices of dynamic and vehicle bodies. It is gathered again only
    // after a body was built or dropped, which spares a walk over all the static ones.
    if (movingStale_) {
        moving_.clear();
        for (size_t i = 0; i < entries_.size(); ++i)
            if (entries_[i].kind == Kind::Dynamic || entries_[i].kind == Kind::Vehicle)
                moving_.push_back(uint32_t(i));
        movingStale_ = false;
    }
    for (const uint32_t i : moving_) {
        if (quiet_[i].transform) continue;  // static
        Entry& e = entries_[i];
        if (!e.alive || (e.kind != Kind::Dynamic && e.kind != Kind::Vehicle)) continue;
        GameObject* o = world_.ResolveObjectSlot(e.object);
        if (!o) continue;
        const Vec3 p = physics_.GetPosition(e.body);
        const Quat q = physics_.GetRotation(e.body);
        // A body that did not move, such as one at rest, leaves its transform and change count
        // alone.
        if (p == e.position && q == e.rotation) continue;
        Transform& t = o->transform();
        t.SetPosition(p);
        t.SetRotation(q);
        // What the transform reads back, so the next step sees no move by code.
        const Pose pose = WorldPose(t);
        e.position = pose.position;
        e.rotation = pose.rotation;
        e.seen = t.changeCount();
    }
}

GameObject* PhysicsService::ObjectOf(BodyId body) const {
    const uint64_t data = physics_.GetUserData(body);
    return data ? world_.ResolveObjectSlot(Unpack(data)) : nullptr;
}

Collider* PhysicsService::ReportedCollider(const GameObject& object) {
    // Prefers the collider the body was built with; the object's first collider serves when there
    // is no entry or that one has gone.
    if (Entry* e = EntryFor(object))
        if (Collider* c = e->collider.get()) return c;
    return object.GetComponent<Collider>();
}

PhysicsListener* PhysicsService::ListenerOf(Component& c) {
    const auto index = size_t(c.classInfo().index);
    // Covers classes registered after the service was constructed.
    if (index >= listenerClass_.size()) listenerClass_.resize(index + 1, 0);
    uint8_t& known = listenerClass_[index];
    if (known == 1) return nullptr;
    auto* listener = dynamic_cast<PhysicsListener*>(&c);
    // The answer depends on the class alone, so non-listeners skip the cast from now on. Listeners
    // still need it each time to get the pointer.
    known = listener ? 2 : 1;
    return listener;
}

template <class Call>
void PhysicsService::Tell(GameObject& object, Call&& call) {
    // Callbacks may add components (they join in) or switch the object off
    // (the rest of it hears nothing).
    const auto& components = object.components();
    // Fixed before the first call, so a component added by a callback hears the next event, not
    // this one. The second loop test guards against the list getting shorter.
    const size_t count = components.size();
    for (size_t i = 0; i < count && i < components.size(); ++i) {
        if (!object.activeInHierarchy() || object.destroyed()) return;
        if (PhysicsListener* listener = ListenerOf(*components[i])) {
            call(*listener);
            ++stats_.callbacks;
        }
    }
}

void PhysicsService::Dispatch() {
    const CollisionEvents collisions = physics_.GetCollisionEvents();
    for (const CollisionBegin& ev : collisions.begin) {
        GameObject* a = ObjectOf(ev.a);
        GameObject* b = ObjectOf(ev.b);
        // Either object may be gone by now, also through a callback earlier in this loop.
        if (!a || !b || Related(*a, *b)) continue;
        Collision toA{
            b, ReportedCollider(*b), b->GetComponent<Rigidbody>(), ev.point, ev.normal, ev.impulse};
        Tell(*a, [&](PhysicsListener& l) { l.OnCollisionEnter(toA); });
        Collision toB{a,        ReportedCollider(*a), a->GetComponent<Rigidbody>(),
                      ev.point, -ev.normal,           ev.impulse};
        // The second side gets the normal reversed, so each side sees it pointing away from
        // itself.
        Tell(*b, [&](PhysicsListener& l) { l.OnCollisionEnter(toB); });
    }

    const TriggerEvents triggers = physics_.GetTriggerEvents();
    // Shared by the three trigger lists; `hook` is the listener method to call. Each side is given
    // the other's collider.
    auto both = [&](BodyId trigger, BodyId other, auto hook) {
        GameObject* t = ObjectOf(trigger);
        GameObject* o = ObjectOf(other);
        if (!t || !o || Related(*t, *o)) return;
        Collider* tc = ReportedCollider(*t);
        Collider* oc = ReportedCollider(*o);
        // The hooks take a reference, so without a collider on both sides neither is told.
        if (!tc || !oc) return;
        Tell(*t, [&](PhysicsListener& l) { (l.*hook)(*oc); });
        Tell(*o, [&](PhysicsListener& l) { (l.*hook)(*tc); });
    };
    for (const TriggerEnter& ev : triggers.enter)
        both(ev.trigger, ev.other, &PhysicsListener::OnTriggerEnter);
    for (const TriggerStay& ev : triggers.stay)
        both(ev.trigger, ev.other, &PhysicsListener::OnTriggerStay);
    for (const TriggerExit& ev : triggers.exit)
        both(ev.trigger, ev.other, &PhysicsListener::OnTriggerExit);
}

void PhysicsService::SetTiming(bool on) {
    timing_ = on;
    physics_.SetTiming(on);
    // Clears the old figures, so none from before the switch remain.
    stats_.syncSeconds = stats_.worldSeconds = stats_.dispatchSeconds = 0;
}

void PhysicsService::FixedStep() {
    using Clock = std::chrono::steady_clock;
    // With timing off, each reading is the same default time point, so the differences below come
    // out as 0 and the clock is not read.
    const auto now = [&] { return timing_ ? Clock::now() : Clock::time_point{}; };
    const auto start = now();
    stats_.rebuilt = 0;
    stats_.callbacks = 0;
    BuildBodies();
    SyncIn();
    // SyncIn may have found new scales, changed Rigidbodies or vanished objects, and the first
    // build may have marked children. They are rebuilt now so that the step runs with current
    // bodies.
    if (!dirty_.empty()) BuildBodies();
    const auto synced = now();
    physics_.Step(world_.time().fixedDeltaTime);
    const auto stepped = now();
    // Comes before Dispatch, so that callbacks see the transforms this step produced.
    SyncOut();
    const auto out = now();
    Dispatch();
    const auto done = now();
    stats_.bodies = physics_.BodyCount();
    // Adds the time before and after the library's step, which is counted separately as
    // worldSeconds.
    stats_.syncSeconds = Seconds(synced - start) + Seconds(out - stepped);
    stats_.worldSeconds = Seconds(stepped - synced);
    stats_.dispatchSeconds = Seconds(done - out);
}

}  // namespace siren
