// One physics step of a city, three ways: the engine's fixed step (objects
// with physics components: body sync, PhysicsWorld::Step, transforms and
// contact callbacks), PhysicsWorld::Step alone, and a bare library step of
// the same world built directly with the library.
//
// The city: a ground plane, a 20 x 20 grid of blocks with a building on all
// but 20 of them; in each empty lot a police car drives circles through five
// trigger zones. 200 pedestrians walk to and fro in the streets. All use the
// same library settings (collision classes, plane contacts, bounds refresh),
// so the ratios are the cost of our layers alone.
//
// A second world is shaped like the game's: one big ground box, colliders
// nested one to three levels under the objects whose bodies they make, two
// police cars with sensor triggers that follow them, and walking citizens.
//
// Prints
//   ratio physics_engine_step <engine / bare> target <=1.2
//   ratio physics_step <PhysicsWorld / bare> target <=1.2
//   ratio physics_game_shape <engine / bare, game-shaped world> target <=1.15
// the engine step's cost against a 60 Hz frame, and the allocations an
// engine step makes once warmed up (there should be none).
#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "bench/count_allocations.h"
#include "bench/ratio.h"
#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/physics/bullet_vehicle.h"
#include "platform/physics/physics_components.h"
#include "platform/physics/physics_service.h"
#include "platform/physics/physics_world.h"
#include "vehicle/vehicle_controller.h"

namespace {

using siren::BodyDef;
using siren::BodyId;
using siren::BodyType;
using siren::PhysicsWorld;
using siren::ShapeDef;
using siren::VehicleDef;
using siren::VehicleId;

// Builds the same scene several times from shared plain data and times one 0.02 s step of each
// build. BuildCity and BuildGameShape hold the layout; the builders turn it into a PhysicsWorld, a
// bare Bullet world or engine objects, and their Step methods set car inputs and walker positions
// before the simulation moves on. The path and throttle functions are shared, so the builds carry
// the same load. Each benchmark warms its world up before the timed loop. main runs the benchmarks
// first, then counts allocations on fresh engine worlds, and its exit code follows from those
// counts, not from the ratios.
constexpr float kStep = 0.02f;
constexpr int kGrid = 20;
// Buildings are 20 wide, twice kBuildingHalf, which leaves streets 12 wide between them.
constexpr float kPitch = 32;  // block plus street
constexpr float kBuildingHalf = 10;
// Used in the printed summary only. The real number of cars is the number of lots, one for each
// grid row, so this has to change together with kGrid.
constexpr int kVehicles = 20;
constexpr int kTriggersPerLot = 5;
constexpr int kPedestrians = 200;
// Shared by the trigger ring and the cars' starting points; kSteer has to be retuned with it, or
// the cars drive past the triggers.
constexpr float kCircleRadius = 10.5f;
constexpr float kSteer = 0.45f;  // gives about that radius at cruising speed
constexpr float kCruiseKmh = 25;
constexpr int kWarmUpSteps = 100;

// --- The city, as plain data both builders read ---------------------------

struct Building {
    // The centre's height equals the half height, so each building stands on the ground at y = 0.
    glm::vec3 centre, half;
};
struct Lot {
    glm::vec3 centre;
};
struct Pedestrian {
    glm::vec3 home;
    // Shifts the walker's sine, so that the walkers do not all turn round in the same step.
    float phase;
};

// Not changed once built. The builders keep a reference to it and read the walkers' paths in every
// step, so it must outlive them.
struct City {
    std::vector<Building> buildings;
    std::vector<Lot> lots;
    std::vector<glm::vec3> triggers;
    std::vector<Pedestrian> pedestrians;
};

City BuildCity() {
    City city;
    for (int i = 0; i < kGrid; ++i) {
        for (int j = 0; j < kGrid; ++j) {
            const glm::vec3 centre{i * kPitch, 0, j * kPitch};
            // As j is below kGrid, the left side is just j, so each row i has exactly one lot, in
            // column 7i mod 20: row 0 has it at 0, row 1 at 7, row 2 at 14, row 3 at 1. That makes
            // 20 lots and 380 buildings.
            if ((i * kGrid + j) % kGrid == (i * 7) % kGrid) {
                city.lots.push_back({centre});
                continue;
            }
            // A half height of 4, 7, 10, 13 or 16. For i = 1, j = 0 the remainder of 13 by 5 is 3,
            // so the half height is 13 and the building is 26 tall.
            const float height = 4 + static_cast<float>((i * 13 + j * 7) % 5) * 3;
            city.buildings.push_back({centre + glm::vec3{0, height, 0},
                                      glm::vec3{kBuildingHalf, height, kBuildingHalf}});
        }
    }
    for (const Lot& lot : city.lots) {
        for (int k = 0; k < kTriggersPerLot; ++k) {
            // Spaces the triggers 72 degrees apart on the car's circle, starting on the +X side.
            // The car starts at 180 degrees, midway between those at 144 and 216.
            const float a = glm::two_pi<float>() * k / kTriggersPerLot;
            city.triggers.push_back(lot.centre + glm::vec3{std::cos(a) * kCircleRadius, 1,
                                                           std::sin(a) * kCircleRadius});
        }
    }
    for (int p = 0; p < kPedestrians; ++p) {
        // On the street lines between blocks, spread over the grid.
        const int street = p % (kGrid - 1);
        const int along = (p * 7) % kGrid;
        city.pedestrians.push_back(
            {{(street + 0.5f) * kPitch, 0.9f, along * kPitch + 4.0f * (p % 3)}, 0.37f * p});
    }
    return city;
}

glm::vec3 PedestrianAt(const Pedestrian& p, float t) {
    // A function of time alone, so builds at the same time have their walkers in the same places.
    // The walk reaches 5 to either side with a top speed of 5 * 0.8 = 4 per second, and repeats
    // after about 7.85 s.
    return p.home + glm::vec3{0, 0, 5 * std::sin(0.8f * t + p.phase)};
}

// A car starts on its lot's circle, heading along it (clockwise seen from above).
glm::vec3 CarStart(const Lot& lot) {
    // On the -X side the circle's tangent runs along Z, the car's forward axis, so the car needs
    // no starting rotation.
    return lot.centre + glm::vec3{-kCircleRadius, 1.2f, 0};
}

float Throttle(float speedKmh) {
    // On or off, with no braking: 24.9 km/h gives half throttle, 25 gives none and lets the car
    // roll until it is slower again.
    return speedKmh < kCruiseKmh ? 0.5f : 0;
}

// A bare Bullet car driven as the vehicle layer drives ours: the same
// speed-dependent steering lock and throttle, so both drive the same circles.
void DriveBare(btRaycastVehicle& car, const VehicleDef& d) {
    const float speed = car.getCurrentSpeedKmHour();
    const float steer = kSteer * SteeringLock(d, speed);
    // The force is split over the two driven wheels, 2 and 3. At half throttle each of them gets a
    // quarter of engineForce.
    const float engine = Throttle(speed) * d.engineForce / 2;
    car.setSteeringValue(steer, 0);
    car.setSteeringValue(steer, 1);
    car.applyEngineForce(engine, 2);
    car.applyEngineForce(engine, 3);
}

// --- Ours ------------------------------------------------------------------

struct OurCity {
    PhysicsWorld world;
    std::vector<VehicleId> cars;
    std::vector<BodyId> pedestrians;
    // Entry i of pedestrians above is the body of walker i in this city; Step relies on the two
    // lists having the same order.
    const City& city;
    float t = 0;
    // Sums the events read in Step. BM_PhysicsWorldStep sets it to zero after the warm-up, so its
    // average covers timed steps only.
    size_t events = 0;

    explicit OurCity(const City& c) : city(c) {
        BodyDef ground;
        ground.type = BodyType::Static;
        ground.shapes = {ShapeDef::Plane()};
        (void)world.CreateBody(ground);
        for (const Building& b : city.buildings) {
            BodyDef def;
            def.type = BodyType::Static;
            def.position = b.centre;
            def.shapes = {ShapeDef::Box(b.half)};
            (void)world.CreateBody(def);
        }
        for (glm::vec3 at : city.triggers) {
            BodyDef def;
            def.type = BodyType::Static;
            def.position = at;
            def.shapes = {ShapeDef::Box({1.5f, 1, 1.5f})};
            def.isTrigger = true;
            (void)world.CreateBody(def);
        }
        for (const Pedestrian& p : city.pedestrians) {
            BodyDef def;
            def.type = BodyType::Kinematic;
            def.position = PedestrianAt(p, 0);
            def.shapes = {ShapeDef::Capsule(0.3f, 1.8f)};
            pedestrians.push_back(world.CreateBody(def));
        }
        for (const Lot& lot : city.lots) {
            VehicleDef def = VehicleDef::PoliceCar();
            def.position = CarStart(lot);
            cars.push_back(world.CreateVehicle(def));
        }
    }

    void Step() {
        // Time moves first, so the walkers are sent to where they should be at the end of this
        // step.
        t += kStep;
        for (VehicleId car : cars) {
            world.SetInput(car, Throttle(world.SpeedKmh(car)), kSteer, false, false);
        }
        for (size_t i = 0; i < pedestrians.size(); ++i) {
            world.MoveKinematic(pedestrians[i], PedestrianAt(city.pedestrians[i], t),
                                glm::quat{1, 0, 0, 0});
        }
        world.Step(kStep);
        // Fetching the events is part of the timed step here, as a user of PhysicsWorld would have
        // to do it too.
        const auto collisions = world.GetCollisionEvents();
        const auto triggers = world.GetTriggerEvents();
        events += collisions.begin.size() + collisions.end.size() + triggers.enter.size() +
                  triggers.stay.size() + triggers.exit.size();
    }
};

// --- Bare library ------------------------------------------------------------

// The same collision classes as PhysicsWorld: no pairs between two static
// bodies, none between two non-dynamic solids, triggers see all that moves.
int ClassOf(BodyType type, bool trigger) {
    // Gives 0 to 2 for solid bodies and 3 to 5 for triggers, so the remainder by 3 gives back the
    // type and c >= 3 tells a trigger. This depends on the numeric order of BodyType: static,
    // kinematic, dynamic.
    return static_cast<int>(type) + (trigger ? 3 : 0);
}
bool PairWanted(int a, int b) {
    const int ta = a % 3, tb = b % 3;  // 0 static, 1 kinematic, 2 dynamic
    // This test comes first, so a static trigger does not pair with a static building either.
    // After it, a dynamic body on either side is enough; what remains, such as a kinematic walker,
    // pairs only if one side is a trigger: 1 with 3 is wanted, 1 with 0 is not.
    if (ta == 0 && tb == 0) return false;
    if (ta == 2 || tb == 2) return true;
    return a >= 3 || b >= 3;
}
int MaskOf(int c) {
    int mask = 0;
    // One bit for each class wanted. A static solid, class 0, pairs with 2, 4 and 5, so its mask
    // is 4 + 16 + 32 = 52. Bullet checks both bodies' masks, which works because PairWanted gives
    // the same answer in either order.
    for (int o = 0; o < 6; ++o) mask |= PairWanted(c, o) ? 1 << o : 0;
    return mask;
}

// Wheel rays as the vehicle layer casts them: in the dynamic class, so that
// the classes above let them hit the ground, and past the own chassis and
// triggers.
class BareRaycaster final : public btVehicleRaycaster {
public:
    explicit BareRaycaster(btCollisionWorld* world) : world_(world) {}
    // Called by AddCar before the first step. Until then no body is skipped, and a wheel ray could
    // hit the car it belongs to.
    void SetChassis(const btCollisionObject* chassis) { chassis_ = chassis; }

    void* castRay(const btVector3& from, const btVector3& to,
                  btVehicleRaycasterResult& result) override {
        struct Ray : btCollisionWorld::ClosestRayResultCallback {
            Ray(const btVector3& a, const btVector3& b, const btCollisionObject* skip)
                : ClosestRayResultCallback(a, b), skip_(skip) {}
            // Replaces Bullet's own group and mask test. A ray passes through the skipped chassis
            // and through bodies flagged CF_NO_CONTACT_RESPONSE, the flag that Add sets on
            // triggers.
            bool needsCollision(btBroadphaseProxy* proxy) const override {
                const auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
                return o != skip_ && o->hasContactResponse();
            }
            const btCollisionObject* skip_;
        } ray(from, to, chassis_);
        world_->rayTest(from, to, ray);
        // A null result tells btRaycastVehicle that the wheel touches nothing; any other pointer
        // means a hit, with the details in result.
        if (!ray.hasHit()) return nullptr;
        result.m_hitPointInWorld = ray.m_hitPointWorld;
        result.m_hitNormalInWorld = ray.m_hitNormalWorld.normalized();
        result.m_distFraction = ray.m_closestHitFraction;
        return const_cast<btCollisionObject*>(ray.m_collisionObject);
    }

private:
    btCollisionWorld* world_;
    const btCollisionObject* chassis_ = nullptr;
};

// Owns a complete Bullet world. Bullet keeps plain pointers to all these parts, so the order of
// the members matters: they are destroyed from the last to the first, cars before their
// raycasters, bodies before their shapes, and the world before the solver, broadphase and
// dispatcher it uses.
struct BareCity {
    std::unique_ptr<btDefaultCollisionConfiguration> configuration;
    std::unique_ptr<btCollisionDispatcher> dispatcher;
    std::unique_ptr<btDbvtBroadphase> broadphase;
    std::unique_ptr<btSequentialImpulseConstraintSolver> solver;
    std::unique_ptr<btDiscreteDynamicsWorld> world;
    std::vector<std::unique_ptr<btCollisionShape>> shapes;
    std::vector<std::unique_ptr<btRigidBody>> bodies;
    std::vector<btRigidBody*> pedestrians;
    std::vector<std::unique_ptr<BareRaycaster>> raycasters;
    std::vector<std::unique_ptr<btRaycastVehicle>> cars;
    const City& city;
    float t = 0;

    // Without the plane, and with an empty city, this sets up a world with gravity and nothing in
    // it, which BareGame then fills.
    explicit BareCity(const City& c, bool plane = true) : city(c) {
        configuration = std::make_unique<btDefaultCollisionConfiguration>();
        // Lets a convex shape gather several contact points on the plane in one step instead of
        // building them up over several.
        configuration->setPlaneConvexMultipointIterations();
        dispatcher = std::make_unique<btCollisionDispatcher>(configuration.get());
        broadphase = std::make_unique<btDbvtBroadphase>();
        solver = std::make_unique<btSequentialImpulseConstraintSolver>();
        world = std::make_unique<btDiscreteDynamicsWorld>(dispatcher.get(), broadphase.get(),
                                                          solver.get(), configuration.get());
        world->setGravity({0, -9.81f, 0});
        // Only active bodies get their bounds refreshed in a step. Add puts static bodies to
        // sleep, so the hundreds of buildings and triggers cost nothing here.
        world->setForceUpdateAllAabbs(false);

        if (plane)
            Add(0, std::make_unique<btStaticPlaneShape>(btVector3(0, 1, 0), 0), {0, 0, 0},
                BodyType::Static, false);
        for (const Building& b : city.buildings) {
            Add(0, std::make_unique<btBoxShape>(btVector3(b.half.x, b.half.y, b.half.z)),
                {b.centre.x, b.centre.y, b.centre.z}, BodyType::Static, false);
        }
        for (glm::vec3 at : city.triggers) {
            Add(0, std::make_unique<btBoxShape>(btVector3(1.5f, 1, 1.5f)), {at.x, at.y, at.z},
                BodyType::Static, true);
        }
        for (const Pedestrian& p : city.pedestrians) {
            const glm::vec3 at = PedestrianAt(p, 0);
            // Bullet's capsule height leaves out the two round ends: 1.2 + 2 * 0.3 = 1.8, the
            // figure the other builds give.
            pedestrians.push_back(Add(0, std::make_unique<btCapsuleShape>(0.3f, 1.2f),
                                      {at.x, at.y, at.z}, BodyType::Kinematic, false));
        }
        for (const Lot& lot : city.lots) AddCar(lot);
    }

    ~BareCity() {
        // The world is destroyed after the cars and bodies, and its destructor goes through the
        // objects it still lists. Taking them out first keeps it from touching freed memory.
        for (auto& car : cars) world->removeAction(car.get());
        for (auto& body : bodies) world->removeRigidBody(body.get());
    }

    // Creates a body, puts it in the world and takes ownership of the shape. The returned pointer
    // stays valid as long as this object lives: growth of the bodies vector moves the owning
    // pointers, not the bodies. Static and kinematic bodies pass a mass of 0, which Bullet reads
    // as immovable, and keep zero inertia.
    btRigidBody* Add(float mass, std::unique_ptr<btCollisionShape> shape, btVector3 at,
                     BodyType type, bool trigger) {
        btVector3 inertia(0, 0, 0);
        if (mass > 0) shape->calculateLocalInertia(mass, inertia);
        // No motion state is given, so Step places kinematic bodies by writing their world
        // transforms directly.
        btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, shape.get(), inertia);
        info.m_startWorldTransform.setOrigin(at);
        auto body = std::make_unique<btRigidBody>(info);
        int flags = body->getCollisionFlags();
        if (type == BodyType::Kinematic) flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
        if (trigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
        body->setCollisionFlags(flags);
        const int c = ClassOf(type, trigger);
        world->addRigidBody(body.get(), 1 << c, MaskOf(c));
        // Bodies that are not static never fall asleep. Walkers moved by hand therefore keep
        // having their bounds refreshed, and a car that stands still would still answer the
        // throttle.
        body->setActivationState(type == BodyType::Static ? ISLAND_SLEEPING : DISABLE_DEACTIVATION);
        shapes.push_back(std::move(shape));
        bodies.push_back(std::move(body));
        return bodies.back().get();
    }

    void AddCar(const Lot& lot) {
        const VehicleDef d = VehicleDef::PoliceCar();
        auto compound = std::make_unique<btCompoundShape>(false);
        auto box = std::make_unique<btBoxShape>(
            btVector3(d.chassisHalfExtents.x, d.chassisHalfExtents.y, d.chassisHalfExtents.z));
        const btVector3 com(d.centerOfMass.x, d.centerOfMass.y, d.centerOfMass.z);
        // A Bullet body's origin is its centre of mass, so the box is shifted by -com and the body
        // is placed at start + com. With com at (0, -0.5, 0) the origin would start at 0.7 and the
        // box centre at 0.7 + 0.5 = 1.2, the height CarStart asks for.
        compound->addChildShape(btTransform(btQuaternion(0, 0, 0, 1), -com), box.get());
        // A compound shape does not own its children, so the box has to be kept alive here.
        shapes.push_back(std::move(box));
        const glm::vec3 start = CarStart(lot);
        btRigidBody* chassis =
            Add(d.mass, std::move(compound), btVector3(start.x, start.y, start.z) + com,
                BodyType::Dynamic, false);
        chassis->setFriction(d.chassisFriction);
        chassis->setDamping(d.linearDamping, d.angularDamping);

        const btRaycastVehicle::btVehicleTuning tuning = siren::BulletTuning(d);
        // One raycaster for each car, since each has its own chassis to skip.
        raycasters.push_back(std::make_unique<BareRaycaster>(world.get()));
        raycasters.back()->SetChassis(chassis);
        auto car = std::make_unique<btRaycastVehicle>(tuning, chassis, raycasters.back().get());
        // Right is X, up is Y and forward is Z.
        car->setCoordinateSystem(0, 1, 2);
        siren::AddBulletWheels(*car, d, tuning);
        // As an action of the world, the car updates its suspension and wheel forces inside
        // stepSimulation, so Step only has to set its inputs.
        world->addAction(car.get());
        cars.push_back(std::move(car));
    }

    void Step() {
        t += kStep;
        const VehicleDef d = VehicleDef::PoliceCar();
        for (auto& car : cars) DriveBare(*car, d);
        for (size_t i = 0; i < pedestrians.size(); ++i) {
            const glm::vec3 at = PedestrianAt(city.pedestrians[i], t);
            pedestrians[i]->getWorldTransform().setOrigin({at.x, at.y, at.z});
        }
        // With 0 as the most substeps, Bullet takes a single step of exactly the time given,
        // without saving up time or interpolating.
        world->stepSimulation(kStep, 0, kStep);
    }
};

// --- The engine: objects and components ------------------------------------

// A pedestrian walked by its transform, as the game's movers do.
struct BenchWalker : siren::Component {
    Pedestrian path{};
    void FixedUpdate() override {
        // Takes the time from the world's fixed clock instead of adding it up, so the walker
        // cannot drift away from the physics steps.
        transform().SetPosition(PedestrianAt(path, float(world().time().fixedTime)));
    }
};

// Holds a car on its circle: the throttle keeps it at cruising speed.
struct BenchCruise : siren::Component {
    siren::VehicleController* car = nullptr;
    // Looked up in Start because this component is added before the controller; at the time of
    // adding there would be nothing to find.
    void Start() override { car = GetComponent<siren::VehicleController>(); }
    void FixedUpdate() override {
        car->input.throttle = Throttle(car->speedKmh());
        car->input.steer = kSteer;
    }
};

// Game work on a trigger: counts the cars passing.
struct BenchCheckpoint : siren::Component, siren::PhysicsListener {
    long long stays = 0;
    void OnTriggerStay(const siren::Collider&) override { ++stays; }
};

struct EngineCity {
    siren::World world;
    const City& city;

    explicit EngineCity(const City& c) : city(c) {
        using siren::GameObject;
        // The cars have no AudioSource, and their controllers would say so.
        siren::Log::SetEchoToStderr(false);
        world.BeginBuild();
        world.CreateObject("Ground").AddComponent<siren::PlaneCollider>();
        for (const Building& b : city.buildings) {
            GameObject& o = world.CreateObject("Building");
            o.transform().SetPosition(b.centre);
            // The collider takes full sizes where the shared data holds halves. The trigger's {3,
            // 2, 3} below is likewise twice the {1.5, 1, 1.5} of the other builds.
            o.AddComponent<siren::BoxCollider>().size = b.half * 2.0f;
        }
        for (glm::vec3 at : city.triggers) {
            GameObject& o = world.CreateObject("Checkpoint");
            o.transform().SetPosition(at);
            auto& box = o.AddComponent<siren::BoxCollider>();
            box.size = {3, 2, 3};
            box.isTrigger = true;
            o.AddComponent<BenchCheckpoint>();
        }
        for (const Pedestrian& p : city.pedestrians) {
            GameObject& o = world.CreateObject("Pedestrian");
            o.transform().SetPosition(PedestrianAt(p, 0));
            auto& capsule = o.AddComponent<siren::CapsuleCollider>();
            capsule.radius = 0.3f;
            capsule.height = 1.8f;
            o.AddComponent<siren::Rigidbody>().isKinematic = true;
            // The walker's component sits on the object that has the Rigidbody, so moving the
            // transform in FixedUpdate moves the kinematic body.
            o.AddComponent<BenchWalker>().path = p;
        }
        for (const Lot& lot : city.lots) {
            GameObject& o = world.CreateObject("Police Car");
            o.SetTag("Player");
            o.transform().SetPosition(CarStart(lot));
            o.AddComponent<BenchCruise>();  // first, so its input is used in the same step
            // The controller's input comes from BenchCruise, not from the world.
            o.AddComponent<siren::VehicleController>().useWorldInput = false;
        }
        world.EndBuild();
    }

    // One frame of exactly one physics step.
    void Step() { world.Frame(kStep); }
    [[nodiscard]] long long PhysicsSteps() const {
        // Rounded, because a sum of 0.02 s steps divided by kStep can land just beside a whole
        // number: 2 s must count as 100 steps, not 99.
        return std::llround(world.time().fixedTime / double(kStep));
    }
};

// --- Benchmarks and the ratio -------------------------------------------------

const City& TheCity() {
    // Built on first use and kept until the program ends, so the references held by the builders
    // stay valid and the benchmarks share one layout.
    static const City city = BuildCity();
    return city;
}

void BM_EngineStep(benchmark::State& state) {
    EngineCity city(TheCity());
    for (int i = 0; i < kWarmUpSteps; ++i) city.Step();
    // Taken after the warm-up, so that the difference at the end covers the timed frames only.
    const long long before = city.PhysicsSteps();
    siren::PhysicsService& service = city.world.Service<siren::PhysicsService>();
    service.SetTiming(true);
    // A reference, read again after each Step in the loop below; the sums give the averages
    // reported as counters.
    const siren::PhysicsStepStats& stats = service.lastStep();
    double sync = 0, dispatch = 0, callbacks = 0;
    for (auto _ : state) {
        city.Step();
        sync += stats.syncSeconds;
        dispatch += stats.dispatchSeconds;
        callbacks += stats.callbacks;
    }
    // The engine may run none or several physics steps in a frame. If the total differs from the
    // number of frames, the time per frame is not the time per step, and the result is reported as
    // an error.
    if (city.PhysicsSteps() - before != static_cast<long long>(state.iterations()))
        state.SkipWithError("a frame did not run exactly one physics step");
    const auto steps = static_cast<double>(state.iterations());
    state.counters["sync_us"] = sync / steps * 1e6;
    state.counters["dispatch_us"] = dispatch / steps * 1e6;
    state.counters["callbacks_per_step"] = callbacks / steps;
}

void BM_PhysicsWorldStep(benchmark::State& state) {
    OurCity city(TheCity());
    for (int i = 0; i < kWarmUpSteps; ++i) city.Step();
    city.events = 0;
    for (auto _ : state) city.Step();
    state.counters["events_per_step"] =
        static_cast<double>(city.events) / static_cast<double>(state.iterations());
}

void BM_BareLibraryStep(benchmark::State& state) {
    BareCity city(TheCity());
    for (int i = 0; i < kWarmUpSteps; ++i) city.Step();
    for (auto _ : state) city.Step();
}

// --- The game-shaped world -----------------------------------------------------

constexpr int kProps = 60;     // static colliders nested under their objects
constexpr int kCitizens = 35;  // kinematic, collider one or two levels down
// Used in the printed summary only; the cars themselves are listed in BuildGameShape, and the two
// must agree.
constexpr int kGameCars = 2;
// With a half height of 0.5 the top of the box lies at y = 0, where the blocks and the citizens'
// feet stand.
const glm::vec3 kGroundCentre{0, -0.5f, 90};
const glm::vec3 kGroundHalf{350, 0.5f, 450};

struct Prop {
    glm::vec3 root;    // the object without a collider
    glm::vec3 offset;  // summed local offsets down to the collider
    glm::vec3 half;
    int depth;  // levels between them, 1 to 3
};
struct Citizen {
    Pedestrian walk;
    int depth;  // 1 or 2
};
struct GameShape {
    std::vector<Prop> props;
    std::vector<Citizen> citizens;
    std::vector<glm::vec3> cars;
};

// Half the capsule's height of 1.8: a citizen's own position is at its feet, and the capsule's
// centre is this far above.
constexpr glm::vec3 kCitizenBodyOffset{0, 0.9f, 0};
// In the car's own axes, 2.8 ahead of its origin and half a unit up.
constexpr glm::vec3 kSensorOffset{0, 0.5f, 2.8f};
constexpr glm::vec3 kSensorHalf{1, 0.5f, 0.5f};

GameShape BuildGameShape() {
    GameShape g;
    for (int i = 0; i < kProps; ++i) {
        // Ten columns 60 apart and six rows 120 apart. Block 23 stands at x = 3 * 60 - 270 = -90
        // and z = 2 * 120 - 200 = 40, with depth 1 + 2 = 3.
        const float x = float(i % 10) * 60 - 270, z = float(i / 10) * 120 - 200;
        const int depth = 1 + i % 3;
        // The height grows by 3 with each level, and the half height is the same figure, so a
        // block's base is at y = 0. EngineGame and BareGame repeat the 3 in their own code, so all
        // three places have to change together.
        g.props.push_back({{x, 0, z},
                           {0, 3.0f * float(depth), 0},
                           {8 + float(i % 4), 3.0f * float(depth), 8},
                           depth});
    }
    // Seven columns 40 apart and five rows 50 apart; the depths alternate between 1 and 2.
    for (int i = 0; i < kCitizens; ++i)
        g.citizens.push_back(
            {{{float(i % 7) * 40 - 120, 0, float(i / 7) * 50 - 60}, 0.41f * i}, 1 + i % 2});
    g.cars = {{-20, 1.2f, 40}, {30, 1.2f, 120}};
    return g;
}

const GameShape& TheGame() {
    static const GameShape g = BuildGameShape();
    return g;
}

// Moves a citizen by its transform, as the game's walkers do.
struct BenchCitizen : siren::Component {
    Pedestrian path{};
    void FixedUpdate() override {
        // Moves the root object only. The capsule one or two levels below follows as its child.
        transform().SetPosition(PedestrianAt(path, float(world().time().fixedTime)));
    }
};

struct EngineGame {
    siren::World world;

    EngineGame() {
        using siren::GameObject;
        siren::Log::SetEchoToStderr(false);
        const GameShape& g = TheGame();
        world.BeginBuild();
        GameObject& ground = world.CreateObject("Ground");
        ground.transform().SetPosition(kGroundCentre);
        ground.AddComponent<siren::BoxCollider>().size = kGroundHalf * 2.0f;
        for (const Prop& p : g.props) {
            GameObject* o = &world.CreateObject("Block");
            o->transform().SetPosition(p.root);
            // Each level is a child of the one before and sits 3 above it, so a depth of 3 puts
            // the collider 9 above the root. Only the last object gets the collider, so the engine
            // has to walk up the chain to place it.
            for (int level = 0; level < p.depth; ++level) {
                o = &world.CreateObject(level + 1 == p.depth ? "Collider" : "Part", o);
                o->transform().SetLocalPosition({0, 3, 0});
            }
            o->AddComponent<siren::BoxCollider>().size = p.half * 2.0f;
        }
        for (const Citizen& c : g.citizens) {
            GameObject& o = world.CreateObject("Citizen");
            o.transform().SetPosition(PedestrianAt(c.walk, 0));
            o.AddComponent<siren::Rigidbody>().isKinematic = true;
            o.AddComponent<BenchCitizen>().path = c.walk;
            GameObject* holder = &o;
            for (int level = 0; level < c.depth; ++level) {
                holder = &world.CreateObject("Model", holder);
                // Only the first level carries the offset, so the capsule sits 0.9 above the root
                // at either depth.
                if (level == 0) holder->transform().SetLocalPosition(kCitizenBodyOffset);
            }
            auto& capsule = holder->AddComponent<siren::CapsuleCollider>();
            capsule.radius = 0.3f;
            capsule.height = 1.8f;
        }
        for (glm::vec3 at : g.cars) {
            GameObject& o = world.CreateObject("Police Car");
            o.SetTag("Player");
            o.transform().SetPosition(at);
            o.AddComponent<BenchCruise>();
            o.AddComponent<siren::VehicleController>().useWorldInput = false;
            GameObject& sensor = world.CreateObject("Front Sensor", &o);
            sensor.transform().SetLocalPosition(kSensorOffset);
            // The sensor has a kinematic body of its own, apart from the car's, and follows the
            // car as its child. The trigger box lies one level further down.
            sensor.AddComponent<siren::Rigidbody>().isKinematic = true;
            GameObject& box = world.CreateObject("Sensor Box", &sensor);
            auto& trigger = box.AddComponent<siren::BoxCollider>();
            trigger.size = kSensorHalf * 2.0f;
            trigger.isTrigger = true;
            box.AddComponent<BenchCheckpoint>();
        }
        world.EndBuild();
    }
    void Step() { world.Frame(kStep); }
};

// The bare counterpart of EngineGame. It takes world setup, Add, AddCar and the teardown from
// BareCity; the lists here are plain pointers to bodies the base owns, with sensors[i] belonging
// to chassis[i].
struct BareGame : BareCity {
    std::vector<btRigidBody*> citizens, sensors, chassis;

    BareGame() : BareCity(EmptyCity(), false) {
        const GameShape& g = TheGame();
        Add(0, std::make_unique<btBoxShape>(btVector3(kGroundHalf.x, kGroundHalf.y, kGroundHalf.z)),
            {kGroundCentre.x, kGroundCentre.y, kGroundCentre.z}, BodyType::Static, false);
        for (const Prop& p : g.props) {
            // Adds up what the nested transforms give in EngineGame: the root's position plus 3
            // for each level.
            const glm::vec3 at = p.root + glm::vec3{0, 3.0f * float(p.depth), 0};
            Add(0, std::make_unique<btBoxShape>(btVector3(p.half.x, p.half.y, p.half.z)),
                {at.x, at.y, at.z}, BodyType::Static, false);
        }
        for (const Citizen& c : g.citizens) {
            // As the engine builds it: a compound holding the capsule at its offset.
            auto compound = std::make_unique<btCompoundShape>(false);
            auto capsule = std::make_unique<btCapsuleShape>(0.3f, 1.2f);
            compound->addChildShape(
                btTransform(btQuaternion(0, 0, 0, 1),
                            {kCitizenBodyOffset.x, kCitizenBodyOffset.y, kCitizenBodyOffset.z}),
                capsule.get());
            shapes.push_back(std::move(capsule));
            const glm::vec3 at = PedestrianAt(c.walk, 0);
            citizens.push_back(
                Add(0, std::move(compound), {at.x, at.y, at.z}, BodyType::Kinematic, false));
        }
        for (glm::vec3 at : g.cars) {
            // AddCar places a car by its lot, so the start offset is taken off first. For a car at
            // (-20, 1.2, 40) the lot is at (-9.5, 0, 40), and CarStart leads back to the wanted
            // place.
            AddCar(Lot{at - glm::vec3{-kCircleRadius, 1.2f, 0}});
            chassis.push_back(cars.back()->getRigidBody());
            auto compound = std::make_unique<btCompoundShape>(false);
            auto box = std::make_unique<btBoxShape>(
                btVector3(kSensorHalf.x, kSensorHalf.y, kSensorHalf.z));
            compound->addChildShape(btTransform::getIdentity(), box.get());
            shapes.push_back(std::move(box));
            sensors.push_back(Add(0, std::move(compound), {at.x, at.y, at.z + kSensorOffset.z},
                                  BodyType::Kinematic, true));
        }
    }

    // The base keeps a reference to its city, so the empty one has to be static and not a
    // temporary.
    static const City& EmptyCity() {
        static const City empty;
        return empty;
    }

    // Hides the base's Step, which knows nothing of citizens and sensors. It is not virtual, so it
    // has to be called on a BareGame itself.
    void Step() {
        t += kStep;
        const GameShape& g = TheGame();
        const VehicleDef d = VehicleDef::PoliceCar();
        for (auto& car : cars) DriveBare(*car, d);
        for (size_t i = 0; i < citizens.size(); ++i) {
            const glm::vec3 at = PedestrianAt(g.citizens[i].walk, t);
            citizens[i]->getWorldTransform().setOrigin({at.x, at.y, at.z});
        }
        for (size_t i = 0; i < sensors.size(); ++i) {
            // The chassis pose is the one the previous step left, as the sensors are placed before
            // this step runs.
            const btTransform& c = chassis[i]->getWorldTransform();
            sensors[i]->getWorldTransform().setOrigin(
                c * btVector3(kSensorOffset.x, kSensorOffset.y, kSensorOffset.z));
            // Copies the rotation too, so that the box turns with the car.
            sensors[i]->getWorldTransform().setBasis(c.getBasis());
        }
        world->stepSimulation(kStep, 0, kStep);
    }
};

void BM_GameShapeEngineStep(benchmark::State& state) {
    EngineGame game;
    for (int i = 0; i < kWarmUpSteps; ++i) game.Step();
    for (auto _ : state) game.Step();
}

void BM_GameShapeBareStep(benchmark::State& state) {
    BareGame game;
    for (int i = 0; i < kWarmUpSteps; ++i) game.Step();
    for (auto _ : state) game.Step();
}

// Allocations of warmed-up engine steps, counted outside the timed runs.
template <class Engine>
double AllocationsPerStep(Engine& engine) {
    // 200 steps, twice the usual warm-up, so that containers which still grow now and then have
    // settled before the count starts.
    for (int i = 0; i < 2 * kWarmUpSteps; ++i) engine.Step();
    constexpr int kSteps = 500;
    const long long before = siren::bench::allocations.load();
    for (int i = 0; i < kSteps; ++i) engine.Step();
    // The mean over 500 steps. A single allocation gives 0.002, which main prints as 0.00, yet its
    // exact comparison with 0 still makes the program fail.
    return static_cast<double>(siren::bench::allocations.load() - before) / kSteps;
}

}  // namespace

int main(int argc, char** argv) {
    if (!siren::bench::kCounted)
        std::printf(
            "info allocations are not counted under ThreadSanitizer; the counts below are 0\n");
    using siren::bench::Add;
    Add("BM_EngineStep", BM_EngineStep)->Unit(benchmark::kMillisecond);
    Add("BM_PhysicsWorldStep", BM_PhysicsWorldStep)->Unit(benchmark::kMillisecond);
    Add("BM_BareLibraryStep", BM_BareLibraryStep)->Unit(benchmark::kMillisecond);
    Add("BM_GameShapeEngineStep", BM_GameShapeEngineStep)->Unit(benchmark::kMicrosecond);
    Add("BM_GameShapeBareStep", BM_GameShapeBareStep)->Unit(benchmark::kMicrosecond);
    // The second and third entries must match the names registered above, since the times are
    // paired by name.
    const std::vector<siren::bench::RatioPair> ratios = {
        {"physics_engine_step", "BM_EngineStep", "BM_BareLibraryStep", "<=1.2"},
        {"physics_step", "BM_PhysicsWorldStep", "BM_BareLibraryStep", "<=1.2"},
        {"physics_game_shape", "BM_GameShapeEngineStep", "BM_GameShapeBareStep", "<=1.15"},
    };
    const auto stats = siren::bench::RunRatios(argc, argv, ratios);
    // Counted after all timed runs, each world in its own scope, so the city is gone before the
    // game-shaped world is built.
    double cityAllocations, gameAllocations;
    {
        EngineCity city(TheCity());
        cityAllocations = AllocationsPerStep(city);
    }
    {
        EngineGame game;
        gameAllocations = AllocationsPerStep(game);
    }
    const City& city = TheCity();
    std::printf("info physics_step city: %zu buildings, %d cars, %zu pedestrians, %zu triggers\n",
                city.buildings.size(), kVehicles, city.pedestrians.size(), city.triggers.size());
    std::printf(
        "info physics_game_shape: ground box, %d nested props, %d cars with sensors, "
        "%d citizens\n",
        kProps, kGameCars, kCitizens);
    std::printf("info physics_engine_step %.2f allocations per step once warmed up\n",
                cityAllocations);
    std::printf("info physics_game_shape %.2f allocations per step once warmed up\n",
                gameAllocations);
    siren::bench::PrintRatios(ratios, stats);
    return cityAllocations == 0 && gameAllocations == 0 ? 0 : 1;
}
