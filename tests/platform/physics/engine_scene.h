// Headless scenes with physics components: a ground, boxes, a contact
// recorder, and frames of exactly one physics step each. Shared by the
// physics, vehicle and sensor tests.
#pragma once

#include <cmath>
#include <string>
#include <vector>

#include "platform/physics/physics_components.h"
#include "platform/physics/physics_service.h"
#include "tests/support/harness.h"

namespace siren::testing {

inline constexpr float kPhysicsStep = 0.02f;

// Runs `steps` frames of one physics step each.
inline void Steps(Harness& h, int steps) {
    h.world.RunFrames(steps, kPhysicsStep);
}

inline int StepsIn(float seconds) {
    return int(std::lround(seconds / kPhysicsStep));
}

// The number of the physics step being run or last run.
inline int StepNumber(const World& world) {
    return int(std::lround(world.time().fixedTime / kPhysicsStep));
}

inline PhysicsService& Physics(Harness& h) {
    return h.world.Service<PhysicsService>();
}

inline GameObject& Ground(Harness& h) {
    GameObject& ground = h.Object("Ground");
    ground.AddComponent<PlaneCollider>().friction = 0.9f;
    return ground;
}

// A box collider of `size` at `position`; static until given a Rigidbody.
inline GameObject& Box(Harness& h, std::string name, Vec3 position, Vec3 size = Vec3{1},
                       bool trigger = false) {
    GameObject& box = h.Object(std::move(name));
    box.transform().SetPosition(position);
    auto& collider = box.AddComponent<BoxCollider>();
    collider.size = size;
    collider.isTrigger = trigger;
    return box;
}

inline Rigidbody& MakeDynamic(GameObject& o, float mass = 1) {
    auto& rb = o.AddComponent<Rigidbody>();
    rb.mass = mass;
    return rb;
}

// Records every contact callback its object hears.
struct ContactRecorder : Component, PhysicsListener {
    struct Event {
        std::string kind;   // "collision", "enter", "stay", "exit"
        std::string other;  // the other object's name
        std::string tag;
        int step = 0;
        Vec3 normal{0};
        float impulse = 0;
    };
    std::vector<Event> events;

    void OnCollisionEnter(const Collision& c) override {
        events.push_back(
            {"collision", c.gameObject->name(), c.tag(), StepNumber(world()), c.normal, c.impulse});
    }
    void OnTriggerEnter(const Collider& c) override { Add("enter", c); }
    void OnTriggerStay(const Collider& c) override { Add("stay", c); }
    void OnTriggerExit(const Collider& c) override { Add("exit", c); }

    [[nodiscard]] int Count(const std::string& kind) const {
        int n = 0;
        for (const Event& e : events) n += e.kind == kind;
        return n;
    }
    [[nodiscard]] std::vector<std::string> Kinds() const {
        std::vector<std::string> out;
        for (const Event& e : events) out.push_back(e.kind + " " + e.other);
        return out;
    }

private:
    void Add(const char* kind, const Collider& c) {
        events.push_back({kind, c.name(), c.tag(), StepNumber(world())});
    }
};

}  // namespace siren::testing
