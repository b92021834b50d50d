// A wreck's smoke: the object's children are puffs that rise from its
// place, swell and fade out, one after another, over and over, each a
// share of the lifetime behind the one before. Runs on game time, so a
// paused game holds it. The puffs' colours keep their shade; only their
// alpha is written.
#pragma once

#include "platform/core/world.h"

namespace siren {

class SmokePuffs : public Component {
public:
    float lifetime = 3;      // seconds from the ground to gone
    float rise = 4;          // metres a puff climbs in its lifetime
    float startSize = 0.8f;  // metres across, at the start
    float endSize = 3;
    float startAlpha = 0.55f;
    float drift = 0.6f;  // metres of sideways sway

    void Update() override;
};

}  // namespace siren
