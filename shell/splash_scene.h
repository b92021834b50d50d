// The splash screen: shows for three seconds of game time, then the main menu.
#pragma once

#include "platform/core/world.h"

namespace siren {

class SplashScene : public Component {
public:
    void Start() override;
    Routine lateStart();
};

}  // namespace siren
