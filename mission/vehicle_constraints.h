// The movement constraints of a vehicle's rigid body, as the cut-scenes hold
// the vehicle still and the drive phases let it go. Every constraint change of
// the mission goes through these two calls, so they are the one place that
// meets the physics layer.
#pragma once

#include "platform/physics/physics_types.h"

namespace siren {

class GameObject;

// A parked police car may still settle under gravity.
inline constexpr Constraints kFreezeAllButHeight =
    Constraints::FreezeAll & ~Constraints::FreezePositionY;

void SetVehicleConstraints(GameObject& vehicle, Constraints constraints);
[[nodiscard]] Constraints GetVehicleConstraints(const GameObject& vehicle);

}  // namespace siren
