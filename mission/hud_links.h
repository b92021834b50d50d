// Points the HUD's speedometer and minimap at what the mission drives now:
// the vehicle in use, and the arrow with its current target. Both change
// during a mission (the van takes over; the arrow moves on).
#pragma once

#include "platform/core/world.h"
#include "platform/ui/minimap.h"
#include "vehicle/speedometer.h"

namespace siren {

class HudLinks : public Component {
public:
    ObjectRef gm;  // the mission manager's object
    Ref<Speedometer> speedometer;
    Ref<Minimap> minimap;

    void LateUpdate() override;
};

}  // namespace siren
