// What one run of the game holds outside any world: the log's sinks and echo,
// and each engine module's process state (the prefs store, the URL opener,
// the promo feeds) in a slot of its own type, made at first use.
//
// main makes one and keeps it for the run; a test that sets any of this makes
// its own and drops it, and everything it set goes with it. While one lives
// it is the current one (the innermost, when several do); with none alive a
// process default answers, so library code never needs to be handed one.
// Main thread only: contexts are made and dropped where worlds are.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/core/log.h"

namespace siren {

class AppContext {
public:
    // Becomes the current context; the log starts with the enclosing
    // context's echo settings and no sinks.
    AppContext();
    // Drops the slots in the reverse order of their making, then gives the
    // enclosing context back its place.
    ~AppContext();
    AppContext(const AppContext&) = delete;
    AppContext& operator=(const AppContext&) = delete;

    [[nodiscard]] static AppContext& Current();

    // The slot of type T, made with T's default constructor at first use.
    template <class T>
    [[nodiscard]] T& Get();

    LogState log;

private:
    struct Slot {
        virtual ~Slot() = default;
    };
    template <class T>
    struct SlotOf final : Slot {
        T value;
    };
    static uint32_t NextKey();
    template <class T>
    static uint32_t Key() {
        static const uint32_t key = NextKey();
        return key;
    }

    std::vector<std::unique_ptr<Slot>> slots_;  // by Key<T>()
    std::vector<uint32_t> made_;                // keys in the order made
    AppContext* enclosing_ = nullptr;
};

template <class T>
T& AppContext::Get() {
    const uint32_t key = Key<T>();
    if (slots_.size() <= key) slots_.resize(key + 1);
    if (!slots_[key]) {
        slots_[key] = std::make_unique<SlotOf<T>>();
        made_.push_back(key);
    }
    return static_cast<SlotOf<T>&>(*slots_[key]).value;
}

}  // namespace siren
