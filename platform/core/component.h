// The component base. A component is one behaviour attached to a GameObject;
// the world calls its lifecycle hooks in the order written at the top of
// world.h. Components live in per-class pools owned by the world; code holds
// them through Ref<T>, which reads as empty once they are destroyed.
#pragma once

#include <string>
#include <string_view>

#include "platform/core/handle.h"
#include "platform/core/reflect.h"
#include "platform/core/routine.h"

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

    [[nodiscard]] GameObject& gameObject() const { return *owner_; }
    [[nodiscard]] Transform& transform() const { return *transform_; }
    [[nodiscard]] World& world() const { return *world_; }
    [[nodiscard]] const ClassInfo& classInfo() const { return *class_; }
    [[nodiscard]] SlotId slot() const { return slot_; }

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
    GameObject* owner_ = nullptr;
    Transform* transform_ = nullptr;  // the owner's, cached for the per-frame hooks
    World* world_ = nullptr;
    const ClassInfo* class_ = nullptr;
    SlotId slot_;
    bool enabled_ = true;
    bool activeAndEnabled_ = false;
    bool awoken_ = false;
    bool started_ = false;
    bool startQueued_ = false;
    bool destroying_ = false;
    uint32_t routines_ = 0;  // running routines it owns; most own none
    // Where it sits in the world's update, late-update and fixed-update
    // lists, so destroying many in one frame never searches them.
    uint32_t frameListAt_[3] = {0, 0, 0};
    uint32_t classListAt_ = 0;  // where it sits in the world's list of its class
};

template <class T>
Ref<T>::Ref(const T* component) {
    if (component) {
        world_ = &component->world();
        id_ = component->slot();
    }
}

}  // namespace siren
