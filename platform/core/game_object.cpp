/*
 * Keeps the transform hierarchy and passes object and component requests on to the World. Local
 * position, turn and scale are the source of truth; world values are a cache in the Pose. Setters
 * change the local values and mark the cache stale, the mark travels down to the children, and
 * RefreshWorld recomputes from the parent. ReparentObject changes the hierarchy itself, so the
 * links and child lists stay in step there.
 */
#include "platform/core/game_object.h"

#include <algorithm>
#include <new>
#include <type_traits>

#include "platform/core/log.h"
#include "platform/core/world.h"

namespace siren {

// ---------------------------------------------------------------- Transform

TransformPool::~TransformPool() {
    for (unsigned char* chunk : chunks_)
        ::operator delete(chunk, std::align_val_t(Transform::kFrontBytes));
}

// Reuses the most recently freed slot first, then the next unused one in the last chunk, and
// allocates a chunk only when that is full. Existing chunks never move, so the pointers handed out
// stay valid.
Transform* TransformPool::New() {
    Transform* t;
    if (!free_.empty()) {
        t = free_.back();
        free_.pop_back();
    } else {
        if (used_ == Transform::kChunk) {
            chunks_.push_back(static_cast<unsigned char*>(
                ::operator new(kChunkBytes, std::align_val_t(Transform::kFrontBytes))));
            used_ = 0;
        }
        t = reinterpret_cast<Transform*>(chunks_.back()) + used_++;
    }
    new (t) Transform();
    // The Pose is stored apart from its Transform, so it is constructed separately; on a reused
    // slot this also clears the previous owner and parent.
    new (&t->pose()) Transform::Pose();
    return t;
}

// Runs no destructor and gives nothing back to the heap; the slot waits on the free list. The
// assertion guards this: a member that owned memory would leak here.
void TransformPool::Delete(Transform* t) {
    static_assert(std::is_trivially_destructible_v<Transform> &&
                  std::is_trivially_destructible_v<Transform::Pose>);
    free_.push_back(t);
}

// A point is scaled first, then turned, then moved, the same order as in TransformPoint. This
// walks the local values up the chain and does not use the cached pose.
Mat4 Transform::localToWorld() const {
    const Pose& p = pose();
    Mat4 local = glm::translate(Mat4(1), localPosition_) * glm::mat4_cast(p.localRotation) *
                 glm::scale(Mat4(1), p.localScale);
    if (const Transform* parentT = parent()) return parentT->localToWorld() * local;
    return local;
}

void Transform::MarkSubtreeStale(uint32_t how) {
    state_ |= how;
    const Pose& pose = this->pose();
    // A leaf stops here without touching its owner object.
    if (pose.children == 0) return;
    for (GameObject* child : pose.owner->children_) child->transform_->Changed(how);
}

void Transform::RefreshWorld() const {
    // The same arithmetic as walking the parents on every read, so a cached
    // pose is bit for bit the one computed fresh.
    Pose& pose = this->pose();
    const Transform* p = parent();
    if (!(state_ & kTurnStale)) {
        // Only places changed: the turn and scale kept are what they would
        // be recomputed as. The parent is refreshed first, so that no
        // transform is fresh under a stale one.
        if (p && p->stale()) p->RefreshWorld();
        // TransformPoint climbs through local values, so the result does not depend on any cached
        // world position.
        pose.worldPosition = p ? p->TransformPoint(localPosition_) : localPosition_;
        state_ &= ~kPlaceStale;
        return;
    }
    if (p) {
        pose.worldPosition = p->TransformPoint(localPosition_);
        pose.worldRotation = glm::normalize(p->rotation() * pose.localRotation);
        // Multiplied axis by axis, so it is only approximate when a turned child sits under an
        // unevenly scaled parent.
        pose.worldScale = p->lossyScale() * pose.localScale;
    } else {
        pose.worldPosition = localPosition_;
        pose.worldRotation = pose.localRotation;
        pose.worldScale = pose.localScale;
    }
    state_ &= ~kAllStale;
}

void Transform::SetPosition(Vec3 world) {
    if (const Transform* p = parent())
        localPosition_ = p->InverseTransformPoint(world);
    else
        localPosition_ = world;
    // A move leaves the turns and scales of the whole subtree unchanged, so RefreshWorld can take
    // its short branch.
    Changed(kPlaceStale);
}

// World turn is parent turn times local turn, so the inverse of the parent's goes on the left.
// Normalising stops rounding errors from building up.
void Transform::SetRotation(Quat world) {
    if (const Transform* p = parent())
        pose().localRotation = glm::normalize(glm::inverse(p->rotation()) * world);
    else
        pose().localRotation = glm::normalize(world);
    TurnedOrScaled();
}

// Must run after each change of local turn or scale: with an outdated kPlain, TransformPoint would
// skip a real turn or scale.
void Transform::TurnedOrScaled() {
    // Skipping an identity turn and a unit scale gives the very sum the
    // full arithmetic gives.
    const Pose& p = pose();
    const Quat r = p.localRotation;
    const bool plain = r.w == 1 && r.x == 0 && r.y == 0 && r.z == 0 && p.localScale == Vec3(1);
    state_ = plain ? state_ | kPlain : state_ & ~kPlain;
    Changed(kAllStale);
}

Vec3 Transform::TurnAndScale(Vec3 local) const {
    const Pose& p = pose();
    return p.localRotation * (p.localScale * local);
}

Vec3 Transform::TransformPoint(Vec3 local) const {
    // Parent chains are short; composing directly avoids building matrices.
    Vec3 p = local;
    // Goes from this transform outwards. With scale 2 and local position (5, 0, 0), the point (1,
    // 0, 0) becomes (2, 0, 0) and then (7, 0, 0).
    for (const Transform* t = this; t; t = t->parent())
        p = (t->plain() ? p : t->TurnAndScale(p)) + t->localPosition_;
    return p;
}

// Undoes TransformPoint from the outermost parent inwards: position off first, then turn, then
// scale, so (7, 0, 0) in that example returns to (1, 0, 0).
Vec3 Transform::InverseTransformPoint(Vec3 world) const {
    Vec3 p = world;
    if (const Transform* parentT = parent()) p = parentT->InverseTransformPoint(world);
    if (plain()) return p - localPosition_;
    const Pose& pose = this->pose();
    const Vec3 sc = pose.localScale;
    // A zero scale has no inverse; that axis yields 0 instead of infinity.
    const Vec3 s{sc.x == 0 ? 0 : 1 / sc.x, sc.y == 0 ? 0 : 1 / sc.y, sc.z == 0 ? 0 : 1 / sc.z};
    return s * (glm::inverse(pose.localRotation) * (p - localPosition_));
}

void Transform::Translate(Vec3 delta, bool worldSpace) {
    // A local delta is turned but not scaled, so one unit forward is one world unit even on an
    // object of scale 2.
    const Vec3 worldDelta = worldSpace ? delta : rotation() * delta;
    SetPosition(position() + worldDelta);
}

void Transform::Rotate(Vec3 eulerDegrees, bool worldSpace) {
    const Quat q = QuatFromEuler(eulerDegrees);
    // The right-hand factor of a quaternion product acts first: a world turn is applied after the
    // present rotation, a local one before it.
    if (worldSpace)
        SetRotation(q * rotation());
    else
        SetLocalRotation(pose().localRotation * q);
}

void Transform::LookAt(Vec3 worldTarget, Vec3 worldUp) {
    const Vec3 dir = worldTarget - position();
    // A target this close gives no usable direction to normalise, so the rotation is left alone.
    if (glm::length(dir) < 1e-6f) return;
    const Vec3 f = glm::normalize(dir);
    Vec3 up = worldUp;
    // Within about 0.8 degrees of parallel, up and the view direction no longer define a sideways
    // axis, so another up is used.
    if (std::abs(glm::dot(f, glm::normalize(up))) > 0.9999f) up = kForward;
    // quatLookAtLH looks down +z, our forward.
    SetRotation(glm::quatLookAtLH(f, up));
}

void Transform::SetParent(Transform* newParent, bool keepWorld) {
    // Read before the parent changes, because both depend on the old chain. Scale is not restored:
    // the local scale stays, and the world scale follows the new parent.
    const Vec3 pos = position();
    const Quat rot = rotation();
    GameObject& owner = *pose().owner;
    owner.world().ReparentObject(owner, newParent ? &newParent->gameObject() : nullptr);
    if (keepWorld) {
        SetPosition(pos);
        SetRotation(rot);
    }
}

int Transform::childCount() const {
    return int(pose().owner->children_.size());
}

Transform& Transform::GetChild(int index) const {
    // An index out of range throws std::out_of_range; a negative one turns into a huge size_t and
    // throws too.
    return *pose().owner->children_.at(size_t(index))->transform_;
}

// Matches one path segment per level, inactive children included. For "Arm/Hand", if the first Arm
// has no Hand, the next sibling named Arm is tried.
Transform* Transform::Find(std::string_view path) const {
    const size_t slash = path.find('/');
    const std::string_view head = path.substr(0, slash);
    for (GameObject* child : pose().owner->children_) {
        if (child->name_ != head || child->destroyQueued_) continue;
        if (slash == std::string_view::npos) return child->transform_;
        if (Transform* t = child->transform_->Find(path.substr(slash + 1))) return t;
    }
    return nullptr;
}

// ---------------------------------------------------------------- GameObject

GameObject::GameObject(World& world, SlotId slot, std::string name, Transform* transform)
    : world_(&world), slot_(slot), name_(std::move(name)), transform_(transform) {
    transform_->pose().owner = this;
}

void GameObject::SetName(std::string name) {
    if (name == name_) return;
    std::string old = std::move(name_);
    name_ = std::move(name);
    // The object already holds the new name, so the old one is passed along for the world to
    // update its records.
    world_->RenameObject(*this, old);
}

void GameObject::SetTag(std::string tag) {
    if (tag == tag_) return;
    std::string old = std::move(tag_);
    tag_ = std::move(tag);
    world_->RetagObject(*this, old);
}

void GameObject::SetActive(bool active) {
    world_->SetObjectActive(*this, active);
}

// Only the root's scene_ counts; ReparentObject does not update it on an object that gains a
// parent.
SceneId GameObject::scene() const {
    const GameObject* o = this;
    while (o->parent_) o = o->parent_;
    return o->scene_;
}

Component& GameObject::AddComponent(const ClassInfo& type) {
    return world_->AddComponentTo(*this, type);
}

Component* GameObject::GetComponent(const ClassInfo& type) const {
    for (Component* c : components_)
        if (!c->destroying_ && type.isInstance(c)) return c;
    return nullptr;
}

// Searches depth first, so a match deep under the first child wins over a direct second child.
// Unless includeInactive is set, an inactive child hides its whole subtree.
GameObject* GameObject::FindChild(std::string_view childName, bool includeInactive) const {
    for (GameObject* child : children_) {
        if (child->destroyQueued_ || (!includeInactive && !child->activeSelf_)) continue;
        if (child->name_ == childName) return child;
        if (GameObject* g = child->FindChild(childName, includeInactive)) return g;
    }
    return nullptr;
}

void World::ReparentObject(GameObject& object, GameObject* parent) {
    if (object.parent_ == parent) return;
    // Starts at the parent itself, so an object cannot become its own parent either. A cycle would
    // make every climb to the root endless.
    for (GameObject* p = parent; p; p = p->parent_)
        if (p == &object) {
            Log::Error("Cannot parent \"" + object.name() + "\" under its own descendant \"" +
                       parent->name() + "\".");
            return;
        }
    if (object.parent_) {
        std::erase(object.parent_->children_, &object);
        NoteChildren(*object.parent_);
    } else if (object.builtNoted_) {
        std::erase(builtRoots_, &object);
        object.builtNoted_ = false;
    }
    // Must come before the link changes, since scene() climbs to the old root.
    const SceneId scene = object.scene();
    object.parent_ = parent;
    // The link is held twice, between objects and between transforms, and both must change
    // together.
    object.transform_->pose().parent = parent ? parent->transform_ : nullptr;
    if (parent) {
        parent->children_.push_back(&object);
        NoteChildren(*parent);
    } else {
        // A new root needs a scene of its own: it keeps its former root's, except that leaving a
        // persistent parent puts it in the active scene.
        object.scene_ = scene == kPersistentScene ? activeSceneId_ : scene;
        if (building()) NoteBuiltTree(object);
    }
    object.transform_->Changed(Transform::kAllStale);
    RefreshActive(object);
}

// ---------------------------------------------------------------- Component

void Component::SetEnabled(bool enabled) {
    world_->SetComponentEnabled(*this, enabled);
}

void Component::Invoke(std::string_view op, float seconds) {
    world_->Invoke(*this, op, seconds);
}

RoutineId Component::StartCoroutine(Routine routine) {
    return world_->StartRoutine(*this, std::move(routine));
}

void Component::StopCoroutine(RoutineId id) {
    world_->StopRoutine(id);
}

void Component::StopAllCoroutines() {
    world_->StopRoutinesOf(*this);
}

// Name and tag belong to the owner object, so all components on it report the same ones.
const std::string& Component::name() const {
    return gameObject().name();
}
const std::string& Component::tag() const {
    return gameObject().tag();
}
bool Component::CompareTag(std::string_view t) const {
    return gameObject().CompareTag(t);
}

// Goes through the owner object, whereas Invoke hands the world this one component.
void Component::SendMessage(std::string_view op, Arg arg, bool requireReceiver) {
    gameObject().SendMessage(op, arg, requireReceiver);
}

}  // namespace siren
