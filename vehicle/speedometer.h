// The speed read-out: writes the vehicle's speed into the Text on its own
// object every frame, as "87 km/h".
#pragma once

#include "platform/core/world.h"

namespace siren {

class Speedometer : public Component {
public:
    ObjectRef vehicle;  // with a VehicleController; empty shows nothing

    void Update() override;
};

}  // namespace siren
