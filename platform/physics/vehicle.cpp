// Raycast vehicles: a dynamic chassis held up by four suspension rays, with
// inputs turned into wheel forces before each step.
#include <algorithm>
#include <cmath>

#include "platform/core/log.h"
#include "platform/physics/detail/world_impl.h"

namespace siren {

using physics_detail::BodyRecord;
using physics_detail::ToBt;
using physics_detail::VehicleRecord;

namespace {

constexpr int kWheels = 4;  // front left, front right, rear left, rear right

bool IsFront(int wheel) {
    return wheel < 2;
}

bool IsDriven(DriveWheels drive, int wheel) {
    return drive == DriveWheels::All || (drive == DriveWheels::Front) == IsFront(wheel);
}

int DrivenCount(DriveWheels drive) {
    return drive == DriveWheels::All ? 4 : 2;
}

// Full force up to three quarters of the top speed, fading to none at it.
float EngineTaper(float speedKmh, float maxSpeedKmh) {
    return std::clamp((maxSpeedKmh - speedKmh) / (0.25f * maxSpeedKmh), 0.0f, 1.0f);
}

bool CheckVehicleDef(const VehicleDef& d) {
    auto positive = [](float v) { return std::isfinite(v) && v > 0; };
    return positive(d.mass) && positive(d.chassisHalfExtents.x) &&
           positive(d.chassisHalfExtents.y) && positive(d.chassisHalfExtents.z) &&
           positive(d.wheelRadius) && positive(d.suspensionRestLength) &&
           positive(d.suspensionStiffness) && positive(d.maxSpeedKmh) &&
           positive(d.maxReverseSpeedKmh) && d.maxSteerDegrees >= 0 && d.maxSteerDegrees < 90;
}

}  // namespace

void* physics_detail::VehicleRaycaster::castRay(const btVector3& from, const btVector3& to,
                                                btVehicleRaycasterResult& result) {
    ClosestRay ray(from, to, chassis_, false);
    world_->rayTest(from, to, ray);
    if (!ray.hasHit()) return nullptr;
    result.m_hitPointInWorld = ray.m_hitPointWorld;
    result.m_hitNormalInWorld = ray.m_hitNormalWorld.normalized();
    result.m_distFraction = ray.m_closestHitFraction;
    // The vehicle only tests the result for null.
    return const_cast<btCollisionObject*>(ray.m_collisionObject);
}

VehicleId PhysicsWorld::Impl::CreateVehicle(const VehicleDef& def) {
    if (!CheckVehicleDef(def)) {
        Log::Error(
            "PhysicsWorld: cannot create vehicle: mass, chassis size, wheel radius, suspension "
            "and top speeds must be above zero, the steering angle below 90 degrees");
        return {};
    }
    BodyDef bodyDef;
    bodyDef.type = BodyType::Dynamic;
    bodyDef.position = def.position;
    bodyDef.rotation = def.rotation;
    bodyDef.shapes = {ShapeDef::Box(def.chassisHalfExtents)};
    bodyDef.mass = def.mass;
    bodyDef.centerOfMass = def.centerOfMass;
    bodyDef.friction = def.chassisFriction;
    bodyDef.linearDamping = def.linearDamping;
    bodyDef.angularDamping = def.angularDamping;
    bodyDef.userData = def.userData;
    const BodyId body = CreateBody(bodyDef, physics_detail::Owner::Vehicle);
    if (!body) return {};
    btRigidBody* chassis = Find(body)->body.get();
    // The vehicle pushes its chassis itself; a sleeping chassis would ignore it.
    chassis->setActivationState(DISABLE_DEACTIVATION);

    const uint32_t slot = vehicles.Acquire();
    VehicleRecord& v = vehicles.records[slot];
    v.body = body;
    v.def = def;
    v.raycaster = std::make_unique<physics_detail::VehicleRaycaster>(world.get(), chassis);

    btRaycastVehicle::btVehicleTuning tuning;
    tuning.m_suspensionStiffness = def.suspensionStiffness;
    tuning.m_suspensionCompression = def.suspensionCompression;
    tuning.m_suspensionDamping = def.suspensionRelaxation;
    tuning.m_maxSuspensionTravelCm = def.maxSuspensionTravel * 100;
    tuning.m_frictionSlip = def.frictionSlip;
    tuning.m_maxSuspensionForce = def.maxSuspensionForce;
    v.vehicle = std::make_unique<btRaycastVehicle>(tuning, chassis, v.raycaster.get());
    v.vehicle->setCoordinateSystem(0, 1, 2);

    // Wheels are placed in vehicle space; the chassis body sits at its mass centre.
    const glm::vec3 wheelPositions[kWheels] = {
        {-def.halfTrack, def.connectionHeight, def.frontAxle},
        {def.halfTrack, def.connectionHeight, def.frontAxle},
        {-def.halfTrack, def.connectionHeight, def.rearAxle},
        {def.halfTrack, def.connectionHeight, def.rearAxle},
    };
    // An axle along -x makes forward +z and a positive steering angle a right turn.
    const btVector3 down(0, -1, 0);
    const btVector3 axle(-1, 0, 0);
    for (int i = 0; i < kWheels; ++i) {
        btWheelInfo& wheel =
            v.vehicle->addWheel(ToBt(wheelPositions[i] - def.centerOfMass), down, axle,
                                def.suspensionRestLength, def.wheelRadius, tuning, IsFront(i));
        wheel.m_rollInfluence = def.rollInfluence;
    }
    world->addAction(v.vehicle.get());
    Find(body)->ownerSlot = slot;
    return vehicles.IdOf<VehicleId>(slot);
}

void PhysicsWorld::Impl::DestroyVehicle(uint32_t slot) {
    VehicleRecord& v = vehicles.records[slot];
    BodyRecord& body = *Find(v.body);
    if (body.enabled) world->removeAction(v.vehicle.get());
    const uint32_t bodySlot = v.body.index - 1;
    vehicles.Release(slot);
    DestroyBody(bodySlot);
}

void PhysicsWorld::Impl::DriveVehicles(float dt) {
    for (VehicleRecord& v : vehicles.records) {
        if (!v.alive) continue;
        const BodyRecord& body = *Find(v.body);
        if (!body.enabled) continue;
        const VehicleDef& d = v.def;
        btRigidBody& chassis = *body.body;
        btRaycastVehicle& vehicle = *v.vehicle;

        const btVector3 forward = chassis.getWorldTransform().getBasis().getColumn(2);
        const float speedKmh = chassis.getLinearVelocity().dot(forward) * 3.6f;

        // Less lock at speed, and the wheels turn at a finite rate.
        const float speedShare = std::clamp(std::abs(speedKmh) / d.maxSpeedKmh, 0.0f, 1.0f);
        const float lock =
            glm::radians(d.maxSteerDegrees) * (1 - (1 - d.highSpeedSteerFactor) * speedShare);
        const float target = v.steer * lock;
        const float turn = glm::radians(d.steerSpeedDegrees) * dt;
        v.steerAngle += std::clamp(target - v.steerAngle, -turn, turn);

        float engine = 0;
        float brake = 0;
        if (v.throttle > 0) {
            if (speedKmh < -1) {
                brake = v.throttle * d.brakeForce;
            } else {
                engine = v.throttle * d.engineForce * EngineTaper(speedKmh, d.maxSpeedKmh);
            }
        } else if (v.throttle < 0) {
            if (speedKmh > 1) {
                brake = -v.throttle * d.brakeForce;
            } else {
                engine = v.throttle * d.reverseForce * EngineTaper(-speedKmh, d.maxReverseSpeedKmh);
            }
        } else {
            brake = d.rollingResistance;
        }
        if (v.brake) {
            engine = 0;
            brake = d.brakeForce;
        }

        for (int i = 0; i < kWheels; ++i) {
            float wheelEngine = IsDriven(d.drive, i) ? engine / DrivenCount(d.drive) : 0;
            float wheelBrake = brake / kWheels;
            if (v.handbrake && !IsFront(i)) {
                wheelEngine = 0;  // the library skips the brake of a driven wheel
                wheelBrake = std::max(wheelBrake, d.handbrakeForce / 2);
            }
            vehicle.setSteeringValue(IsFront(i) ? v.steerAngle : 0, i);
            vehicle.applyEngineForce(wheelEngine, i);
            // The library's brake is the most impulse a wheel may take per step.
            vehicle.setBrake(wheelBrake * dt, i);
        }

        const btVector3 velocity = chassis.getLinearVelocity();
        chassis.applyCentralForce(-velocity * velocity.length() * d.dragCoefficient);
    }
}

VehicleId PhysicsWorld::CreateVehicle(const VehicleDef& def) {
    return impl_->CreateVehicle(def);
}

void PhysicsWorld::DestroyVehicle(VehicleId id) {
    if (impl_->vehicles.Find(id)) impl_->DestroyVehicle(id.index - 1);
}

bool PhysicsWorld::IsValid(VehicleId id) const {
    return impl_->vehicles.Find(id) != nullptr;
}

BodyId PhysicsWorld::GetBody(VehicleId id) const {
    const VehicleRecord* v = impl_->vehicles.Find(id);
    return v ? v->body : BodyId{};
}

void PhysicsWorld::SetInput(VehicleId id, float throttle, float steer, bool brake, bool handbrake) {
    VehicleRecord* v = impl_->vehicles.Find(id);
    if (!v) return;
    auto unit = [](float x) { return std::isfinite(x) ? std::clamp(x, -1.0f, 1.0f) : 0.0f; };
    v->throttle = unit(throttle);
    v->steer = unit(steer);
    v->brake = brake;
    v->handbrake = handbrake;
}

float PhysicsWorld::SpeedKmh(VehicleId id) const {
    const VehicleRecord* v = impl_->vehicles.Find(id);
    if (!v) return 0;
    const btRigidBody& chassis = *impl_->Find(v->body)->body;
    const btVector3 forward = chassis.getWorldTransform().getBasis().getColumn(2);
    return chassis.getLinearVelocity().dot(forward) * 3.6f;
}

int PhysicsWorld::WheelCount(VehicleId id) const {
    const VehicleRecord* v = impl_->vehicles.Find(id);
    return v ? v->vehicle->getNumWheels() : 0;
}

WheelPose PhysicsWorld::GetWheelPose(VehicleId id, int wheel) const {
    const VehicleRecord* v = impl_->vehicles.Find(id);
    if (!v || wheel < 0 || wheel >= v->vehicle->getNumWheels()) return {};
    const btWheelInfo& info = v->vehicle->getWheelInfo(wheel);
    WheelPose pose;
    // Read before the update: it clears the contact flag until the next step.
    pose.inContact = info.m_raycastInfo.m_isInContact;
    v->vehicle->updateWheelTransform(wheel, false);
    pose.position = physics_detail::ToGlm(info.m_worldTransform.getOrigin());
    pose.rotation = physics_detail::ToGlm(info.m_worldTransform.getRotation());
    return pose;
}

}  // namespace siren
