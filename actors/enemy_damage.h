// Makes an enemy tremble about its z axis while the game runs at normal
// speed. A new shake burst starts every frame and lasts damageTime, so
// about six overlap at 60 frames per second; a pause ends them all at
// their next step.
#pragma once

#include "platform/core/world.h"

namespace siren {

class EnemyDamage : public Component {
public:
    ObjectRef enemy;          // the object that trembles
    float damageTime = 0.1f;  // burst length; rewritten every frame
    float shakeRange = 20;    // degrees; each twist within +-shakeRange/2

    void Update() override;

private:
    Routine ShakeBurst();
    bool warnedNoEnemy_ = false;
};

}  // namespace siren
