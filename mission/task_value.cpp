/*
 * The observer sits in a service of its world, so each world has its own, and setting another
 * replaces it.
 */
#include "mission/task_value.h"

#include "platform/core/world.h"

namespace siren {
namespace {

struct TaskObservers final : WorldService {
    explicit TaskObservers(World&) {}
    TaskValue::Observer observer;
};

}  // namespace

void TaskValue::SetObserver(World& world, Observer o) {
    world.Service<TaskObservers>().observer = std::move(o);
}

void TaskValue::Notify(int from, int to) const {
    // Null until an observer has been set in this world; calling an empty function would throw.
    const TaskObservers* o = world_->FindService<TaskObservers>();
    if (o && o->observer) o->observer(from, to);
}

}  // namespace siren
