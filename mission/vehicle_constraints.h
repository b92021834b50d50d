// The movement constraints of a vehicle's rigid body, as the cut-scenes hold
// the vehicle still and the drive phases let it go. Every constraint change of
// the mission goes through these two calls, so they are the one place that
// meets the physics layer. The bits match the physics constraint flags.
#pragma once

#include <cstdint>

namespace siren {

class GameObject;

enum class VehicleConstraints : uint8_t {
    None = 0,
    FreezePositionX = 1 << 0,
    FreezePositionY = 1 << 1,
    FreezePositionZ = 1 << 2,
    FreezeRotationX = 1 << 3,
    FreezeRotationY = 1 << 4,
    FreezeRotationZ = 1 << 5,
    FreezeAll = 0x3F,
    // A parked police car may still settle under gravity.
    FreezeAllButHeight = FreezeAll & ~FreezePositionY,
};

void SetVehicleConstraints(GameObject& vehicle, VehicleConstraints constraints);
[[nodiscard]] VehicleConstraints GetVehicleConstraints(const GameObject& vehicle);

}  // namespace siren
