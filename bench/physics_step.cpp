// One physics step of a city: PhysicsWorld::Step, events included, against a
// bare library step of the same world built directly with the library.
//
// The city: a ground plane, a 20 x 20 grid of blocks with a building on all
// but 20 of them; in each empty lot a police car drives circles through five
// trigger zones. 200 pedestrians walk to and fro in the streets. Both worlds
// use the same library settings (collision classes, plane contacts, bounds
// refresh), so the ratio is the cost of our layer alone.
//
// Prints `ratio physics_step <ours / bare> target <=1.2` and the step cost
// against a 60 Hz frame.
#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "platform/physics/physics_world.h"

namespace {

using siren::BodyDef;
using siren::BodyId;
using siren::BodyType;
using siren::PhysicsWorld;
using siren::ShapeDef;
using siren::VehicleDef;
using siren::VehicleId;

constexpr float kStep = 0.02f;
constexpr int kGrid = 20;
constexpr float kPitch = 32;  // block plus street
constexpr float kBuildingHalf = 10;
constexpr int kVehicles = 20;
constexpr int kTriggersPerLot = 5;
constexpr int kPedestrians = 200;
constexpr float kCircleRadius = 10.5f;
constexpr float kSteer = 0.45f;  // gives about that radius at cruising speed
constexpr float kCruiseKmh = 25;
constexpr int kWarmUpSteps = 100;

// --- The city, as plain data both builders read ---------------------------

struct Building {
    glm::vec3 centre, half;
};
struct Lot {
    glm::vec3 centre;
};
struct Pedestrian {
    glm::vec3 home;
    float phase;
};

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
            if ((i * kGrid + j) % kGrid == (i * 7) % kGrid) {
                city.lots.push_back({centre});
                continue;
            }
            const float height = 4 + static_cast<float>((i * 13 + j * 7) % 5) * 3;
            city.buildings.push_back({centre + glm::vec3{0, height, 0},
                                      glm::vec3{kBuildingHalf, height, kBuildingHalf}});
        }
    }
    for (const Lot& lot : city.lots) {
        for (int k = 0; k < kTriggersPerLot; ++k) {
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
    return p.home + glm::vec3{0, 0, 5 * std::sin(0.8f * t + p.phase)};
}

// A car starts on its lot's circle, heading along it (clockwise seen from above).
glm::vec3 CarStart(const Lot& lot) {
    return lot.centre + glm::vec3{-kCircleRadius, 1.2f, 0};
}

float Throttle(float speedKmh) {
    return speedKmh < kCruiseKmh ? 0.5f : 0;
}

// --- Ours ------------------------------------------------------------------

struct OurCity {
    PhysicsWorld world;
    std::vector<VehicleId> cars;
    std::vector<BodyId> pedestrians;
    const City& city;
    float t = 0;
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
        t += kStep;
        for (VehicleId car : cars) {
            world.SetInput(car, Throttle(world.SpeedKmh(car)), kSteer, false, false);
        }
        for (size_t i = 0; i < pedestrians.size(); ++i) {
            world.MoveKinematic(pedestrians[i], PedestrianAt(city.pedestrians[i], t),
                                glm::quat{1, 0, 0, 0});
        }
        world.Step(kStep);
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
    return static_cast<int>(type) + (trigger ? 3 : 0);
}
bool PairWanted(int a, int b) {
    const int ta = a % 3, tb = b % 3;  // 0 static, 1 kinematic, 2 dynamic
    if (ta == 0 && tb == 0) return false;
    if (ta == 2 || tb == 2) return true;
    return a >= 3 || b >= 3;
}
int MaskOf(int c) {
    int mask = 0;
    for (int o = 0; o < 6; ++o) mask |= PairWanted(c, o) ? 1 << o : 0;
    return mask;
}

// Wheel rays as the vehicle layer casts them: in the dynamic class, so that
// the classes above let them hit the ground, and past the own chassis and
// triggers.
class BareRaycaster final : public btVehicleRaycaster {
public:
    explicit BareRaycaster(btCollisionWorld* world) : world_(world) {}
    void SetChassis(const btCollisionObject* chassis) { chassis_ = chassis; }

    void* castRay(const btVector3& from, const btVector3& to,
                  btVehicleRaycasterResult& result) override {
        struct Ray : btCollisionWorld::ClosestRayResultCallback {
            Ray(const btVector3& a, const btVector3& b, const btCollisionObject* skip)
                : ClosestRayResultCallback(a, b), skip_(skip) {}
            bool needsCollision(btBroadphaseProxy* proxy) const override {
                const auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
                return o != skip_ && o->hasContactResponse();
            }
            const btCollisionObject* skip_;
        } ray(from, to, chassis_);
        world_->rayTest(from, to, ray);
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

    explicit BareCity(const City& c) : city(c) {
        configuration = std::make_unique<btDefaultCollisionConfiguration>();
        configuration->setPlaneConvexMultipointIterations();
        dispatcher = std::make_unique<btCollisionDispatcher>(configuration.get());
        broadphase = std::make_unique<btDbvtBroadphase>();
        solver = std::make_unique<btSequentialImpulseConstraintSolver>();
        world = std::make_unique<btDiscreteDynamicsWorld>(dispatcher.get(), broadphase.get(),
                                                          solver.get(), configuration.get());
        world->setGravity({0, -9.81f, 0});
        world->setForceUpdateAllAabbs(false);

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
            pedestrians.push_back(Add(0, std::make_unique<btCapsuleShape>(0.3f, 1.2f),
                                      {at.x, at.y, at.z}, BodyType::Kinematic, false));
        }
        for (const Lot& lot : city.lots) AddCar(lot);
    }

    ~BareCity() {
        for (auto& car : cars) world->removeAction(car.get());
        for (auto& body : bodies) world->removeRigidBody(body.get());
    }

    btRigidBody* Add(float mass, std::unique_ptr<btCollisionShape> shape, btVector3 at,
                     BodyType type, bool trigger) {
        btVector3 inertia(0, 0, 0);
        if (mass > 0) shape->calculateLocalInertia(mass, inertia);
        btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, shape.get(), inertia);
        info.m_startWorldTransform.setOrigin(at);
        auto body = std::make_unique<btRigidBody>(info);
        int flags = body->getCollisionFlags();
        if (type == BodyType::Kinematic) flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
        if (trigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
        body->setCollisionFlags(flags);
        const int c = ClassOf(type, trigger);
        world->addRigidBody(body.get(), 1 << c, MaskOf(c));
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
        compound->addChildShape(btTransform(btQuaternion(0, 0, 0, 1), -com), box.get());
        shapes.push_back(std::move(box));
        const glm::vec3 start = CarStart(lot);
        btRigidBody* chassis =
            Add(d.mass, std::move(compound), btVector3(start.x, start.y, start.z) + com,
                BodyType::Dynamic, false);
        chassis->setFriction(d.chassisFriction);
        chassis->setDamping(d.linearDamping, d.angularDamping);

        btRaycastVehicle::btVehicleTuning tuning;
        tuning.m_suspensionStiffness = d.suspensionStiffness;
        tuning.m_suspensionCompression = d.suspensionCompression;
        tuning.m_suspensionDamping = d.suspensionRelaxation;
        tuning.m_maxSuspensionTravelCm = d.maxSuspensionTravel * 100;
        tuning.m_frictionSlip = d.frictionSlip;
        tuning.m_maxSuspensionForce = d.maxSuspensionForce;
        raycasters.push_back(std::make_unique<BareRaycaster>(world.get()));
        raycasters.back()->SetChassis(chassis);
        auto car = std::make_unique<btRaycastVehicle>(tuning, chassis, raycasters.back().get());
        car->setCoordinateSystem(0, 1, 2);
        const float xs[4] = {-d.halfTrack, d.halfTrack, -d.halfTrack, d.halfTrack};
        const float zs[4] = {d.frontAxle, d.frontAxle, d.rearAxle, d.rearAxle};
        for (int i = 0; i < 4; ++i) {
            btWheelInfo& w =
                car->addWheel(btVector3(xs[i], d.connectionHeight, zs[i]) - com, {0, -1, 0},
                              {-1, 0, 0}, d.suspensionRestLength, d.wheelRadius, tuning, i < 2);
            w.m_rollInfluence = d.rollInfluence;
        }
        world->addAction(car.get());
        cars.push_back(std::move(car));
    }

    void Step() {
        t += kStep;
        const VehicleDef d = VehicleDef::PoliceCar();
        for (auto& car : cars) {
            // The same speed-dependent lock as the vehicle layer, so both drive the same circles.
            const float speed = car->getCurrentSpeedKmHour();
            const float share = std::min(std::abs(speed) / d.maxSpeedKmh, 1.0f);
            const float steer = kSteer * glm::radians(d.maxSteerDegrees) *
                                (1 - (1 - d.highSpeedSteerFactor) * share);
            const float engine = Throttle(speed) * d.engineForce / 2;
            car->setSteeringValue(steer, 0);
            car->setSteeringValue(steer, 1);
            car->applyEngineForce(engine, 2);
            car->applyEngineForce(engine, 3);
        }
        for (size_t i = 0; i < pedestrians.size(); ++i) {
            const glm::vec3 at = PedestrianAt(city.pedestrians[i], t);
            pedestrians[i]->getWorldTransform().setOrigin({at.x, at.y, at.z});
        }
        world->stepSimulation(kStep, 0, kStep);
    }
};

// --- Benchmarks and the ratio -------------------------------------------------

const City& TheCity() {
    static const City city = BuildCity();
    return city;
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

// Keeps the fastest round of each side: the other users of the machine only
// ever make a round slower.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Iteration || run.iterations == 0) continue;
            const double seconds = run.cpu_accumulated_time / static_cast<double>(run.iterations);
            const bool ours = run.benchmark_name().find("PhysicsWorld") != std::string::npos;
            double& best = ours ? ours_ : bare_;
            best = best == 0 ? seconds : std::min(best, seconds);
        }
        ConsoleReporter::ReportRuns(runs);
    }
    double ours() const { return ours_; }
    double bare() const { return bare_; }

private:
    double ours_ = 0;
    double bare_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
    // Alternate the two sides so that load on the machine falls on both alike.
    for (int round = 1; round <= 3; ++round) {
        const std::string suffix = "/round:" + std::to_string(round);
        benchmark::RegisterBenchmark(("physics_step/PhysicsWorld" + suffix).c_str(),
                                     BM_PhysicsWorldStep)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("physics_step/bare" + suffix).c_str(), BM_BareLibraryStep)
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    if (reporter.ours() <= 0 || reporter.bare() <= 0) return 1;
    const City& city = TheCity();
    std::printf("info physics_step city: %zu buildings, %d cars, %zu pedestrians, %zu triggers\n",
                city.buildings.size(), kVehicles, city.pedestrians.size(), city.triggers.size());
    std::printf("info physics_step %.3f ms per step (bare library %.3f ms), frame budget 16.7 ms\n",
                reporter.ours() * 1e3, reporter.bare() * 1e3);
    std::printf("ratio physics_step %.2f target <=1.2\n", reporter.ours() / reporter.bare());
    return 0;
}
