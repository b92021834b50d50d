// The world, its step and its bodies.
//
// Step order, the same every step:
//   1. clear the event arrays
//   2. forget the trigger contacts of the last step, and turn vehicle inputs
//      into wheel forces
//   3. one library step (collision, solver, integration, vehicles)
//   4. hold frozen axes at their values
//   5. gather touching pairs and turn changes since the last step into events
#include "platform/physics/physics_world.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>

#include "platform/core/log.h"
#include "platform/physics/detail/world_impl.h"

namespace siren {

using physics_detail::BodyRecord;
using physics_detail::Owner;
using physics_detail::ToBt;
using physics_detail::ToGlm;

namespace {

// Bullet keeps a body's transform at its mass centre, while callers speak of the body's origin;
// this turns the second into the first. With origin (0, 1, 0), no rotation and centerOfMass (0,
// -0.5, 0), the library gets (0, 0.5, 0). The rotation is normalised first because turning a
// vector by a quaternion that is not of unit length would also distort the offset.
btTransform CenterOfMassTransform(glm::vec3 origin, glm::quat rotation, glm::vec3 centerOfMass) {
    const glm::quat q = glm::normalize(rotation);
    return btTransform(ToBt(q), ToBt(origin + q * centerOfMass));
}

// Inverse of CenterOfMassTransform: takes the offset, turned by the body's current rotation, off
// the library's position. For static and kinematic bodies centerOfMass is zero, so both positions
// are the same.
glm::vec3 OriginOf(const BodyRecord& r) {
    const btTransform& t = r.body->getWorldTransform();
    return ToGlm(t.getOrigin()) - ToGlm(t.getRotation()) * r.centerOfMass;
}

// Bullet multiplies forces and impulses by this per world axis: 0 blocks an axis, 1 leaves it
// free. FreezePositionY alone gives (1, 0, 1).
btVector3 LinearFactor(Constraints c) {
    return {HasAll(c, Constraints::FreezePositionX) ? 0.0f : 1.0f,
            HasAll(c, Constraints::FreezePositionY) ? 0.0f : 1.0f,
            HasAll(c, Constraints::FreezePositionZ) ? 0.0f : 1.0f};
}

// The same mapping for turning: FreezeRotationX with FreezeRotationZ gives (0, 1, 0), a body that
// can only spin about y.
btVector3 AngularFactor(Constraints c) {
    return {HasAll(c, Constraints::FreezeRotationX) ? 0.0f : 1.0f,
            HasAll(c, Constraints::FreezeRotationY) ? 0.0f : 1.0f,
            HasAll(c, Constraints::FreezeRotationZ) ? 0.0f : 1.0f};
}

float Seconds(std::chrono::steady_clock::duration d) {
    return std::chrono::duration<float>(d).count();
}

}  // namespace

// ---------------------------------------------------------------------------
// The broadphase's short way

void physics_detail::StepBroadphase::setAabb(btBroadphaseProxy* absproxy, const btVector3& aabbMin,
                                             const btVector3& aabbMax, btDispatcher* dispatcher) {
    auto* proxy = static_cast<btDbvtProxy*>(absproxy);
    const btDbvtVolume aabb = btDbvtVolume::FromMM(aabbMin, aabbMax);
    // The short way holds only while the new bounds still fit the stretched leaf in the moving
    // tree. A proxy at STAGECOUNT sits in the tree of resting bodies and must be moved between
    // trees, and bounds that left the leaf need a tree update; both are left to the library.
    if (proxy->stage == STAGECOUNT || !proxy->leaf->volume.Contain(aabb)) {
        btDbvtBroadphase::setAabb(absproxy, aabbMin, aabbMax, dispatcher);
        return;
    }
    // What the library does for a body still inside its leaf: count the
    // call, keep the bounds, and move it to the front of this stage's list.
    ++m_updates_call;
    // A reference to the list head, because unlinking the first proxy has to change the head
    // itself. links[0] is the previous proxy and links[1] the next.
    btDbvtProxy*& from = m_stageRoots[proxy->stage];
    if (proxy->links[0])
        proxy->links[0]->links[1] = proxy->links[1];
    else
        from = proxy->links[1];
    if (proxy->links[1]) proxy->links[1]->links[0] = proxy->links[0];
    proxy->m_aabbMin = aabbMin;
    proxy->m_aabbMax = aabbMax;
    // Changed only after unlinking, since the old stage picked the list to unlink from. Being
    // relinked under the current stage keeps the proxy from being taken for a resting one when the
    // library moves proxies not updated lately to the other tree.
    proxy->stage = m_stageCurrent;
    btDbvtProxy*& to = m_stageRoots[m_stageCurrent];
    proxy->links[0] = nullptr;
    proxy->links[1] = to;
    if (to) to->links[0] = proxy;
    to = proxy;
}

// ---------------------------------------------------------------------------
// The library world's kinematic bookkeeping

void physics_detail::StepWorld::addRigidBody(btRigidBody* body, int group, int mask) {
    // The base call comes first so that the count below already includes this body.
    btDiscreteDynamicsWorld::addRigidBody(body, group, mask);
    // Room for every body there has been, which the scene's load makes: a
    // body switched on or rebuilt mid-mission grows neither list.
    const size_t bodies = size_t(getNumCollisionObjects());
    if (kinematic_.capacity() < bodies)
        kinematic_.reserve(std::max(bodies, 2 * kinematic_.capacity()));
    // steady_ is indexed by the user index, which CreateBody sets to the record's slot. Slot 10
    // with 8 entries grows the list to max(11, 16) = 16. A body with a negative index gets no
    // entry and takes the library's way in saveKinematicState.
    if (const int slot = body->getUserIndex(); slot >= 0 && size_t(slot) >= steady_.size())
        steady_.resize(std::max(size_t(slot) + 1, 2 * steady_.size()));
    // The kinematic flag is read here, so it must be set on the body before it is added; otherwise
    // the body would get no velocity from its moves.
    if (body->isKinematicObject()) kinematic_.push_back(body);
}

// The last entry fills the gap, so removal shifts nothing but does not keep the order of
// kinematic_. Bodies that are not kinematic are not found and leave the list alone.
void physics_detail::StepWorld::removeRigidBody(btRigidBody* body) {
    btDiscreteDynamicsWorld::removeRigidBody(body);
    if (auto it = std::find(kinematic_.begin(), kinematic_.end(), body); it != kinematic_.end()) {
        *it = kinematic_.back();
        kinematic_.pop_back();
    }
}

void physics_detail::StepWorld::saveKinematicState(btScalar timeStep) {
    if (timeStep == 0) return;  // as the library: no velocity from no time
    for (btRigidBody* body : kinematic_) {
        // The same two conditions the library checks for each of its objects; here only the listed
        // kinematic bodies are visited.
        if (body->getActivationState() == ISLAND_SLEEPING || !body->isKinematicObject()) continue;
        // Read in place: copies of both cost more than the sums below.
        const btTransform& now = body->getWorldTransform();
        const btTransform& before = body->getInterpolationWorldTransform();
        const int slot = body->getUserIndex();
        // The shortcut needs a body whose basis is exactly the one of the previous pose, and no
        // motion state, from which the library would first fetch the pose.
        const bool kept =
            body->getMotionState() == nullptr && slot >= 0 && now.getBasis() == before.getBasis();
        if (!kept) {
            body->saveKinematicState(timeStep);
            continue;
        }
        SteadyTurn& turn = steady_[size_t(slot)];
        // The stored turn is keyed by its basis and time step, not by the body. An entry left by
        // an earlier body in the same slot therefore either fails this test or still holds the
        // right answer.
        if (turn.timeStep != timeStep || !(turn.basis == now.getBasis())) {
            // The library's own answer for this turn, kept for the next steps.
            body->saveKinematicState(timeStep);
            turn = {now.getBasis(), body->getAngularVelocity(), timeStep};
            continue;
        }
        // The same arithmetic as the library's for the move; the turn's part
        // depends on the basis and the step alone.
        const btVector3 linear = (now.getOrigin() - before.getOrigin()) / timeStep;
        // A move of 0.1 in a step of 0.02 gives a speed of 5, which contacts use to push dynamic
        // bodies.
        body->setLinearVelocity(linear);
        body->setAngularVelocity(turn.angularVelocity);
        body->setInterpolationLinearVelocity(linear);
        body->setInterpolationAngularVelocity(turn.angularVelocity);
        // The present pose becomes the previous one. Without this the next step would measure this
        // move again, and a body that had stopped would still report a velocity.
        body->setInterpolationWorldTransform(now);
    }
}

// ---------------------------------------------------------------------------
// Impl: set-up and bodies

PhysicsWorld::Impl::Impl(const WorldDef& def) : gravity(def.gravity) {
    // Built in order of need: the dispatcher takes the configuration, and the world takes all four
    // helpers as plain pointers. They must outlive the world.
    configuration = std::make_unique<btDefaultCollisionConfiguration>();
    // Several contact points at once against planes; with one, a box landing
    // flat on the ground starts to spin.
    configuration->setPlaneConvexMultipointIterations();
    dispatcher = std::make_unique<btCollisionDispatcher>(configuration.get());
    broadphase = std::make_unique<physics_detail::StepBroadphase>();
    // Moving bounds are stretched ahead by twice their size, so a walker or a
    // car re-enters the tree every few dozen steps rather than every few:
    // each re-entry is a search of both trees. Longer stretches gain little
    // more and pair more bodies that never touch.
    broadphase->m_prediction = 2.0f;
    solver = std::make_unique<btSequentialImpulseConstraintSolver>();
    world = std::make_unique<physics_detail::StepWorld>(dispatcher.get(), broadphase.get(),
                                                        solver.get(), configuration.get());
    world->setGravity(ToBt(gravity));
    // Sleeping and static bodies keep their bounds; moving one refreshes it
    // by hand (Teleport), which spares a pass over every static box a step.
    world->setForceUpdateAllAabbs(false);

    // Clamped before the cast, as a negative int would turn into a huge size_t and the reserve
    // would fail.
    const auto bodyCapacity = static_cast<size_t>(std::max(def.bodyCapacity, 0));
    const auto eventCapacity = static_cast<size_t>(std::max(def.eventCapacity, 0));
    bodies.records.reserve(bodyCapacity);
    touching.reserve(eventCapacity);
    previousTouching.reserve(eventCapacity);
    collisionBegin.reserve(eventCapacity);
    collisionEnd.reserve(eventCapacity);
    triggerEnter.reserve(eventCapacity);
    triggerStay.reserve(eventCapacity);
    triggerExit.reserve(eventCapacity);
}

PhysicsWorld::Impl::~Impl() {
    // The library world must let go of everything before the records free it.
    for (auto& v : vehicles.records) {
        // Vehicle actions go before the bodies, since an action works on its chassis body.
        if (v.alive) world->removeAction(v.vehicle.get());
    }
    for (auto& r : bodies.records) {
        // A disabled body already left the library world in SetEnabled, so only enabled ones are
        // removed.
        if (r.alive && r.enabled) world->removeRigidBody(r.body.get());
    }
}

// Checks the definition before taking a slot, so a refused one costs nothing but the log line and
// a null id. Then the record, shape and library body are made in turn, each from the one before,
// and the body enters the world only once its flags are set.
BodyId PhysicsWorld::Impl::CreateBody(const BodyDef& def, Owner owner) {
    const std::string error = physics_detail::CheckBodyDef(def);
    if (!error.empty()) {
        Log::Error("PhysicsWorld: cannot create body: " + error);
        return {};
    }
    const uint32_t slot = bodies.Acquire();
    BodyRecord& r = bodies.records[slot];
    r.type = def.type;
    // Slots are reused, so a turn remembered for the slot's former body must not let
    // MoveKinematics skip setting the rotation.
    r.turnKnown = false;
    r.trigger = def.isTrigger;
    r.enabled = def.enabled;
    r.owner = owner;
    r.userData = def.userData;
    // A mass of zero is how Bullet knows a body that forces do not move, so a mass given for a
    // static or kinematic body is dropped.
    r.mass = def.type == BodyType::Dynamic ? def.mass : 0;
    r.centerOfMass = def.type == BodyType::Dynamic ? def.centerOfMass : glm::vec3{0};
    physics_detail::BuildShape(def, r);

    btVector3 inertia(0, 0, 0);
    if (r.mass > 0) r.shape->calculateLocalInertia(r.mass, inertia);
    // No motion state: poses are read from and written to the body directly, which also opens the
    // short way in StepWorld::saveKinematicState.
    btRigidBody::btRigidBodyConstructionInfo info(r.mass, nullptr, r.shape.get(), inertia);
    info.m_startWorldTransform = CenterOfMassTransform(def.position, def.rotation, r.centerOfMass);
    info.m_friction = def.friction;
    info.m_restitution = def.restitution;
    info.m_linearDamping = def.linearDamping;
    info.m_angularDamping = def.angularDamping;
    r.body = std::make_unique<btRigidBody>(info);
    // Leads from a library object back to its record. It is set before AddToWorld because
    // addRigidBody sizes steady_ by it.
    r.body->setUserIndex(static_cast<int>(slot));

    // Starts from the present flags because the constructor has already marked a body of zero mass
    // as static; writing fresh flags would lose that.
    int flags = r.body->getCollisionFlags();
    if (def.type == BodyType::Kinematic) flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
    if (def.isTrigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    r.body->setCollisionFlags(flags);
    // A sleeping kinematic body would stop reporting its motion to contacts.
    if (def.type == BodyType::Kinematic) r.body->setActivationState(DISABLE_DEACTIVATION);
    if (def.type == BodyType::Dynamic) {
        r.body->setLinearVelocity(ToBt(def.linearVelocity));
        r.body->setAngularVelocity(ToBt(def.angularVelocity));
    }
    ++liveBodies;
    // A body created disabled is complete but stays out of the library world until SetEnabled adds
    // it.
    if (r.enabled) AddToWorld(r);
    r.constraints = def.constraints;
    // Runs after the start velocities and pose are set, as it strips the velocity on frozen axes
    // and records the pose to hold.
    if (def.constraints != Constraints::None) ApplyConstraints(slot);
    return IdOf(slot);
}

// The body leaves the library world before its slot is given up. The slot also leaves constrained,
// or HoldFrozenAxes would go on to work on a released record or on the next body to take the slot.
void PhysicsWorld::Impl::DestroyBody(uint32_t slot) {
    BodyRecord& r = bodies.records[slot];
    if (r.enabled) RemoveFromWorld(r);
    std::erase(constrained, slot);
    bodies.Release(slot);
    --liveBodies;
}

// Type and trigger flag together choose the collision group and mask. Kinematic bodies fall
// through both branches below and keep the DISABLE_DEACTIVATION state from CreateBody.
void PhysicsWorld::Impl::AddToWorld(BodyRecord& r) {
    const int bodyClass = physics_detail::ClassOf(r.type, r.trigger);
    world->addRigidBody(r.body.get(), physics_detail::GroupOf(bodyClass),
                        physics_detail::MaskOf(bodyClass));
    if (r.type == BodyType::Dynamic) {
        r.body->setGravity(ToBt(gravity));
        // A body that fell asleep before it was disabled wakes here, since what it rested on may
        // have gone meanwhile.
        r.body->activate(true);
    } else if (r.type == BodyType::Static) {
        // Asleep, a static body is passed over by the library's refresh of bounds in each step.
        r.body->setActivationState(ISLAND_SLEEPING);
    }
}

void PhysicsWorld::Impl::RemoveFromWorld(BodyRecord& r) {
    world->removeRigidBody(r.body.get());
}

// Takes the pose of the mass centre, not of the origin; SetTransform converts it first. Velocities
// are left alone, so a dynamic body goes on moving as before from the new place.
void PhysicsWorld::Impl::Teleport(BodyRecord& r, const btTransform& t) {
    r.body->setWorldTransform(t);
    // MoveKinematics' short way keeps the basis the body has, and that may just have changed, so
    // the next move must set the rotation in full.
    r.turnKnown = false;
    // Same previous pose: a kinematic body reads no velocity from a teleport.
    r.body->setInterpolationWorldTransform(t);
    // Frozen axes are held at the new place from now on; with the old values the next step would
    // pull the body back.
    r.frozenOrigin = ToGlm(t.getOrigin());
    r.frozenBasis = ToGlm(t.getBasis());
    if (r.enabled) world->updateSingleAabb(r.body.get());
    if (r.type == BodyType::Dynamic) r.body->activate();
}

// ---------------------------------------------------------------------------
// Impl: constraints

void PhysicsWorld::Impl::ApplyConstraints(uint32_t slot) {
    // Safe to repeat for the same slot. Bodies that are not dynamic keep the flags in their
    // record, but nothing acts on them.
    BodyRecord& r = bodies.records[slot];
    if (r.type != BodyType::Dynamic) return;
    const Constraints c = r.constraints;
    btRigidBody& body = *r.body;
    body.setLinearFactor(LinearFactor(c));
    body.setAngularFactor(AngularFactor(c));
    // The factors scale only later forces and impulses, so velocity already present on a frozen
    // axis is removed by hand.
    body.setLinearVelocity(body.getLinearVelocity() * LinearFactor(c));
    body.setAngularVelocity(body.getAngularVelocity() * AngularFactor(c));
    // The pose at this moment is the one HoldFrozenAxes restores, so setting constraints again
    // freezes the body where it is now.
    r.frozenOrigin = ToGlm(body.getWorldTransform().getOrigin());
    r.frozenBasis = ToGlm(body.getWorldTransform().getBasis());
    body.activate();
    // A slot is listed once at most, so changing the flags of a constrained body adds no second
    // entry.
    const bool listed =
        std::find(constrained.begin(), constrained.end(), slot) != constrained.end();
    if (c == Constraints::None) {
        std::erase(constrained, slot);
    } else if (!listed) {
        constrained.push_back(slot);
    }
}

// The factors keep forces and impulses off frozen axes, but contact position
// correction still nudges the body; put those coordinates back.
void PhysicsWorld::Impl::HoldFrozenAxes() {
    for (uint32_t slot : constrained) {
        BodyRecord& r = bodies.records[slot];
        btRigidBody& body = *r.body;
        // A sleeping body was not moved by the step, and a disabled one took no part in it.
        if (!r.enabled || !body.isActive()) continue;
        const Constraints c = r.constraints;
        btTransform t = body.getWorldTransform();
        btVector3 origin = t.getOrigin();
        btVector3 linear = body.getLinearVelocity();
        btVector3 angular = body.getAngularVelocity();
        const Constraints positionAxes[] = {Constraints::FreezePositionX,
                                            Constraints::FreezePositionY,
                                            Constraints::FreezePositionZ};
        const Constraints rotationAxes[] = {Constraints::FreezeRotationX,
                                            Constraints::FreezeRotationY,
                                            Constraints::FreezeRotationZ};
        for (int axis = 0; axis < 3; ++axis) {
            if (HasAll(c, positionAxes[axis])) {
                // Example: with FreezePositionY held at 2, a body nudged to y = 2.003 returns to 2
                // with no y velocity, while x and z keep what the solver gave them. The value held
                // is the mass centre's, not the origin's.
                origin[axis] = r.frozenOrigin[axis];
                linear[axis] = 0;
            }
            if (HasAll(c, rotationAxes[axis])) angular[axis] = 0;
        }
        t.setOrigin(origin);
        // With one axis free the held orientation is not defined; only a
        // fully frozen rotation is put back.
        if (HasAll(c, Constraints::FreezeRotation)) t.setBasis(ToBt(r.frozenBasis));
        body.setWorldTransform(t);
        // The previous pose is corrected too, so that the library does not keep the nudged one as
        // its starting point.
        body.setInterpolationWorldTransform(t);
        body.setLinearVelocity(linear);
        body.setAngularVelocity(angular);
    }
}

// ---------------------------------------------------------------------------
// PhysicsWorld

PhysicsWorld::PhysicsWorld(const WorldDef& def) : impl_(std::make_unique<Impl>(def)) {}
// Defined here, where Impl is a complete type, because unique_ptr must be able to delete it. A
// moved-from world has a null impl_ and may only be assigned to or destroyed.
PhysicsWorld::~PhysicsWorld() = default;
PhysicsWorld::PhysicsWorld(PhysicsWorld&&) noexcept = default;
PhysicsWorld& PhysicsWorld::operator=(PhysicsWorld&&) noexcept = default;

void PhysicsWorld::Step(float dt) {
    using Clock = std::chrono::steady_clock;
    Impl& w = *impl_;
    // Cleared ahead of the check on dt, so a skipped step reports no events instead of those of
    // the step before. clear() keeps the capacity, so refilling the arrays need not allocate.
    w.collisionBegin.clear();
    w.collisionEnd.clear();
    w.triggerEnter.clear();
    w.triggerStay.clear();
    w.triggerExit.clear();
    if (!std::isfinite(dt) || dt <= 0) {
        Log::Error("PhysicsWorld: Step needs a time step above zero, got " + std::to_string(dt) +
                   "; the step was skipped");
        return;
    }
    // With timing off every reading is the same zero time point, so all the differences in the
    // profile come out as 0 and no clock is read.
    const auto now = [&] { return w.timing ? Clock::now() : Clock::time_point{}; };
    const auto start = now();
    w.ForgetTriggerContacts();
    w.DriveVehicles(dt);
    // No substeps: the frame loop already steps at a fixed rate.
    w.world->stepSimulation(dt, 0, dt);
    const auto simulated = now();
    w.HoldFrozenAxes();
    const auto held = now();
    w.GatherTouching();
    w.EmitEvents();
    const auto done = now();
    // In StepProfile's order: total, simulate, constraints, events. The simulate part also covers
    // forgetting trigger contacts and driving vehicles, as both run after start.
    w.profile = {Seconds(done - start), Seconds(simulated - start), Seconds(held - simulated),
                 Seconds(done - held)};
}

void PhysicsWorld::SetTiming(bool on) {
    impl_->timing = on;
    // Drops the old numbers, so none from an earlier timed step are read after a switch.
    impl_->profile = {};
}

// Holds what the last Step gathered; the next call to Step clears it.
CollisionEvents PhysicsWorld::GetCollisionEvents() const {
    return {impl_->collisionBegin, impl_->collisionEnd};
}

TriggerEvents PhysicsWorld::GetTriggerEvents() const {
    return {impl_->triggerEnter, impl_->triggerStay, impl_->triggerExit};
}

const StepProfile& PhysicsWorld::GetProfile() const {
    return impl_->profile;
}

void PhysicsWorld::SetGravity(glm::vec3 gravity) {
    impl_->gravity = gravity;
    impl_->world->setGravity(ToBt(gravity));
    // The library only updates awake bodies; sleeping ones would wake with the old pull.
    for (auto& r : impl_->bodies.records) {
        // Disabled bodies are included, as they are alive too. Setting the pull does not wake a
        // sleeping body.
        if (r.alive && r.type == BodyType::Dynamic) r.body->setGravity(ToBt(gravity));
    }
}

glm::vec3 PhysicsWorld::GetGravity() const {
    return impl_->gravity;
}

BodyId PhysicsWorld::CreateBody(const BodyDef& def) {
    return impl_->CreateBody(def, Owner::None);
}

// A stale or null id is ignored without a message. A body made for a character or vehicle is
// refused, as its owner still relies on it.
void PhysicsWorld::DestroyBody(BodyId id) {
    const BodyRecord* r = impl_->Find(id);
    if (!r) return;
    if (r->owner != Owner::None) {
        Log::Error(
            "PhysicsWorld: DestroyBody on the body of a character or vehicle; destroy the "
            "character or vehicle instead");
        return;
    }
    // Ids count from 1 so that 0 can mean null; the slot is one less, so id index 5 is record 4.
    impl_->DestroyBody(id.index - 1);
}

bool PhysicsWorld::IsValid(BodyId id) const {
    return impl_->Find(id) != nullptr;
}

int PhysicsWorld::BodyCount() const {
    return impl_->liveBodies;
}

// An id that does not resolve answers Static, the same as a real static body; IsValid tells them
// apart.
BodyType PhysicsWorld::GetType(BodyId id) const {
    const BodyRecord* r = impl_->Find(id);
    return r ? r->type : BodyType::Static;
}

bool PhysicsWorld::IsTrigger(BodyId id) const {
    const BodyRecord* r = impl_->Find(id);
    return r && r->trigger;
}

uint64_t PhysicsWorld::GetUserData(BodyId id) const {
    const BodyRecord* r = impl_->Find(id);
    return r ? r->userData : 0;
}

void PhysicsWorld::SetUserData(BodyId id, uint64_t userData) {
    if (BodyRecord* r = impl_->Find(id)) r->userData = userData;
}

float PhysicsWorld::GetMass(BodyId id) const {
    const BodyRecord* r = impl_->Find(id);
    return r ? r->mass : 0;
}

void PhysicsWorld::SetEnabled(BodyId id, bool enabled) {
    BodyRecord* r = impl_->Find(id);
    // Asking for the present state does nothing, so a body is neither added to the library world
    // twice nor removed twice.
    if (!r || r->enabled == enabled) return;
    r->enabled = enabled;
    btRaycastVehicle* vehicle =
        r->owner == Owner::Vehicle ? impl_->vehicles.records[r->ownerSlot].vehicle.get() : nullptr;
    // A vehicle's action is added after its chassis and removed before it, so the library never
    // holds an action whose chassis is out of the world.
    if (enabled) {
        impl_->AddToWorld(*r);
        if (vehicle) impl_->world->addAction(vehicle);
    } else {
        if (vehicle) impl_->world->removeAction(vehicle);
        impl_->RemoveFromWorld(*r);
    }
}

bool PhysicsWorld::IsEnabled(BodyId id) const {
    const BodyRecord* r = impl_->Find(id);
    return r && r->enabled;
}

// Gives the origin the caller placed, with the mass centre's offset taken off again; zero for a
// stale id.
glm::vec3 PhysicsWorld::GetPosition(BodyId id) const {
    const BodyRecord* r = impl_->Find(id);
    return r ? OriginOf(*r) : glm::vec3{0};
}

glm::quat PhysicsWorld::GetRotation(BodyId id) const {
    const BodyRecord* r = impl_->Find(id);
    return r ? ToGlm(r->body->getWorldTransform().getRotation()) : glm::quat{1, 0, 0, 0};
}

void PhysicsWorld::SetPosition(BodyId id, glm::vec3 position) {
    if (impl_->Find(id)) SetTransform(id, position, GetRotation(id));
}

void PhysicsWorld::SetRotation(BodyId id, glm::quat rotation) {
    if (impl_->Find(id)) SetTransform(id, GetPosition(id), rotation);
}

// A jump, not a motion: a kinematic body moved this way pushes nothing with the speed of the move.
// Use MoveKinematic for that.
void PhysicsWorld::SetTransform(BodyId id, glm::vec3 position, glm::quat rotation) {
    BodyRecord* r = impl_->Find(id);
    if (!r) return;
    impl_->Teleport(*r, CenterOfMassTransform(position, rotation, r->centerOfMass));
}

void PhysicsWorld::MoveKinematic(BodyId id, glm::vec3 position, glm::quat rotation) {
    const KinematicMove move{id, position, rotation};
    MoveKinematics({&move, 1});
}

// Meant to be called before Step, which derives each body's velocity from the distance between its
// last pose and the one set here. Stale ids are skipped. Bounds are not refreshed here, since
// kinematic bodies never sleep and the step does it.
void PhysicsWorld::MoveKinematics(std::span<const KinematicMove> moves) {
    for (const KinematicMove& m : moves) {
        BodyRecord* r = impl_->Find(m.id);
        if (!r) continue;
        // Static and dynamic bodies have no such derived motion, so they are teleported.
        if (r->type != BodyType::Kinematic) {
            SetTransform(m.id, m.position, m.rotation);
            continue;
        }
        // Only the target pose: the step reads the velocity from the last one.
        btRigidBody& body = *r->body;
        // Compares with the rotation as the caller gave it, before normalising, so an unchanged
        // turn skips the conversion. The basis then stays the same to the last bit, which is what
        // the short way in saveKinematicState looks for.
        if (r->turnKnown && m.rotation == r->givenTurn) {
            btTransform& t = body.getWorldTransform();
            t.setOrigin(ToBt(m.position + r->placedOffset));
            body.setWorldTransform(t);  // in place, but counted as a change
            continue;
        }
        body.setWorldTransform(CenterOfMassTransform(m.position, m.rotation, r->centerOfMass));
        r->turnKnown = true;
        r->givenTurn = m.rotation;
        r->placedTurn = glm::normalize(m.rotation);
        r->placedOffset = r->placedTurn * r->centerOfMass;
    }
}

glm::vec3 PhysicsWorld::GetLinearVelocity(BodyId id) const {
    const BodyRecord* r = impl_->Find(id);
    return r ? ToGlm(r->body->getLinearVelocity()) : glm::vec3{0};
}

glm::vec3 PhysicsWorld::GetAngularVelocity(BodyId id) const {
    const BodyRecord* r = impl_->Find(id);
    return r ? ToGlm(r->body->getAngularVelocity()) : glm::vec3{0};
}

void PhysicsWorld::SetLinearVelocity(BodyId id, glm::vec3 velocity) {
    BodyRecord* r = impl_->Find(id);
    if (!r || r->type != BodyType::Dynamic) return;
    // The factor keeps frozen axes still: (3, 4, 0) on a body with FreezePositionY becomes (3, 0,
    // 0). Without activate() a sleeping body would not start to move.
    r->body->setLinearVelocity(ToBt(velocity) * r->body->getLinearFactor());
    r->body->activate();
}

void PhysicsWorld::SetAngularVelocity(BodyId id, glm::vec3 velocity) {
    BodyRecord* r = impl_->Find(id);
    if (!r || r->type != BodyType::Dynamic) return;
    r->body->setAngularVelocity(ToBt(velocity) * r->body->getAngularFactor());
    r->body->activate();
}

// The force adds up with others until the next step uses it, and the library then clears it, so a
// lasting push needs a call per step. A force of 10 on mass 2 over a step of 0.02 adds a speed of
// 0.1.
void PhysicsWorld::AddForce(BodyId id, glm::vec3 force) {
    BodyRecord* r = impl_->Find(id);
    if (!r || r->type != BodyType::Dynamic) return;
    r->body->applyCentralForce(ToBt(force));
    r->body->activate();
}

void PhysicsWorld::AddTorque(BodyId id, glm::vec3 torque) {
    BodyRecord* r = impl_->Find(id);
    if (!r || r->type != BodyType::Dynamic) return;
    r->body->applyTorque(ToBt(torque));
    r->body->activate();
}

// Changes the velocity at once, whatever the step's length: an impulse of 10 on mass 2 adds a
// speed of 5.
void PhysicsWorld::AddImpulse(BodyId id, glm::vec3 impulse) {
    BodyRecord* r = impl_->Find(id);
    if (!r || r->type != BodyType::Dynamic) return;
    r->body->applyCentralImpulse(ToBt(impulse));
    r->body->activate();
}

void PhysicsWorld::SetConstraints(BodyId id, Constraints constraints) {
    BodyRecord* r = impl_->Find(id);
    if (!r) return;
    // The mask drops bits that name no axis.
    r->constraints = constraints & Constraints::FreezeAll;
    impl_->ApplyConstraints(id.index - 1);
}

Constraints PhysicsWorld::GetConstraints(BodyId id) const {
    const BodyRecord* r = impl_->Find(id);
    return r ? r->constraints : Constraints::None;
}

// Finds the nearest body on the segment from..to; empty when nothing is hit or the segment cannot
// be used.
std::optional<RayHit> PhysicsWorld::Raycast(glm::vec3 from, glm::vec3 to,
                                            const RayFilter& filter) const {
    const glm::vec3 span = to - from;
    // The limit is on the squared length, so segments shorter than about 1e-6 are refused: they
    // have no usable direction. Infinite or NaN ends, and lengths whose square overflows, fail the
    // first test.
    if (!std::isfinite(glm::dot(span, span)) || glm::dot(span, span) < 1e-12f) return {};
    // A null or stale id resolves to no record, and then no body is left out.
    const BodyRecord* ignore = impl_->Find(filter.ignore);
    physics_detail::ClosestRay ray(ToBt(from), ToBt(to), ignore ? ignore->body.get() : nullptr,
                                   filter.hitTriggers);
    impl_->world->rayTest(ToBt(from), ToBt(to), ray);
    if (!ray.hasHit()) return {};
    RayHit hit;
    hit.body = impl_->IdOf(Impl::SlotOf(ray.m_collisionObject));
    hit.point = ToGlm(ray.m_hitPointWorld);
    hit.normal = ToGlm(ray.m_hitNormalWorld.normalized());
    // The share of the segment covered before the hit: 0.25 on a segment 10 long means 2.5 from
    // its start.
    hit.fraction = ray.m_closestHitFraction;
    return hit;
}

}  // namespace siren
