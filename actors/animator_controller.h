// A bridge from scene events to one bool parameter of the own animator: each
// Set operation writes that parameter with its own scene-set flag.
//
// The class lives in siren::actors because siren::AnimatorController is the
// platform's animator controller asset; scenes know it as
// "AnimatorController".
#pragma once

#include <string>

#include "platform/core/world.h"

namespace siren::actors {

class AnimatorController : public Component {
public:
    std::string parameterName;
    bool walk = false;
    bool run = false;
    bool jump = false;
    bool runningJump = false;
    bool death = false;
    bool falling = false;

    void SetWalk() { SetAnimationState(parameterName, walk); }
    void SetRun() { SetAnimationState(parameterName, run); }
    void SetJump() { SetAnimationState(parameterName, jump); }
    void SetRunningJump() { SetAnimationState(parameterName, runningJump); }
    void SetDeath() { SetAnimationState(parameterName, death); }
    void SetFall() { SetAnimationState(parameterName, falling); }

    // Two arguments, so code calls it directly; scenes use the six above.
    void SetAnimationState(const std::string& parameter, bool condition);
};

}  // namespace siren::actors
