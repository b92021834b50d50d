// A police vehicle on a flat ground, driven by the world's input, for the
// vehicle and sensor tests.
#pragma once

#include <string>

#include "platform/audio/audio.h"
#include "tests/platform/physics/engine_scene.h"
#include "vehicle/vehicle_controller.h"

namespace siren::testing {

// A vehicle facing +z, with an AudioSource and a generated crash sound,
// settled on its wheels.
inline VehicleController& Car(Harness& h, std::string name = "Police Car",
                              Vec3 position = {0, 1.2f, 0},
                              VehiclePreset preset = VehiclePreset::PoliceCar) {
    Audio& audio = h.world.Service<Audio>();
    audio.AddClip(GenerateTone("crash", 200, 0.3f));
    // Built like a scene object: the fields are in place before Awake.
    h.world.BeginBuild();
    GameObject& car = h.Object(std::move(name));
    car.transform().SetPosition(position);
    car.AddComponent<AudioSource>();
    auto& controller = car.AddComponent<VehicleController>();
    controller.preset = preset;
    h.world.EndBuild();
    Steps(h, StepsIn(1));
    return controller;
}

inline void Release(Harness& h);

// Holds the driving input for `seconds` of physics steps.
inline void Drive(Harness& h, float throttle, float seconds, float steer = 0, bool brake = false) {
    Input& in = h.world.input();
    in.throttle = throttle;
    in.steer = steer;
    in.brake = brake;
    Steps(h, StepsIn(seconds));
    Release(h);
}

inline void Release(Harness& h) {
    Input& in = h.world.input();
    in.throttle = 0;
    in.steer = 0;
    in.brake = false;
}

// Full throttle until the next crash, for at most `seconds`.
inline void DriveUntilCrash(Harness& h, const VehicleController& car, float seconds = 4) {
    h.world.input().throttle = 1;
    const int before = car.crashes();
    for (int i = 0; i < StepsIn(seconds) && car.crashes() == before; ++i) Steps(h, 1);
    Release(h);
}

}  // namespace siren::testing
