// Tuning of a raycast vehicle: a dynamic chassis box on four suspension rays.
// Vehicle space: +x right, +y up, +z forward; the origin is the chassis box's
// centre.
#pragma once

#include <cstdint>

#include "platform/physics/physics_types.h"

namespace siren {

enum class DriveWheels : uint8_t { Front, Rear, All };

struct VehicleDef {
    glm::vec3 position{0, 1, 0};
    glm::quat rotation{1, 0, 0, 0};
    uint64_t userData = 0;

    // Chassis.
    glm::vec3 chassisHalfExtents{0.9f, 0.45f, 2.2f};
    float mass = 1300;
    // Kept low, under the box's centre, so hard turns do not roll it over.
    glm::vec3 centerOfMass{0, -0.45f, 0.05f};
    float linearDamping = 0.02f;
    float angularDamping = 0.3f;
    float chassisFriction = 0.4f;

    // Wheels: four, at (±halfTrack, connectionHeight, frontAxle / rearAxle).
    float wheelRadius = 0.36f;
    float wheelWidth = 0.25f;
    float halfTrack = 0.8f;
    float frontAxle = 1.35f;
    float rearAxle = -1.3f;
    float connectionHeight = -0.2f;

    // Suspension. Stiffness and damping are per kilogram of chassis, so a
    // heavier vehicle keeps the same ride with the same numbers.
    float suspensionRestLength = 0.3f;
    float suspensionStiffness = 30;
    float suspensionCompression = 3.0f;  // damping while compressing
    float suspensionRelaxation = 4.0f;   // damping while extending
    float maxSuspensionTravel = 0.25f;   // metres
    float maxSuspensionForce = 60000;    // newtons per wheel
    float frictionSlip = 1.5f;           // tyre grip; higher grips harder
    float rollInfluence = 0.08f;         // 0 keeps side forces from rolling the body

    // Drive. Forces are totals, shared among the wheels that take them.
    DriveWheels drive = DriveWheels::Rear;
    float engineForce = 6500;
    float reverseForce = 3000;
    float brakeForce = 16000;
    float handbrakeForce = 9000;  // rear wheels only
    float rollingResistance = 250;
    // With the throttle let go the engine holds the car back: newtons per m/s
    // of forward speed, on the chassis rather than the driven wheels, so
    // lifting off mid-turn does not swing the tail round.
    float engineBraking = 170;
    float dragCoefficient = 0.42f;  // air drag: newtons per (m/s)^2
    float maxSpeedKmh = 130;
    float maxReverseSpeedKmh = 25;

    // Steering.
    float maxSteerDegrees = 32;
    // Fraction of the steering angle left at top speed.
    float highSpeedSteerFactor = 0.35f;
    // Full lock never asks for more sideways acceleration than this (m/s^2),
    // under what the tyres hold, so at speed it turns the car instead of
    // sliding or spinning it. 0 leaves only highSpeedSteerFactor.
    float steerLateralAccel = 11;
    float steerSpeedDegrees = 180;  // how fast the wheels turn, degrees per second

    // The front-to-rear axle distance.
    [[nodiscard]] float wheelBase() const { return frontAxle - rearAxle; }

    // The player's police car: light, quick, rear driven.
    [[nodiscard]] static VehicleDef PoliceCar();
    // The second police vehicle: a van, heavier and taller, slower to speed.
    [[nodiscard]] static VehicleDef PoliceVan();
};

// The most the front wheels turn at a speed, in radians: the lock shrinks
// towards highSpeedSteerFactor at top speed, and at speed to the angle whose
// turn (wheel base / tan of the angle) holds steerLateralAccel.
[[nodiscard]] float SteeringLock(const VehicleDef& d, float speedKmh);

}  // namespace siren
