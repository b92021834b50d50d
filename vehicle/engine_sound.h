// The sound of a vehicle being driven: an engine note whose pitch and
// loudness follow the revs (speed, with a push from the throttle), and tyre
// screech while the body slides sideways or the handbrake locks the wheels
// at speed. Both play from spatial sources on a child object named "Engine
// Sound", made when the vehicle wakes (or kept, on a copy of a vehicle).
//
// Needs a VehicleController on the same object; it reads its input and speed.
#pragma once

#include <string>

#include "platform/audio/audio.h"
#include "platform/core/world.h"

namespace siren {

class VehicleController;

class EngineSound : public Component {
public:
    std::string engineClip = "engine";
    float idlePitch = 0.8f;  // at a standstill, with the clip's note as 1
    float topPitch = 2.4f;   // at topSpeedKmh
    float topSpeedKmh = 120;
    float idleVolume = 0.35f;
    float fullVolume = 0.8f;
    float revRate = 2.5f;  // how fast the revs follow, per second

    std::string screechClip = "screech";
    float slideSpeed = 2.5f;  // sideways m/s where the tyres start to screech
    float screechVolume = 0.7f;

    // Read-outs, 0..1.
    [[nodiscard]] float revs() const { return revs_; }
    [[nodiscard]] float screech() const { return screech_; }

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDisable() override;

private:
    AudioSource* Source(int index) const;

    ObjectRef voices_;  // the child holding the engine and screech sources
    float revs_ = 0;
    float screech_ = 0;
};

}  // namespace siren
