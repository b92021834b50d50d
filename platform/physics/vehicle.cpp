// Raycast vehicles: a dynamic chassis held up by four suspension rays, with
// inputs turned into wheel forces before each step.
#include <algorithm>
#include <cmath>

#include "platform/core/log.h"
#include "platform/physics/bullet_vehicle.h"
#include "platform/physics/detail/world_impl.h"

namespace siren {

using physics_detail::BodyRecord;
using physics_detail::ToBt;
using physics_detail::VehicleRecord;

namespace {

// The wheel index means the same thing throughout: AddBulletWheels fills its position table in
// this order, IsFront splits it at 2, and the handbrake and drive splits rely on two wheels per
// axle.
constexpr int kWheels = 4;  // front left, front right, rear left, rear right

bool IsFront(int wheel) {
    return wheel < 2;
}

bool IsDriven(DriveWheels drive, int wheel) {
    // With front drive the comparison is true == IsFront, so wheels 0 and 1 match. With a value
    // that is neither All nor Front it is false == IsFront, so wheels 2 and 3 do.
    return drive == DriveWheels::All || (drive == DriveWheels::Front) == IsFront(wheel);
}

int DrivenCount(DriveWheels drive) {
    // Must agree with IsDriven: DriveVehicles divides the engine force by this count, and a
    // mismatch would change the total force the car gets.
    return drive == DriveWheels::All ? 4 : 2;
}

// Full force up to three quarters of the top speed, fading to none at it.
float EngineTaper(float speedKmh, float maxSpeedKmh) {
    // For a top speed of 100 the divisor is 25: at 75 the factor is 1, at 90 it is 0.4, at 100 it
    // is 0. The clamp also keeps it at 1 when rolling backwards and at 0 beyond the top speed. The
    // maximum must be above zero, which CheckVehicleDef ensures.
    return std::clamp((maxSpeedKmh - speedKmh) / (0.25f * maxSpeedKmh), 0.0f, 1.0f);
}

bool CheckVehicleDef(const VehicleDef& d) {
    // The finite test rejects infinity, which would pass a plain comparison with zero. NaN fails
    // both tests.
    auto positive = [](float v) { return std::isfinite(v) && v > 0; };
    return positive(d.mass) && positive(d.chassisHalfExtents.x) &&
           positive(d.chassisHalfExtents.y) && positive(d.chassisHalfExtents.z) &&
           positive(d.wheelRadius) && positive(d.suspensionRestLength) &&
           positive(d.suspensionStiffness) && positive(d.maxSpeedKmh) &&
           positive(d.maxReverseSpeedKmh) && d.maxSteerDegrees >= 0 && d.maxSteerDegrees < 90;
}

}  // namespace

btRaycastVehicle::btVehicleTuning BulletTuning(const VehicleDef& def) {
    btRaycastVehicle::btVehicleTuning tuning;
    tuning.m_suspensionStiffness = def.suspensionStiffness;
    tuning.m_suspensionCompression = def.suspensionCompression;
    // Bullet copies its tuning's damping value into the wheel's relaxation damping, used while the
    // suspension extends; the compression value above covers the other direction.
    tuning.m_suspensionDamping = def.suspensionRelaxation;
    // Bullet takes this one length in centimetres, so a travel of 0.3 becomes 30.
    tuning.m_maxSuspensionTravelCm = def.maxSuspensionTravel * 100;
    tuning.m_frictionSlip = def.frictionSlip;
    tuning.m_maxSuspensionForce = def.maxSuspensionForce;
    return tuning;
}

void AddBulletWheels(btRaycastVehicle& vehicle, const VehicleDef& def,
                     const btRaycastVehicle::btVehicleTuning& tuning) {
    const glm::vec3 wheelPositions[kWheels] = {
        {-def.halfTrack, def.connectionHeight, def.frontAxle},
        {def.halfTrack, def.connectionHeight, def.frontAxle},
        {-def.halfTrack, def.connectionHeight, def.rearAxle},
        {def.halfTrack, def.connectionHeight, def.rearAxle},
    };
    const btVector3 down(0, -1, 0);
    // Bullet derives a wheel's forward direction as up cross axle. With up at +y, an axle of -x
    // gives +z, the same axis DriveVehicles and SpeedKmh read as forward. Flipping the axle would
    // turn the wheels' forward direction around.
    const btVector3 axle(-1, 0, 0);
    for (int i = 0; i < kWheels; ++i) {
        // The definition measures wheel positions from the body's origin, while Bullet wants them
        // from the chassis' centre of mass, hence the subtraction: a connection height of 0.5 with
        // the centre at -0.2 becomes 0.7. The returned reference points into Bullet's wheel array,
        // which the next addWheel may move, so it must not outlive this pass of the loop.
        btWheelInfo& wheel =
            vehicle.addWheel(ToBt(wheelPositions[i] - def.centerOfMass), down, axle,
                             def.suspensionRestLength, def.wheelRadius, tuning, IsFront(i));
        wheel.m_rollInfluence = def.rollInfluence;
    }
}

namespace {

// The exact ray test against a plain box (the ground, kerbs, buildings): a
// slab test in the box's own frame, where the library would iterate a
// general convex cast. False when the ray misses or starts inside the box,
// which the general test handles.
bool RayHitsBox(const btVector3& from, const btVector3& to, const btCollisionObject& object,
                const btBoxShape& box, btScalar& fraction, btVector3& normal) {
    const btTransform& at = object.getWorldTransform();
    const btVector3 o = at.invXform(from);
    // The direction is left at full length, so the slab parameters below are fractions of
    // from..to, directly comparable with the closest hit fraction. For a pure rotation the
    // transpose is the inverse.
    const btVector3 d = at.getBasis().transpose() * (to - from);
    const btVector3 h = box.getHalfExtentsWithMargin();
    // The ray lies inside the slabs tested so far between these two fractions. Starting at 0 and 1
    // limits the test to the segment, so a box beyond its end makes enter exceed leave.
    btScalar enter = 0, leave = 1;
    int axis = -1;
    for (int i = 0; i < 3; ++i) {
        // A ray parallel to this pair of faces cannot be divided by its direction. It either stays
        // outside the slab, which is a miss, or inside it, and then this axis sets no limit.
        if (std::abs(d[i]) < btScalar(1e-12)) {
            if (std::abs(o[i]) > h[i]) return false;
            continue;
        }
        // Take a drop from y = 2 to y = -2 onto a box of half height 1: o is 2 and d is -4, so t1
        // = 0.75 and t2 = 0.25. After the swap the ray enters at 0.25 and leaves at 0.75.
        btScalar t1 = (-h[i] - o[i]) / d[i], t2 = (h[i] - o[i]) / d[i];
        if (t1 > t2) std::swap(t1, t2);
        if (t1 > enter) {
            enter = t1;
            axis = i;
        }
        leave = std::min(leave, t2);
        if (enter > leave) return false;
    }
    // No face was crossed after the start. A start exactly on a face the ray points into also
    // lands here, because an entry at 0 does not pass the strict comparison above.
    if (axis < 0) return false;  // starts inside
    btVector3 local(0, 0, 0);
    // The face entered looks back against the ray: in the drop above d is negative, so the normal
    // is +y, the top face.
    local[axis] = d[axis] > 0 ? -1 : 1;
    fraction = enter;
    normal = at.getBasis() * local;
    return true;
}

// The broadphase walk of a wheel ray, as the library's own ray test walks
// it, with plain boxes answered exactly and cheaply.
struct WheelRayWalk final : btBroadphaseRayCallback {
    // The base class fields set here are what Bullet's tree walk reads to test the ray against
    // node bounds, and must be filled before rayTest. The ray needs a length above zero, since its
    // direction is normalized. An axis the ray does not move along gets a huge inverse in place of
    // a division by zero.
    WheelRayWalk(const btVector3& from, const btVector3& to, physics_detail::ClosestRay& ray)
        : from_(from), to_(to), ray_(ray) {
        const btVector3 dir = (to - from).normalized();
        m_rayDirectionInverse = {dir[0] == 0 ? btScalar(BT_LARGE_FLOAT) : 1 / dir[0],
                                 dir[1] == 0 ? btScalar(BT_LARGE_FLOAT) : 1 / dir[1],
                                 dir[2] == 0 ? btScalar(BT_LARGE_FLOAT) : 1 / dir[2]};
        m_signs[0] = m_rayDirectionInverse[0] < 0;
        m_signs[1] = m_rayDirectionInverse[1] < 0;
        m_signs[2] = m_rayDirectionInverse[2] < 0;
        m_lambda_max = dir.dot(to - from);
    }

    bool process(const btBroadphaseProxy* proxy) override {
        // Nothing can be nearer than a hit at the very start, so false tells the caller to stop.
        if (ray_.m_closestHitFraction == 0) return false;
        auto* object = static_cast<btCollisionObject*>(proxy->m_clientObject);
        if (!ray_.needsCollision(object->getBroadphaseHandle())) return true;
        const btCollisionShape* shape = object->getCollisionShape();
        btScalar fraction;
        btVector3 normal;
        // The shape type must be checked before the cast to btBoxShape. The fraction and normal
        // are set only when RayHitsBox returns true; otherwise, on a miss as well, the object goes
        // on to the general test below.
        if (shape->getShapeType() == BOX_SHAPE_PROXYTYPE &&
            RayHitsBox(from_, to_, *object, *static_cast<const btBoxShape*>(shape), fraction,
                       normal)) {
            if (fraction < ray_.m_closestHitFraction) {
                // The normal is already in world space, which the true passed with the result
                // declares.
                btCollisionWorld::LocalRayResult hit(object, nullptr, normal, fraction);
                ray_.addSingleResult(hit, true);
            }
            return true;
        }
        btTransform a, b;
        a.setIdentity();
        b.setIdentity();
        a.setOrigin(from_);
        b.setOrigin(to_);
        btCollisionWorld::rayTestSingle(a, b, object, shape, object->getWorldTransform(), ray_);
        return true;
    }

    btVector3 from_, to_;
    physics_detail::ClosestRay& ray_;
};

}  // namespace

// Collects the broadphase proxies around the chassis once, so that the wheel rays can scan a short
// list instead of walking the tree again. The box kept in nearMin_ and nearMax_ tells castRay
// which rays the list can answer: a ray reaching outside it may meet objects that were not
// gathered.
void physics_detail::VehicleRaycaster::Gather(btScalar reach) {
    struct Collect final : btBroadphaseAabbCallback {
        std::vector<btBroadphaseProxy*>& out;
        explicit Collect(std::vector<btBroadphaseProxy*>& o) : out(o) {}
        bool process(const btBroadphaseProxy* proxy) override {
            out.push_back(const_cast<btBroadphaseProxy*>(proxy));
            return true;
        }
    };
    chassis_->getCollisionShape()->getAabb(chassis_->getWorldTransform(), nearMin_, nearMax_);
    const btVector3 margin(reach, reach, reach);
    nearMin_ -= margin;
    nearMax_ += margin;
    near_.clear();
    Collect collect(near_);
    world_->getBroadphase()->aabbTest(nearMin_, nearMax_, collect);
    gathered_ = true;
}

// Bullet calls this for a wheel's suspension ray. It scans the gathered list when the ray lies
// within the gathered box, and otherwise asks the broadphase. Both routes feed the same
// WheelRayWalk, so the nearest hit is chosen the same way. A null return means the wheel found no
// ground, and the result is then left untouched.
void* physics_detail::VehicleRaycaster::castRay(const btVector3& from, const btVector3& to,
                                                btVehicleRaycasterResult& result) {
    ClosestRay ray(from, to, chassis_, false);
    WheelRayWalk walk(from, to, ray);
    // Room for every wheel of the step: the first ray's length and a metre.
    if (!gathered_) Gather(from.distance(to) * 2 + 1);
    btVector3 lo = from, hi = from;
    lo.setMin(to);
    hi.setMax(to);
    const bool inside = lo.x() >= nearMin_.x() && lo.y() >= nearMin_.y() &&
                        lo.z() >= nearMin_.z() && hi.x() <= nearMax_.x() &&
                        hi.y() <= nearMax_.y() && hi.z() <= nearMax_.z();
    if (inside) {
        // What the tree walk would visit: leaves whose (stretched) bounds
        // the ray's own box touches.
        for (btBroadphaseProxy* proxy : near_) {
            // This cast holds only while the world uses Bullet's dynamic tree broadphase, whose
            // proxies carry a tree leaf. Another broadphase type would need a different way to
            // read the bounds.
            const btDbvtVolume& leaf = static_cast<btDbvtProxy*>(proxy)->leaf->volume;
            if (TestAabbAgainstAabb2(lo, hi, leaf.Mins(), leaf.Maxs()) && !walk.process(proxy))
                break;
        }
    } else {
        world_->getBroadphase()->rayTest(from, to, walk);
    }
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
    // The owner tag marks the chassis as belonging to a vehicle. CreateBody can still refuse the
    // definition, so its id is checked before a vehicle slot is taken, and a failure leaves no
    // half-made record.
    const BodyId body = CreateBody(bodyDef, physics_detail::Owner::Vehicle);
    if (!body) return {};
    btRigidBody* chassis = Find(body)->body.get();
    // The vehicle pushes its chassis itself; a sleeping chassis would ignore it.
    chassis->setActivationState(DISABLE_DEACTIVATION);

    const uint32_t slot = vehicles.Acquire();
    VehicleRecord& v = vehicles.records[slot];
    v.body = body;
    v.def = def;
    // The vehicle made below keeps a raw pointer to this raycaster, and both point at the chassis,
    // so the record has to hold the raycaster for as long as the vehicle.
    v.raycaster = std::make_unique<physics_detail::VehicleRaycaster>(world.get(), chassis);

    const btRaycastVehicle::btVehicleTuning tuning = BulletTuning(def);
    v.vehicle = std::make_unique<btRaycastVehicle>(tuning, chassis, v.raycaster.get());
    // Right, up and forward are the x, y and z axes. Forward must stay column 2, which the speed
    // calculations read from the chassis.
    v.vehicle->setCoordinateSystem(0, 1, 2);
    AddBulletWheels(*v.vehicle, def, tuning);
    world->addAction(v.vehicle.get());
    Find(body)->ownerSlot = slot;
    return vehicles.IdOf<VehicleId>(slot);
}

void PhysicsWorld::Impl::DestroyVehicle(uint32_t slot) {
    VehicleRecord& v = vehicles.records[slot];
    BodyRecord& body = *Find(v.body);
    // A disabled vehicle body takes no part in the step, so the action is taken out here just for
    // an enabled one.
    if (body.enabled) world->removeAction(v.vehicle.get());
    // Ids hold the slot plus one. The body's slot is read before Release because v refers to the
    // record being given up.
    const uint32_t bodySlot = v.body.index - 1;
    vehicles.Release(slot);
    DestroyBody(bodySlot);
}

void PhysicsWorld::Impl::DriveVehicles(float dt) {
    for (VehicleRecord& v : vehicles.records) {
        if (!v.alive) continue;
        const BodyRecord& body = *Find(v.body);
        if (!body.enabled) continue;
        v.raycaster->NewStep();
        const VehicleDef& d = v.def;
        btRigidBody& chassis = *body.body;
        btRaycastVehicle& vehicle = *v.vehicle;

        const btVector3 forward = chassis.getWorldTransform().getBasis().getColumn(2);
        // Velocity along the chassis' forward axis, so sideways sliding does not count; 10 m/s
        // straight ahead gives 36, and reversing gives a negative value.
        const float speedKmh = chassis.getLinearVelocity().dot(forward) * 3.6f;

        // Less lock at speed, and the wheels turn at a finite rate.
        const float target = v.steer * SteeringLock(d, speedKmh);
        // The largest change of angle in this step, in radians like the steering target: 180
        // degrees per second at a step of 1/60 s allows 3 degrees. Clamping the difference moves
        // the wheels towards the target without passing it.
        const float turn = glm::radians(d.steerSpeedDegrees) * dt;
        v.steerAngle += std::clamp(target - v.steerAngle, -turn, turn);

        float engine = 0;
        float brake = 0;
        // The throttle branches set either engine or brake, not both. The 1 km/h margin lets a
        // nearly stopped car drive off in the other direction: at throttle -0.5, a car doing 20
        // km/h gets half the brake force, while one doing 0.5 km/h gets half the reverse force.
        // The engine value is negative in reverse because the throttle is.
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
        // The foot brake comes after the throttle choice so that it overrides it, with full force
        // whatever the throttle.
        if (v.brake) {
            engine = 0;
            brake = d.brakeForce;
        }

        for (int i = 0; i < kWheels; ++i) {
            // The total is shared among the driven wheels: 4000 gives 2000 to each of two, or 1000
            // to each of four.
            float wheelEngine = IsDriven(d.drive, i) ? engine / DrivenCount(d.drive) : 0;
            float wheelBrake = brake / kWheels;
            if (v.handbrake && !IsFront(i)) {
                wheelEngine = 0;  // the library skips the brake of a driven wheel
                // The handbrake force is split over the two rear wheels, and the larger demand
                // wins rather than the sum. With a brake total of 8000 and a handbrake of 6000, a
                // rear wheel gets max(2000, 3000) = 3000.
                wheelBrake = std::max(wheelBrake, d.handbrakeForce / 2);
            }
            vehicle.setSteeringValue(IsFront(i) ? v.steerAngle : 0, i);
            vehicle.applyEngineForce(wheelEngine, i);
            // The library's brake is the most impulse a wheel may take per step.
            vehicle.setBrake(wheelBrake * dt, i);
        }

        const btVector3 velocity = chassis.getLinearVelocity();
        // Air drag grows with the square of the speed and points against the motion: at 20 m/s
        // with a coefficient of 0.5 it is 200. It uses the whole velocity, so sliding sideways is
        // slowed too.
        chassis.applyCentralForce(-velocity * velocity.length() * d.dragCoefficient);
        // Engine braking is proportional to forward speed in m/s and applies only while coasting
        // forward.
        if (v.throttle == 0 && !v.brake && speedKmh > 1)
            chassis.applyCentralForce(-forward * (speedKmh / 3.6f) * d.engineBraking);
    }
}

VehicleId PhysicsWorld::CreateVehicle(const VehicleDef& def) {
    return impl_->CreateVehicle(def);
}

void PhysicsWorld::DestroyVehicle(VehicleId id) {
    // Find rejects a stale id before its index is used; the slot may by then hold another vehicle.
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
    // NaN would pass through std::clamp, and DriveVehicles adds the steering difference to a
    // stored angle, which would then stay NaN. Non-finite input, infinity included, becomes 0.
    auto unit = [](float x) { return std::isfinite(x) ? std::clamp(x, -1.0f, 1.0f) : 0.0f; };
    v->throttle = unit(throttle);
    v->steer = unit(steer);
    v->brake = brake;
    v->handbrake = handbrake;
}

float PhysicsWorld::SpeedKmh(VehicleId id) const {
    const VehicleRecord* v = impl_->vehicles.Find(id);
    if (!v) return 0;
    // The body is not checked for null: a chassis lives as long as its vehicle, so a live vehicle
    // has one.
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
    // False asks for the chassis' current simulated transform instead of the interpolated one from
    // its motion state. The call rewrites the wheel that info refers to, so the reads below see
    // the new transform, and this const method does change state inside the vehicle.
    v->vehicle->updateWheelTransform(wheel, false);
    pose.position = physics_detail::ToGlm(info.m_worldTransform.getOrigin());
    pose.rotation = physics_detail::ToGlm(info.m_worldTransform.getRotation());
    return pose;
}

}  // namespace siren
