/*
 * Limits the front wheel angle by speed and supplies two vehicle tunings, built from the struct's
 * field defaults, whose axles, top speed and steering fields feed that limit.
 */
#include "platform/physics/vehicle_def.h"

#include <algorithm>
#include <cmath>

namespace siren {

float SteeringLock(const VehicleDef& d, float speedKmh) {
    // Reversing counts like driving forward, and beyond top speed the share stays 1. maxSpeedKmh
    // must not be zero.
    const float share = std::clamp(std::abs(speedKmh) / d.maxSpeedKmh, 0.0f, 1.0f);
    float lock = glm::radians(d.maxSteerDegrees) * (1 - (1 - d.highSpeedSteerFactor) * share);
    const float v = std::abs(speedKmh) / 3.6f;
    // Near standstill v * v would divide by almost nothing. With the defaults at 130 km/h this
    // gives atan(2.65 * 11 / 36.1²), about 1.3 degrees, well under the 11.2 from the fade above.
    if (d.steerLateralAccel > 0 && v > 0.1f)
        lock = std::min(lock, std::atan(d.wheelBase() * d.steerLateralAccel / (v * v)));
    return lock;
}

// The field defaults are tuned for the car.
VehicleDef VehicleDef::PoliceCar() {
    return VehicleDef{};
}

VehicleDef VehicleDef::PoliceVan() {
    // Fields not set below, such as steerLateralAccel, keep the car's values, so changing a
    // default changes the van too.
    VehicleDef d;
    d.chassisHalfExtents = {1.0f, 0.8f, 2.6f};
    d.mass = 2400;
    d.centerOfMass = {0, -0.75f, 0.1f};
    d.angularDamping = 0.4f;
    d.wheelRadius = 0.4f;
    d.halfTrack = 0.88f;
    d.frontAxle = 1.7f;
    d.rearAxle = -1.6f;
    d.connectionHeight = -0.5f;
    d.suspensionStiffness = 28;
    d.maxSuspensionForce = 100000;
    d.rollInfluence = 0.05f;
    d.frictionSlip = 1.3f;
    d.drive = DriveWheels::Rear;
    d.engineForce = 9500;
    d.reverseForce = 4500;
    d.brakeForce = 26000;
    d.handbrakeForce = 14000;
    d.rollingResistance = 450;
    d.engineBraking = 320;
    d.dragCoefficient = 0.6f;
    d.maxSpeedKmh = 110;
    d.maxSteerDegrees = 30;
    return d;
}

}  // namespace siren
