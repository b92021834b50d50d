// The game's contact hooks in the vehicle controller: every vehicle
// controller runs them on every collision begin and every trigger step,
// before its own crash handling, whoever drives it. They classify the
// contact by the other object's tag and tell the mission manager, the object
// named "Game Manager", by by-name message.
#pragma once

#include "vehicle/vehicle_controller.h"

namespace siren {

class VehicleContactHooks {
public:
    // "Citizens", "EnvObjs", "WaterPlane" (solid) and "Actor"; other tags
    // do nothing.
    static void OnCollisionEnter(VehicleController& vehicle, const Collision& collision);
    // A "WaterPlane" trigger, in every step while the vehicle is inside.
    static void OnTriggerStay(VehicleController& vehicle, const Collider& trigger);
};

}  // namespace siren
