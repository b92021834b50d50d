// The run's typed events. Modules publish what happened (an ad call, a task
// change, a briefing line) with Publish(world, event); listeners (the run
// trace, tests) hear every event of the types they listen to, in the order
// published, during the call. A world nobody listens to costs a lookup.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/core/world.h"

namespace siren {

namespace detail {
uint32_t NextEventTypeKey();
template <class E>
uint32_t EventTypeKey() {
    static const uint32_t key = NextEventTypeKey();
    return key;
}
}  // namespace detail

class TraceEvents final : public WorldService {
public:
    explicit TraceEvents(World&) {}

    // Returns the id that Unlisten takes back.
    template <class E>
    int Listen(std::function<void(const E&)> listener) {
        const int id = nextId_++;
        listeners_.push_back(
            {detail::EventTypeKey<E>(), id,
             [fn = std::move(listener)](const void* e) { fn(*static_cast<const E*>(e)); }});
        return id;
    }
    void Unlisten(int id) {
        std::erase_if(listeners_, [id](const Entry& e) { return e.id == id; });
    }

    void Clear() { listeners_.clear(); }

    template <class E>
    void Publish(const E& event) const {
        const uint32_t type = detail::EventTypeKey<E>();
        // Only those listening when it began hear an event; each is called
        // through a copy, as a listener may add or drop listeners.
        for (size_t i = 0, n = listeners_.size(); i < std::min(n, listeners_.size()); ++i)
            if (listeners_[i].type == type) {
                const std::function<void(const void*)> fn = listeners_[i].fn;
                fn(&event);
            }
    }

private:
    struct Entry {
        uint32_t type;
        int id;
        std::function<void(const void*)> fn;
    };
    std::vector<Entry> listeners_;
    int nextId_ = 1;
};

template <class E>
void Publish(const World& world, const E& event) {
    if (const TraceEvents* events = world.FindService<TraceEvents>()) events->Publish(event);
}

}  // namespace siren
