// Puts the player's vehicle back on the road when it is stuck (against a
// wall, on its roof): `key` or the Reset operation (the touch button) asks,
// and `delay` seconds of game time later the vehicle stands still on the
// nearest lane of the city's roads, facing along it, `height` above the
// road. It costs nothing else: no damage, no time. On the vehicle's object;
// only the vehicle the player is driving answers.
#pragma once

#include "platform/core/input.h"
#include "platform/core/world.h"

namespace siren {

class CarReset : public Component {
public:
    KeyCode key = KeyCode::R;
    float delay = 1.5f;
    float height = 1;  // the chassis above the road, as the vehicles are placed

    void Reset();
    void Update() override;

    [[nodiscard]] bool pending() const { return left_ >= 0; }

private:
    [[nodiscard]] bool Driven() const;
    void PutBack();
    [[nodiscard]] float RoadHeight(Vec2 at) const;

    float left_ = -1;  // seconds until the reset; -1 when none asked
};

// The point of the city's lanes nearest `at` and the lane's heading there
// (unit, x and z), from the traffic's road graph; false without one.
bool NearestLane(const World& world, Vec2 at, Vec2& point, Vec2& heading);

}  // namespace siren
