// The back key: Escape (the desktop sends the gamepad's B and Start as
// Escape too) presses the first button of its list that is on screen and
// pressable. List a scene's panel-closing buttons before the ones that open
// something (the pause button), so one press backs out of the topmost thing.
#pragma once

#include <string>
#include <vector>

#include "platform/core/world.h"

namespace siren {

class BackKey : public Component {
public:
    std::vector<std::string> buttons;  // object names, first match wins

    // Runs while paused too: the pause screen is backed out of with it.
    void Update() override;
};

}  // namespace siren
