// What the mission benchmarks that time frames or grow the crowd share.
#pragma once

#include <time.h>

#include <vector>

#include "actors/citizen_movement.h"
#include "platform/core/world.h"

namespace siren::bench {

// This thread's CPU time: the download thread and the load do not count.
inline double ThreadNanoseconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e9 + double(t.tv_nsec);
}

// `more` more of every walker, a metre apart across its way.
inline void AddWalkers(World& world, int more) {
    std::vector<GameObject*> walkers;
    for (CitizenMovement* walk : world.FindObjectsOfType<CitizenMovement>())
        walkers.push_back(&walk->gameObject());
    for (GameObject* walker : walkers) {
        const Vec3 b = walker->GetComponent<CitizenMovement>()->b;
        const Vec3 flat{b.x, 0, b.z};
        const Vec3 across =
            glm::length(flat) > 1e-3f ? glm::normalize(glm::cross(flat, kUp)) : kRight;
        const Transform& t = walker->transform();
        GameObject* parent = t.parent() ? &t.parent()->gameObject() : nullptr;
        for (int k = 1; k <= more; ++k)
            world.Instantiate(*walker, t.position() + across * float(k), t.rotation(), parent);
    }
}

}  // namespace siren::bench
