// The component base. A component is one behaviour attached to a GameObject;
// the world calls its lifecycle hooks in the order written at the top of
// world.h. Components live in per-class pools owned by the world; code holds
// them through Ref<T>, which reads as empty once they are destroyed.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/core/handle.h"
#include "platform/core/reflect.h"
#include "platform/core/routine.h"
#include "platform/core/transform.h"

namespace siren {

class ClassInfo;
class GameObject;
class Transform;
class World;

class Component {
public:
    Component() = default;
    virtual ~Component() = default;
    Component(const Component&) = default;  // template copies; the world fixes up identity
    Component& operator=(const Component&) = delete;

    // Lifecycle hooks. Only classes that override Update, LateUpdate or
    // FixedUpdate join those per-frame lists.
    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void FixedUpdate() {}
    virtual void Update() {}
    virtual void LateUpdate() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    // Once a scene or template copy is built, on every component of it,
    // active or not: reserves what later hooks fill, so that a switch-on
    // mid-mission allocates nothing. Changes nothing another hook can see.
    virtual void Prepare() {}

    [[nodiscard]] GameObject& gameObject() const { return transform_->gameObject(); }
    [[nodiscard]] Transform& transform() const { return *transform_; }
    [[nodiscard]] World& world() const { return *world_; }
    [[nodiscard]] const ClassInfo& classInfo() const;
    [[nodiscard]] int classIndex() const;  // classInfo().index
    [[nodiscard]] SlotId slot() const;

    [[nodiscard]] bool enabled() const { return enabled_; }
    void SetEnabled(bool enabled);
    [[nodiscard]] bool isActiveAndEnabled() const { return activeAndEnabled_; }

    // Runs this component's own operation `name` after `seconds` of game
    // time. Never cancelled; only this component's destruction drops it.
    void Invoke(std::string_view name, float seconds);
    // Starts a routine: its first step runs now. It stops when this
    // component's object is deactivated or the component destroyed.
    RoutineId StartCoroutine(Routine routine);
    void StopCoroutine(RoutineId id);
    void StopAllCoroutines();

    // Shorthands for the owner object.
    [[nodiscard]] const std::string& name() const;
    [[nodiscard]] const std::string& tag() const;
    [[nodiscard]] bool CompareTag(std::string_view tag) const;
    void SendMessage(std::string_view op, Arg arg = {}, bool requireReceiver = true);
    template <class T>
    [[nodiscard]] T* GetComponent() const;

private:
    friend class World;
    friend class GameObject;
    // Only what the per-frame passes and hooks read lives here: 32 bytes,
    // so a small component's Update touches one cache line of it. The rest
    // (class, owner's bookkeeping, list places) sits in the world's slot
    // table, and the owner is the transform's.
    Transform* transform_ = nullptr;
    World* world_ = nullptr;
    uint32_t index_ = 0;  // in the world's slot table
    bool enabled_ = true;
    bool activeAndEnabled_ = false;
    bool started_ = false;
    bool destroying_ = false;
};

namespace detail {
// `sample` is any component of the class with this index.
// A fixed table, so the first ask mid-mission allocates nothing.
inline constexpr size_t kKindTableClasses = 1024;
template <class T>
bool ClassIsKindOf(size_t index, const Component& sample) {
    static uint8_t known[kKindTableClasses] = {};  // by class index: 0 not asked, 1 no, 2 yes
    if (index >= kKindTableClasses) return dynamic_cast<const T*>(&sample) != nullptr;
    if (!known[index]) known[index] = dynamic_cast<const T*>(&sample) ? 2 : 1;
    return known[index] == 2;
}
}  // namespace detail

// Whether a component's class is, or derives from, T: asked of the library
// once per class, since lookups run every frame (the main camera, a car's
// own controller).
template <class T>
bool IsKindOf(const Component& c) {
    return detail::ClassIsKindOf<T>(size_t(c.classIndex()), c);
}

// c as a T, once IsKindOf<T>(c) has said it is one.
template <class T>
T* AsKind(Component* c) {
    if constexpr (std::is_base_of_v<Component, T>)
        return static_cast<T*>(c);
    else
        return dynamic_cast<T*>(c);
}

template <class T>
Ref<T>::Ref(const T* component) {
    if (component) {
        world_ = &component->world();
        id_ = component->slot();
    }
}

}  // namespace siren
