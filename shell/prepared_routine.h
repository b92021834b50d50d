// A routine made ahead of time and started later, at most once. The menu and
// the loading screen prepare their scene load when they start and run it on
// a press or a deferred call.
#pragma once

#include <optional>
#include <utility>

#include "platform/core/component.h"
#include "platform/core/routine.h"

namespace siren {

class PreparedRoutine {
public:
    PreparedRoutine() = default;
    // A copy of the owner (a template copy) starts with none: the routine is
    // bound to the component that made it.
    PreparedRoutine(const PreparedRoutine&) {}
    PreparedRoutine& operator=(const PreparedRoutine&) = delete;
    PreparedRoutine& operator=(Routine routine) {
        routine_ = std::move(routine);
        return *this;
    }

    [[nodiscard]] bool prepared() const { return routine_.has_value(); }

    // Starts the routine on `owner` and empties the slot; false when nothing
    // is prepared (it was started already).
    bool StartOn(Component& owner) {
        if (!routine_) return false;
        Routine routine = std::move(*routine_);
        routine_.reset();
        return bool(owner.StartCoroutine(std::move(routine)));
    }

private:
    std::optional<Routine> routine_;
};

}  // namespace siren
