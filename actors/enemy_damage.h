// Makes an enemy tremble about its z axis while the game runs at normal
// speed. A new shake burst starts every frame and lasts damageTime, so
// about six overlap at 60 frames per second; a pause ends them all at
// their next step.
//
// The twists draw from the world's looks-only generator: a tremble never
// changes what the seeded traffic does.
#pragma once

#include <string>

#include "platform/core/world.h"

namespace siren {

// Published when an enemy starts trembling (bursts begin) and when it stops
// (the game paused or slowed, or the component switched off).
struct EnemyTrembled {
    std::string enemy;
    bool on;
};

class EnemyDamage : public Component {
public:
    ObjectRef enemy;          // the object that trembles
    float damageTime = 0.1f;  // burst length; rewritten every frame
    float shakeRange = 20;    // degrees; each twist within +-shakeRange/2

    void Update() override;
    void OnDisable() override;

private:
    Routine ShakeBurst();
    void Trembling(bool on);
    bool warnedNoEnemy_ = false;
    bool trembling_ = false;
};

}  // namespace siren
