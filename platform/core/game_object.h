// GameObject. An object has a name, a tag, an active flag, a
// place in a hierarchy, a transform and components. It is active in the
// hierarchy when it and all its parents are active.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/handle.h"
#include "platform/core/math.h"

namespace siren {

class World;
class GameObject;

using SceneId = int;
inline constexpr SceneId kPersistentScene = 0;  // objects kept across loads

class GameObject {
public:
    GameObject(World& world, SlotId slot, std::string name, Transform* transform);
    GameObject(const GameObject&) = delete;
    GameObject& operator=(const GameObject&) = delete;

    [[nodiscard]] World& world() const { return *world_; }
    [[nodiscard]] SlotId slot() const { return slot_; }
    [[nodiscard]] Transform& transform() { return *transform_; }
    [[nodiscard]] const Transform& transform() const { return *transform_; }

    [[nodiscard]] const std::string& name() const { return name_; }
    void SetName(std::string name);
    [[nodiscard]] const std::string& tag() const { return tag_; }
    void SetTag(std::string tag);
    [[nodiscard]] bool CompareTag(std::string_view tag) const { return tag_ == tag; }

    [[nodiscard]] bool activeSelf() const { return activeSelf_; }
    [[nodiscard]] bool activeInHierarchy() const { return activeInHierarchy_; }
    void SetActive(bool active);

    [[nodiscard]] GameObject* parent() const { return parent_; }
    [[nodiscard]] const std::vector<GameObject*>& children() const { return children_; }
    // Room for n more children, for loaders that know how many come.
    void ReserveChildren(size_t n) { children_.reserve(children_.size() + n); }
    [[nodiscard]] SceneId scene() const;
    [[nodiscard]] bool destroyed() const { return destroyQueued_; }
    // Rises with each object created: earlier objects win ties in finds.
    [[nodiscard]] uint64_t creationOrder() const { return order_; }

    template <class T>
    T& AddComponent();
    Component& AddComponent(const ClassInfo& type);

    template <class T>
    [[nodiscard]] T* GetComponent() const;
    template <class T>
    [[nodiscard]] T* GetComponentInChildren(bool includeInactive = false) const;
    template <class T>
    [[nodiscard]] std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const;
    // The same components in the same order, to fn(T&), without a list.
    template <class T, class F>
    void VisitComponentsInChildren(bool includeInactive, F&& fn) const;
    [[nodiscard]] Component* GetComponent(const ClassInfo& type) const;
    [[nodiscard]] const std::vector<Component*>& components() const { return components_; }

    // Calls `op` on every component of this object, enabled or not, that has
    // it. An inactive object receives nothing. With no receiver and
    // requireReceiver set, the engine's error line is written.
    void SendMessage(std::string_view op, const Arg& arg = {}, bool requireReceiver = true);

    // Depth-first search of the subtree for a child named `name`.
    [[nodiscard]] GameObject* FindChild(std::string_view name, bool includeInactive = true) const;

private:
    friend class World;
    friend class Transform;
    World* world_;
    SlotId slot_;
    std::string name_;
    std::string tag_ = "Untagged";
    bool activeSelf_ = true;
    bool activeInHierarchy_ = false;
    bool destroyQueued_ = false;
    bool builtNoted_ = false;  // listed among the roots of the build under way
    SceneId scene_ = 1;        // meaningful for roots
    uint64_t order_ = 0;       // creation order, for deterministic finds
    GameObject* parent_ = nullptr;
    std::vector<GameObject*> children_;
    std::vector<Component*> components_;
    Transform* transform_;  // in the world's transform pool, so Update walks them densely
};

template <class T>
T* GameObject::GetComponent() const {
    for (Component* c : components_)
        if (!c->destroying_ && IsKindOf<T>(*c)) return AsKind<T>(c);
    return nullptr;
}

template <class T>
T* GameObject::GetComponentInChildren(bool includeInactive) const {
    if (!includeInactive && !activeInHierarchy_) return nullptr;
    if (T* t = GetComponent<T>()) return t;
    for (GameObject* child : children_)
        if (T* t = child->GetComponentInChildren<T>(includeInactive)) return t;
    return nullptr;
}

template <class T>
std::vector<T*> GameObject::GetComponentsInChildren(bool includeInactive) const {
    std::vector<T*> out;
    VisitComponentsInChildren<T>(includeInactive, [&out](T& t) { out.push_back(&t); });
    return out;
}

template <class T, class F>
void GameObject::VisitComponentsInChildren(bool includeInactive, F&& fn) const {
    if (!includeInactive && !activeInHierarchy_) return;
    for (Component* c : components_)
        if (!c->destroying_ && IsKindOf<T>(*c)) fn(*AsKind<T>(c));
    for (GameObject* child : children_) child->VisitComponentsInChildren<T>(includeInactive, fn);
}

template <class T>
T* Component::GetComponent() const {
    return gameObject().GetComponent<T>();
}

inline ObjectRef::ObjectRef(const GameObject* object) {
    if (object) {
        world_ = &object->world();
        id_ = object->slot();
    }
}

}  // namespace siren
