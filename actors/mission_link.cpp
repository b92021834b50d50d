/*
 * Reaches the mission manager without its type: the component is recognised by its "task" field,
 * and values pass as JSON through the field table. Reads, writes and calls all go through Resolve
 * first, which reports a missing manager, so callers need no null check of their own.
 */
#include "actors/mission_link.h"

#include <nlohmann/json.hpp>

#include "platform/core/log.h"

namespace siren {
namespace {

// Writing a plain int field resolves no references.
class NoReferences final : public FieldReader {
public:
    ObjectRef ReadObject(const Json&) override { return {}; }
    Component* ReadComponent(const Json&, const ClassInfo&) override { return nullptr; }
};

}  // namespace

// A value that is not a JSON object goes to the reader as it is. For an object, the two component
// keys are removed from a copy, leaving a plain object reference.
void FieldCodec<MissionLink>::Load(MissionLink& out, const Json& j, FieldReader& r) {
    if (!j.is_object()) {
        out = MissionLink(r.ReadObject(j));
        return;
    }
    Json object = j;
    object.erase("component");
    object.erase("index");
    out = MissionLink(r.ReadObject(object));
}

// The first component with the field wins, so no other component ahead of it on that object may
// register a "task".
Component* MissionLink::manager() const {
    GameObject* o = object_.get();
    if (!o) return nullptr;
    for (Component* c : o->components())
        if (c->classInfo().FindField("task")) return c;
    return nullptr;
}

Component* MissionLink::Resolve(std::string_view use) const {
    if (Component* c = manager()) return c;
    GameObject* o = object_.get();
    Log::Error("No mission manager for " + std::string(use) +
               (o ? ": \"" + o->name() + "\" has no component with a \"task\" field"
                  : ": the reference is not set") +
               "; point it at the \"Game Manager\" object.");
    return nullptr;
}

// Yields 0 for a missing manager, a missing field or a value that is not an integer.
// callFadeAnimation, for example, then sees task 0 instead of 1 and does nothing.
int MissionLink::ReadInt(std::string_view field) const {
    Component* c = Resolve(field);
    if (!c) return 0;
    const FieldInfo* f = c->classInfo().FindField(field);
    if (!f) {
        Log::Error(c->classInfo().name + " has no field \"" + std::string(field) + "\" to read.");
        return 0;
    }
    const Json value = f->save(c);
    return value.is_number_integer() ? value.get<int>() : 0;
}

void MissionLink::WriteInt(std::string_view field, int value) const {
    Component* c = Resolve(field);
    if (!c) return;
    const FieldInfo* f = c->classInfo().FindField(field);
    if (!f) {
        Log::Error(c->classInfo().name + " has no field \"" + std::string(field) + "\" to write.");
        return;
    }
    // The loader's signature demands a reference reader even for a number.
    NoReferences none;
    f->load(c, Json(value), none);
}

void MissionLink::CallOp(std::string_view op) const {
    Component* c = Resolve(op);
    if (!c) return;
    if (!c->world().Call(*c, op, {}, CallVia::Direct))
        Log::Error(c->classInfo().name + " has no operation \"" + std::string(op) + "\" to call.");
}

}  // namespace siren
