/*
 * Lights two lamps in opposite phase from the world's clock alone, keeping no state.
 */
#include "vehicle/light_bar.h"

#include <cmath>

namespace siren {

void LightBar::Update() {
    auto* draw = GetComponent<DrawParams>();
    if (!draw) draw = &gameObject().AddComponent<DrawParams>();
    // At 2.5 flashes per second a cycle lasts 0.4 s: red for 0.2 s, then blue.
    const bool red = std::fmod(float(world().time().time) * flashesPerSecond, 1.0f) < 0.5f;
    draw->SetGlow("LightRed", red ? onEmission : offEmission);
    draw->SetGlow("LightBlue", red ? offEmission : onEmission);
}

SIREN_COMPONENT(LightBar) {
    c.field("flashesPerSecond", &LightBar::flashesPerSecond);
    c.field("onEmission", &LightBar::onEmission);
    c.field("offEmission", &LightBar::offEmission);
}

}  // namespace siren
