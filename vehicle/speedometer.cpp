/*
 * Shows the size of the speed without its direction, rounded to the nearest whole number.
 */
#include "vehicle/speedometer.h"

#include <cmath>

#include "platform/ui/ui.h"
#include "vehicle/vehicle_controller.h"

namespace siren {

SIREN_COMPONENT(Speedometer) {
    c.field("vehicle", &Speedometer::vehicle);
}

void Speedometer::Update() {
    auto* text = GetComponent<Text>();
    if (!text) return;
    const GameObject* v = vehicle.get();
    const auto* controller = v ? v->GetComponent<VehicleController>() : nullptr;
    // A speed of -12.6 shows as "13 km/h"; losing the controller clears the text, so no old speed
    // lingers.
    text->text = controller
                     ? std::to_string(int(std::lround(std::abs(controller->speedKmh())))) + " km/h"
                     : "";
}

}  // namespace siren
