// The class registry: for each component class its name, factory, fields,
// by-name operations and which frame hooks it overrides. Classes register
// themselves from their own .cpp file:
//
//   SIREN_COMPONENT(GameManager) {
//       c.field("levelNum", &GameManager::levelNum);
//       c.op("OnFadeAnimation", &GameManager::OnFadeAnimation);
//   }
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include "platform/core/reflect.h"

namespace siren {

class Component;
class World;

// Interned operation names: messages compare small integers, not strings.
using OpName = int;
[[nodiscard]] OpName InternOpName(std::string_view name);
[[nodiscard]] const std::string& OpNameText(OpName id);

struct OpInfo {
    std::string name;
    OpName id = 0;
    ArgKind arg = ArgKind::None;
    // A plain thunk and the member function's bytes, rather than a
    // std::function: a message is one indirect call plus the member call.
    void (*thunk)(const OpInfo&, Component&, const Arg&) = nullptr;
    alignas(std::max_align_t) unsigned char member[16] = {};

    // The argument must already be of the operation's kind.
    void call(Component& c, const Arg& a) const { thunk(*this, c, a); }
};

// Where a component class's instances live: chunks that never move, so
// Update walks memory in order and a pointer stays valid until destruction.
class ComponentPool {
public:
    virtual ~ComponentPool() = default;
    virtual Component* Create() = 0;
    virtual Component* Clone(const Component& original) = 0;
    virtual void Release(Component* c) = 0;
};

struct FrameHooks {
    bool update = false, lateUpdate = false, fixedUpdate = false;
};

// Runs one frame hook (0 Update, 1 LateUpdate, 2 FixedUpdate) over the
// entries [begin, end) of a frame list, all of one class or holes: the call
// is direct, so the compiler can inline the hook into the loop.
using FramePass = void (*)(const std::vector<Component*>& list, size_t begin, size_t end);
// The same over a list of live entries only (enabled, active and started),
// with no checks: it runs from `begin` while the index is below the world's
// pass limit, which a change to the live set mid-pass drops to 0, and
// returns where it stopped.
using LivePass = size_t (*)(World& world, Component* const* live, size_t begin);

class ClassInfo {
public:
    std::string name;
    std::type_index type{typeid(void)};
    std::vector<FieldInfo> fields;
    std::vector<OpInfo> ops;
    FrameHooks hooks;
    FramePass passes[3] = {};
    LivePass livePasses[3] = {};
    std::function<std::unique_ptr<ComponentPool>()> makePool;
    int index = 0;  // dense, for per-world pool tables
    bool registered = false;

    [[nodiscard]] const OpInfo* FindOp(OpName id) const {
        for (const OpInfo& op : ops)
            if (op.id == id) return &op;
        return nullptr;
    }
    [[nodiscard]] const OpInfo* FindOp(std::string_view name) const;
    [[nodiscard]] const FieldInfo* FindField(std::string_view name) const;
    // True when c is an instance of this class or of one derived from it.
    bool (*isInstance)(const Component* c) = nullptr;
};

class ClassRegistry {
public:
    [[nodiscard]] static const ClassInfo* Find(std::string_view name);
    [[nodiscard]] static const std::vector<ClassInfo*>& All();
    static ClassInfo& Add(std::type_index type);  // creates or returns the entry
};

}  // namespace siren
