#include "platform/core/game_object.h"

#include <algorithm>

#include "platform/core/log.h"
#include "platform/core/world.h"

namespace siren {

// ---------------------------------------------------------------- Transform

Transform* Transform::parent() const {
    return owner_->parent_ ? owner_->parent_->transform_ : nullptr;
}

Mat4 Transform::localToWorld() const {
    Mat4 local = glm::translate(Mat4(1), localPosition_) * glm::mat4_cast(localRotation_) *
                 glm::scale(Mat4(1), localScale_);
    if (const Transform* p = parent()) return p->localToWorld() * local;
    return local;
}

void Transform::MarkSubtreeStale() {
    worldDirty_ = true;
    if (!owner_) return;
    for (GameObject* child : owner_->children_) child->transform_->Changed();
}

void Transform::RefreshWorld() const {
    // The same arithmetic as walking the parents on every read, so a cached
    // pose is bit for bit the one computed fresh.
    if (const Transform* p = parent()) {
        worldPosition_ = p->TransformPoint(localPosition_);
        worldRotation_ = glm::normalize(p->rotation() * localRotation_);
        worldScale_ = p->lossyScale() * localScale_;
    } else {
        worldPosition_ = localPosition_;
        worldRotation_ = localRotation_;
        worldScale_ = localScale_;
    }
    worldDirty_ = false;
}

void Transform::SetPosition(Vec3 world) {
    if (const Transform* p = parent())
        localPosition_ = p->InverseTransformPoint(world);
    else
        localPosition_ = world;
    Changed();
}

void Transform::SetRotation(Quat world) {
    if (const Transform* p = parent())
        localRotation_ = glm::normalize(glm::inverse(p->rotation()) * world);
    else
        localRotation_ = glm::normalize(world);
    Changed();
}

Vec3 Transform::TransformPoint(Vec3 local) const {
    // Parent chains are short; composing directly avoids building matrices.
    Vec3 p = localRotation_ * (localScale_ * local) + localPosition_;
    if (const Transform* parentT = parent()) return parentT->TransformPoint(p);
    return p;
}

Vec3 Transform::InverseTransformPoint(Vec3 world) const {
    Vec3 p = world;
    if (const Transform* parentT = parent()) p = parentT->InverseTransformPoint(world);
    const Vec3 s{localScale_.x == 0 ? 0 : 1 / localScale_.x,
                 localScale_.y == 0 ? 0 : 1 / localScale_.y,
                 localScale_.z == 0 ? 0 : 1 / localScale_.z};
    return s * (glm::inverse(localRotation_) * (p - localPosition_));
}

void Transform::Translate(Vec3 delta, bool worldSpace) {
    const Vec3 worldDelta = worldSpace ? delta : rotation() * delta;
    SetPosition(position() + worldDelta);
}

void Transform::Rotate(Vec3 eulerDegrees, bool worldSpace) {
    const Quat q = QuatFromEuler(eulerDegrees);
    if (worldSpace)
        SetRotation(q * rotation());
    else
        SetLocalRotation(localRotation_ * q);
}

void Transform::LookAt(Vec3 worldTarget, Vec3 worldUp) {
    const Vec3 dir = worldTarget - position();
    if (glm::length(dir) < 1e-6f) return;
    const Vec3 f = glm::normalize(dir);
    Vec3 up = worldUp;
    if (std::abs(glm::dot(f, glm::normalize(up))) > 0.9999f) up = kForward;
    // quatLookAtLH looks down +z, our forward.
    SetRotation(glm::quatLookAtLH(f, up));
}

void Transform::SetParent(Transform* newParent, bool keepWorld) {
    const Vec3 pos = position();
    const Quat rot = rotation();
    owner_->world().ReparentObject(*owner_, newParent ? &newParent->gameObject() : nullptr);
    if (keepWorld) {
        SetPosition(pos);
        SetRotation(rot);
    }
}

int Transform::childCount() const {
    return int(owner_->children_.size());
}

Transform& Transform::GetChild(int index) const {
    return *owner_->children_.at(size_t(index))->transform_;
}

Transform* Transform::Find(std::string_view path) const {
    const size_t slash = path.find('/');
    const std::string_view head = path.substr(0, slash);
    for (GameObject* child : owner_->children_) {
        if (child->name_ != head || child->destroyQueued_) continue;
        if (slash == std::string_view::npos) return child->transform_;
        if (Transform* t = child->transform_->Find(path.substr(slash + 1))) return t;
    }
    return nullptr;
}

// ---------------------------------------------------------------- GameObject

GameObject::GameObject(World& world, SlotId slot, std::string name, Transform* transform)
    : world_(&world), slot_(slot), name_(std::move(name)), transform_(transform) {
    transform_->owner_ = this;
}

void GameObject::SetName(std::string name) {
    if (name == name_) return;
    std::string old = std::move(name_);
    name_ = std::move(name);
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
    for (GameObject* p = parent; p; p = p->parent_)
        if (p == &object) {
            Log::Error("Cannot parent \"" + object.name() + "\" under its own descendant \"" +
                       parent->name() + "\".");
            return;
        }
    if (object.parent_) {
        std::erase(object.parent_->children_, &object);
    } else if (object.builtNoted_) {
        std::erase(builtRoots_, &object);
        object.builtNoted_ = false;
    }
    const SceneId scene = object.scene();
    object.parent_ = parent;
    if (parent) {
        parent->children_.push_back(&object);
    } else {
        object.scene_ = scene == kPersistentScene ? activeSceneId_ : scene;
        if (building()) NoteBuiltTree(object);
    }
    object.transform_->Changed();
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

const std::string& Component::name() const {
    return gameObject().name();
}
const std::string& Component::tag() const {
    return gameObject().tag();
}
bool Component::CompareTag(std::string_view t) const {
    return gameObject().CompareTag(t);
}

void Component::SendMessage(std::string_view op, Arg arg, bool requireReceiver) {
    gameObject().SendMessage(op, arg, requireReceiver);
}

}  // namespace siren
