// Shakes its object's position for 5 seconds, again every 8 seconds, until
// the object is disabled.
#pragma once

#include <limits>

#include "platform/core/world.h"

namespace siren {

class shakeMe : public Component {
public:
    void OnEnable() override;
    void OnDisable() override;
    // The by-name repeat of the enable handler, 8 seconds after the last.
    void ShakeAgain();

private:
    void Shake();
    // A repeat scheduled before a disable is not cancelled; without this it
    // would shake the inactive object and, after the next enable, run a
    // second chain of shakes beside the new one.
    static constexpr double kNoRepeat = std::numeric_limits<double>::infinity();
    double repeatDue_ = kNoRepeat;
};

}  // namespace siren
