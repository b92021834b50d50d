// The mission manager as the movers and fades see it. The manager lives in
// mission/, above actors/ in layers.txt: a link names the manager's
// object (a scene reference like any component reference) and reaches the
// component on it that registers the mission fields, reading and writing
// them through its field table and calling its operations by name.
#pragma once

#include <string>
#include <string_view>

#include "platform/core/world.h"

namespace siren {

class MissionLink {
public:
    MissionLink() = default;
    MissionLink(ObjectRef object) : object_(object) {}  // NOLINT: a reference, like ObjectRef
    MissionLink(const GameObject* object) : object_(object) {}  // NOLINT

    // The component on the object that has a "task" field, or null.
    [[nodiscard]] Component* manager() const;
    [[nodiscard]] ObjectRef object() const { return object_; }

    // With no manager behind the link every read is 0, nothing is written
    // or called, and an error line says which use found none.
    [[nodiscard]] int levelNum() const { return ReadInt("levelNum"); }
    [[nodiscard]] int task() const { return ReadInt("task"); }
    void SetStarupBrief(int step) const { WriteInt("starupBrief", step); }
    void OnMissionBriefings() const { CallOp("OnMissionBriefings"); }
    void OnFadeAnimation() const { CallOp("OnFadeAnimation"); }

private:
    [[nodiscard]] Component* Resolve(std::string_view use) const;
    [[nodiscard]] int ReadInt(std::string_view field) const;
    void WriteInt(std::string_view field, int value) const;
    void CallOp(std::string_view op) const;

    ObjectRef object_;
};

// In scene files a link reads like a component reference: the object, by
// id or path, with an optional "component" and "index" that the link does
// not need, since it finds the manager on the object itself.
template <>
struct FieldCodec<MissionLink> {
    static constexpr const char* kType = "component reference";
    static void Load(MissionLink& out, const Json& j, FieldReader& r);
    static void Save(const MissionLink& link, Json& out) {
        FieldCodec<ObjectRef>::Save(link.object(), out);
    }
    static void Remap(MissionLink& link, RefRemapper& m) {
        link = MissionLink(m.Map(link.object()));
    }
};

}  // namespace siren
