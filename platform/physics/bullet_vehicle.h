// How a vehicle definition becomes Bullet's raycast vehicle, for the physics
// world and for whatever drives a bare Bullet car beside it (the physics
// benchmark), so both build the same car.
#pragma once

#include <btBulletDynamicsCommon.h>

#include "platform/physics/vehicle_def.h"

namespace siren {

[[nodiscard]] btRaycastVehicle::btVehicleTuning BulletTuning(const VehicleDef& def);
// Front left, front right, rear left, rear right, in vehicle space around
// the chassis' mass centre; an axle along -x makes forward +z and a positive
// steering angle a right turn.
void AddBulletWheels(btRaycastVehicle& vehicle, const VehicleDef& def,
                     const btRaycastVehicle::btVehicleTuning& tuning);

}  // namespace siren
