// A police light bar: its red and blue lamps flash in turn, written into
// the object's draw parameters as the emission of the model's "LightRed"
// and "LightBlue" materials.
#pragma once

#include "platform/core/world.h"
#include "platform/render/render.h"

namespace siren {

class LightBar : public Component {
public:
    float flashesPerSecond = 2.5f;  // red then blue, once each per flash
    float onEmission = 2.5f;
    float offEmission = 0.05f;

    void Update() override;
};

}  // namespace siren
