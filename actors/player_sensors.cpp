/*
 * Turns physics contacts into mission changes. Both player sensors find the manager by its tag,
 * recognise its component by the "task" field, and read, write and call it by name through the
 * helpers here. A collision stores a failure task and announces it four seconds later, while a
 * trigger calls the fade and then either sets the next task or switches its own object off.
 * CollisionDetector only logs.
 */
#include "actors/player_sensors.h"

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/log.h"

namespace siren {

SIREN_COMPONENT(PlayerOnCollision) {
    c.field("smoke", &PlayerOnCollision::smoke);
    c.field("mygm", &PlayerOnCollision::mygm);
    // OnCollisionEnter schedules this operation by its name, so the two strings must stay equal.
    c.op("CallingLevelFail", &PlayerOnCollision::CallingLevelFail);
}

SIREN_COMPONENT(PlayerOnTriggerStay) {
    c.field("gm", &PlayerOnTriggerStay::gm);
    c.field("activeOther", &PlayerOnTriggerStay::activeOther);
}

SIREN_COMPONENT(CollisionDetector) {}

// ---------------------------------------------------------------- the manager

namespace {

// The component on the manager's object that has the mission fields.
Component* ManagerOn(const GameObject* object) {
    if (!object) return nullptr;
    for (Component* c : object->components())
        if (c->classInfo().FindField("task")) return c;
    return nullptr;
}

// The reporting form of ManagerOn: it tells a missing tagged object apart from one that lacks the
// component, and returns null in both cases.
Component* Manager(const GameObject* object, std::string_view who) {
    if (Component* m = ManagerOn(object)) return m;
    Log::Error(std::string(who) +
               (object ? ": \"" + object->name() + "\" has no component with a \"task\" field"
                       : ": there is no active object tagged \"GameManager\"") +
               "; the mission manager belongs on the object \"Game Manager\".");
    return nullptr;
}

// A missing field and a non-integer value both read as 0, without a log line.
int ReadInt(const Component& manager, std::string_view field) {
    const FieldInfo* f = manager.classInfo().FindField(field);
    const Json value = f ? f->save(&manager) : Json();
    return value.is_number_integer() ? value.get<int>() : 0;
}

void WriteInt(Component& manager, std::string_view field, int value) {
    struct NoReferences final : FieldReader {
        ObjectRef ReadObject(const Json&) override { return {}; }
        Component* ReadComponent(const Json&, const ClassInfo&) override { return nullptr; }
    } none;
    // An unknown field is skipped silently. The number goes through the field's JSON loader, which
    // wants a reference reader although an integer has no references to resolve.
    if (const FieldInfo* f = manager.classInfo().FindField(field))
        f->load(&manager, Json(value), none);
}

// The object references a field holds, read through its reference walk.
std::vector<ObjectRef> ReadObjects(Component& manager, std::string_view field) {
    // A remapper normally replaces references; this one notes each and hands it back unchanged, so
    // the walk works as a read and leaves the manager as it was.
    struct Collect final : RefRemapper {
        std::vector<ObjectRef> seen;
        ObjectRef Map(ObjectRef original) override {
            seen.push_back(original);
            return original;
        }
        Component* Map(Component* original) override { return original; }
    } collect;
    const FieldInfo* f = manager.classInfo().FindField(field);
    // A missing field, or one without a reference walk, gives an empty list.
    if (f && f->remap) f->remap(&manager, collect);
    return collect.seen;
}

void Call(Component& manager, std::string_view op) {
    if (!manager.world().Call(manager, op, {}, CallVia::Direct))
        Log::Error(manager.classInfo().name + " has no operation \"" + std::string(op) + "\".");
}

}  // namespace

// ---------------------------------------------------------------- PlayerOnCollision

void PlayerOnCollision::Start() {
    mygm = world().FindWithTag("GameManager");
    // The index is taken once here, so a later change of playerNum does not alter which vehicle
    // the smoke appears at.
    if (Component* manager = Manager(mygm.get(), "PlayerOnCollision on \"" + name() + "\""))
        pN = ReadInt(*manager, "playerNum");
}

// Tags decide the outcome: "Citizens" stores task 10, "EnvObjs" stores task 11 and adds smoke, and
// other objects cause nothing beyond the first log line.
void PlayerOnCollision::OnCollisionEnter(const Collision& collision) {
    Log::Info("Coll");
    if (collision.gameObject->CompareTag("Citizens")) {
        // The task is written at once, so it is already in place when the delayed call asks for
        // the briefing.
        Invoke("CallingLevelFail", 4);
        if (Component* manager = Manager(mygm.get(), "PlayerOnCollision"))
            WriteInt(*manager, "task", 10);
    } else if (collision.gameObject->CompareTag("EnvObjs")) {
        Log::Info("Hits:  + a");
        Log::Info("Hits: " + std::to_string(1));
        Component* manager = Manager(mygm.get(), "PlayerOnCollision");
        const std::vector<ObjectRef> players =
            manager ? ReadObjects(*manager, "Player") : std::vector<ObjectRef>{};
        // Guards against a negative or too large index and against an empty list; an entry whose
        // object is gone also gives null.
        GameObject* vehicle =
            pN >= 0 && size_t(pN) < players.size() ? players[size_t(pN)].get() : nullptr;
        // A missing template is reported first, then a missing vehicle. The second message needs a
        // manager, because its absence was already logged by the lookup above.
        if (!smoke)
            Log::Error("PlayerOnCollision on \"" + name() +
                       "\" has no smoke template; no smoke was spawned.");
        else if (!vehicle && manager)
            Log::Error("PlayerOnCollision: GameManager.Player has no vehicle at index " +
                       std::to_string(pN) + "; no smoke was spawned.");
        else if (vehicle)
            // Templates are kept switched off in the scene; the copy shows.
            world()
                .Instantiate(*smoke, vehicle->transform().position(), Quat{1, 0, 0, 0})
                .SetActive(true);
        // Scheduled whether or not smoke appeared, so an incomplete scene still reaches the
        // failure briefing.
        Invoke("CallingLevelFail", 4);
        Log::Info("Env");
        if (manager) WriteInt(*manager, "task", 11);
    }
}

// Looks the manager up again, since four seconds have passed and it may be gone.
void PlayerOnCollision::CallingLevelFail() {
    if (Component* manager = Manager(mygm.get(), "PlayerOnCollision.CallingLevelFail"))
        Call(*manager, "OnMissionBriefings");
}

// ---------------------------------------------------------------- PlayerOnTriggerStay

void PlayerOnTriggerStay::OnTriggerStay(const Collider& other) {
    // Refreshed before the tag test, so gm follows the tagged object whichever collider is inside.
    gm = world().FindWithTag("GameManager");
    if (!other.CompareTag("Player") && !other.CompareTag("PlayerBody")) return;
    // This repeats in every physics step while the player is inside: the
    // error's text is made only when there is an error.
    Component* manager = ManagerOn(gm.get());
    // The second lookup runs just to log; it builds the strings that the quiet one avoids.
    if (!manager) manager = Manager(gm.get(), "PlayerOnTriggerStay on \"" + name() + "\"");
    if (!manager) return;
    // Called before level and task are read, so the branch below works with whatever values this
    // operation leaves behind.
    Call(*manager, "OnFadeAnimation");
    const int level = ReadInt(*manager, "levelNum");
    const int task = ReadInt(*manager, "task");
    // On level 4 with task 2, for instance, this step writes 5, and later steps write nothing
    // while the task stays 5. Level 7 with task 2 goes to the other branch instead.
    if (level == 4 || level == 5 || (level == 7 && task == 4)) {
        // Stays on. A write through the field's loader costs a parse, so
        // only a change is written.
        if (task != 5) WriteInt(*manager, "task", 5);
    } else {
        gameObject().SetActive(false);  // fires once
    }
}

// Chains one sensor to the next: on level 7 at task 2, the switch-off in OnTriggerStay leads here
// and activeOther is switched on. The manager is looked up anew because gm is refreshed only by a
// trigger contact, which may not have happened yet.
void PlayerOnTriggerStay::OnDisable() {
    // Quiet without a manager: the scene may be unloading.
    Component* manager = ManagerOn(world().FindWithTag("GameManager"));
    GameObject* next = activeOther.get();
    if (manager && next && ReadInt(*manager, "levelNum") == 7 && ReadInt(*manager, "task") == 2)
        next->SetActive(true);
}

// ---------------------------------------------------------------- CollisionDetector

void CollisionDetector::OnTriggerStay(const Collider& other) {
    if (other.CompareTag("AmbulanceParking")) Log::Info("parking ");
}

}  // namespace siren
