// References to objects and components that read as empty once their target
// is destroyed. A handle is a slot index and a generation: the slot's
// generation moves on when its occupant dies, so a stale handle never
// resolves, and nothing ever points at freed memory.
#pragma once

#include <cstdint>

namespace siren {

class World;
class GameObject;
class Component;

struct SlotId {
    uint32_t index = 0;  // 0 is null
    uint32_t generation = 0;
    friend bool operator==(const SlotId&, const SlotId&) = default;
    [[nodiscard]] explicit operator bool() const { return index != 0; }
};

// Resolves through the world's slot tables; defined in world.h.
GameObject* ResolveObject(const World* world, SlotId id);
Component* ResolveComponent(const World* world, SlotId id);

// A reference to a GameObject.
class ObjectRef {
public:
    ObjectRef() = default;
    ObjectRef(std::nullptr_t) {}
    ObjectRef(const GameObject* object);  // NOLINT: implicit, like a pointer

    [[nodiscard]] GameObject* get() const { return ResolveObject(world_, id_); }
    [[nodiscard]] GameObject* operator->() const { return get(); }
    [[nodiscard]] GameObject& operator*() const { return *get(); }
    [[nodiscard]] explicit operator bool() const { return get() != nullptr; }
    [[nodiscard]] SlotId id() const { return id_; }
    [[nodiscard]] World* world() const { return world_; }
    friend bool operator==(const ObjectRef& a, const ObjectRef& b) { return a.get() == b.get(); }

private:
    World* world_ = nullptr;
    SlotId id_;
};

// A reference to a component of type T (T derives from Component).
template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(const T* component);  // NOLINT: implicit, like a pointer

    [[nodiscard]] T* get() const { return static_cast<T*>(ResolveComponent(world_, id_)); }
    [[nodiscard]] T* operator->() const { return get(); }
    [[nodiscard]] T& operator*() const { return *get(); }
    [[nodiscard]] explicit operator bool() const { return get() != nullptr; }
    [[nodiscard]] SlotId id() const { return id_; }
    [[nodiscard]] World* world() const { return world_; }
    friend bool operator==(const Ref& a, const Ref& b) { return a.get() == b.get(); }

private:
    World* world_ = nullptr;
    SlotId id_;
};

}  // namespace siren
