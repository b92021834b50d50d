// The police siren's switch: the H key and the siren button both flip it.
// It mutes the siren's source rather than touching its volume, which the
// mission manager owns (silent while paused, up again on resume).
#pragma once

#include "platform/audio/audio.h"
#include "platform/core/input.h"
#include "platform/core/world.h"

namespace siren {

class SirenSwitch : public Component {
public:
    Ref<AudioSource> siren;
    KeyCode key = KeyCode::H;

    void Toggle();
    void Update() override;
};

}  // namespace siren
