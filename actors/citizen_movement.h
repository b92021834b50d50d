// A citizen walking back and forth between where it was enabled and a fixed
// offset from there, turning about at each end. Each leg is one move of the
// three position axes (three tween slots); the next leg is a deferred call
// made when the leg ends, so a citizen holds at most three tweens and one
// pending leg at any time.
#pragma once

#include <limits>

#include "platform/core/world.h"

namespace siren {

class CitizenMovement : public Component {
public:
    Vec3 a{0};            // start of the current leg, world; re-read at every leg
    Vec3 b{0};            // the walk offset, world units
    float deltaTime = 5;  // seconds per leg

    void OnEnable() override;
    void OnDisable() override;

    void MoveMe();      // outward leg, to a + b
    void MoveMeBack();  // return leg, to a - b
    void GetInatialPos();

private:
    void Leg(float sign, const char* next);
    void LegEnded(const char* next);
    void ScheduleLeg(const char* op, float seconds);
    [[nodiscard]] bool LegDue() const;

    // Deferred calls are never cancelled, so a leg scheduled before a
    // disable would still arrive and start a second walk beside the one the
    // next enable begins. Only the call due at legDue_ starts a leg.
    static constexpr double kNoLeg = std::numeric_limits<double>::infinity();
    double legDue_ = kNoLeg;
    const char* nextLeg_ = nullptr;  // the call that follows the leg walking now
};

}  // namespace siren
