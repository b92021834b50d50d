// A character that walks after the player while the player is in range, on
// a character controller, and stops for good once it has come close.
#pragma once

#include <string>

#include "actors/character_link.h"
#include "platform/anim/animation.h"
#include "platform/core/world.h"

namespace siren {

class PlayerFollower : public Component {
public:
    float maxForwardSpeed = 6;  // factor on the forward motion
    float gravity = 20;         // units per second squared
    std::string Idle;           // clip names
    std::string Walk;
    ObjectRef targetPlayer;
    int followRange = 20;

    void Start() override;
    void FixedUpdate() override;

    [[nodiscard]] Vec3 moveDirection() const { return moveDirection_; }
    [[nodiscard]] bool isNear() const { return isNear_; }

private:
    void WalkTowards(Vec3 target);
    void PlayClip(const std::string& clip, WrapMode wrap);

    CharacterLink controller_;  // taken at start
    Vec3 moveDirection_{0};     // motion per second, falling speed in y
    bool isNear_ = false;       // set once close; never cleared
    bool warnedNoTarget_ = false;
};

}  // namespace siren
