/*
 * Checks the physics components through whole game objects: bodies and transforms, constraints,
 * loading from scene files, contact callbacks and the character controller. A test builds its
 * objects in a Harness, sets component fields, then runs frames of one physics step each and reads
 * back transforms, rays or recorded callbacks. Bodies are built in a step and not when a component
 * is added, so a test steps at least once before it asks about them. Expected numbers follow from
 * box sizes, speeds and the 0.02 s step.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tests/platform/physics/engine_scene.h"

namespace siren {
namespace {

using testing::Box;
using testing::ContactRecorder;
using testing::Ground;
using testing::Harness;
using testing::MakeDynamic;
using testing::Steps;
using testing::StepsIn;

// ---------------------------------------------------------------- bodies and transforms

TEST(PhysicsComponentsTest, DynamicBodyFallsOntoTheGroundAndItsTransformFollows) {
    Harness h;
    Ground(h);
    GameObject& box = Box(h, "Box", {3, 4, -2});
    MakeDynamic(box);

    Steps(h, StepsIn(2));
    // A unit box rests with its centre half its height above the ground. The x check shows that it
    // fell straight down.
    EXPECT_NEAR(box.transform().position().y, 0.5f, 0.02f);
    EXPECT_NEAR(box.transform().position().x, 3, 0.01f);
    EXPECT_NEAR(box.GetComponent<Rigidbody>()->velocity().y, 0, 0.05f);
}

TEST(PhysicsComponentsTest, WorldScaleSizesTheColliders) {
    struct Case {
        const char* what;
        Vec3 parentScale, scale;
        float restHeight;  // of the object's origin on the ground
    };
    // The resting height is half the box's height in the world: a scale of 3 gives 1.5, and a
    // parent's scale of 2 gives 1.0.
    const Case cases[] = {
        {"unscaled", Vec3{1}, Vec3{1}, 0.5f},
        {"own scale", Vec3{1}, {1, 3, 1}, 1.5f},
        {"parent's scale", {1, 2, 1}, Vec3{1}, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Harness h;
        Ground(h);
        // A scaled static parent holds a dynamic box that starts above the ground.
        GameObject& parent = h.Object("Parent");
        parent.transform().SetLocalScale(c.parentScale);
        GameObject& box = h.Object("Box", &parent);
        box.transform().SetLocalScale(c.scale);
        // Set after the scales and in world space, so each case starts at the same height whatever
        // its parent's scale.
        box.transform().SetPosition({0, 5, 0});
        box.AddComponent<BoxCollider>();
        MakeDynamic(box);
        Steps(h, StepsIn(2.5f));
        EXPECT_NEAR(box.transform().position().y, c.restHeight, 0.03f);
    }
}

TEST(PhysicsComponentsTest, ChildCollidersJoinTheRigidbodyAbove) {
    Harness h;
    Ground(h);
    GameObject& cart = h.Object("Cart");
    cart.transform().SetPosition({0, 3, 0});
    MakeDynamic(cart, 10);
    // A body with no collider of its own, standing on a child box 1 below it.
    GameObject& foot = Box(h, "Foot", {0, 2, 0});
    // Parenting keeps the world position, so the foot stays at y = 2, one below the cart at 3.
    foot.transform().SetParent(&cart.transform());

    Steps(h, StepsIn(2));
    // The foot is 1 high and rests at 0.5; the cart keeps its offset of 1 and ends at 1.5.
    EXPECT_NEAR(cart.transform().position().y, 1.5f, 0.03f);
    EXPECT_NEAR(foot.transform().position().y, 0.5f, 0.03f);
    // A child without its own Rigidbody shares the body of the one above it.
    EXPECT_EQ(testing::Physics(h).BodyOf(foot), testing::Physics(h).BodyOf(cart));
}

TEST(PhysicsComponentsTest, KinematicAndStaticBodiesFollowTheirTransform) {
    Harness h;
    GameObject& pusher = Box(h, "Pusher", {-3, 0.5f, 0});
    pusher.AddComponent<Rigidbody>().isKinematic = true;
    GameObject& crate = Box(h, "Crate", {0, 0.5f, 0});
    MakeDynamic(crate);
    // There is no ground in this scene, so with gravity the crate would drop out of the pusher's
    // path.
    h.world.Service<PhysicsService>().physics().SetGravity({0, 0, 0});
    GameObject& post = Box(h, "Post", {10, 0.5f, 0});

    // The kinematic box walks into the crate and shoves it along.
    for (int i = 0; i < StepsIn(1.5f); ++i) {
        // Moves 0.08 m in each step, which is 4 m/s. Over 75 steps that makes 6 m, from -3 to the
        // 3 expected below.
        pusher.transform().Translate({4 * testing::kPhysicsStep, 0, 0}, true);
        Steps(h, 1);
    }
    EXPECT_GT(crate.transform().position().x, 1.5f);
    // The tight tolerance shows that the crate does not push a kinematic body back.
    EXPECT_NEAR(pusher.transform().position().x, 3, 1e-3f);

    // A static collider moved by code is found where it now stands.
    post.transform().SetPosition({10, 0.5f, 20});
    // A step lets the physics side take up the new transform before the rays are cast.
    Steps(h, 1);
    PhysicsService::RaycastHit hit;
    ASSERT_TRUE(testing::Physics(h).Raycast({10, 0.5f, 25}, {10, 0.5f, 15}, hit));
    EXPECT_EQ(hit.gameObject, &post);
    // This ray runs through the post's old place at z = 0 and must find nothing there.
    EXPECT_FALSE(testing::Physics(h).Raycast({10, 0.5f, 5}, {10, 0.5f, -5}, hit));
}

TEST(PhysicsComponentsTest, CodeThatMovesADynamicBodyTeleportsIt) {
    Harness h;
    Ground(h);
    GameObject& box = Box(h, "Box", {0, 0.5f, 0});
    MakeDynamic(box);
    // These steps give the box a simulated pose first. The test then shows that this older pose
    // does not overwrite the position set by code.
    Steps(h, 10);
    box.transform().SetPosition({20, 0.5f, 5});
    Steps(h, 10);
    EXPECT_NEAR(box.transform().position().x, 20, 0.01f);
    EXPECT_NEAR(box.transform().position().z, 5, 0.01f);
}

TEST(PhysicsComponentsTest, DisabledAndDestroyedObjectsLeaveTheSimulation) {
    Harness h;
    Ground(h);
    GameObject& wall = Box(h, "Wall", {0, 1, 0}, {1, 2, 4});
    PhysicsService& physics = testing::Physics(h);
    PhysicsService::RaycastHit hit;
    // Casts afresh on each call, along x at y = 1: through the middle of the wall and clear of the
    // ground.
    auto blocked = [&] { return physics.Raycast({-5, 1, 0}, {5, 1, 0}, hit); };
    Steps(h, 1);
    ASSERT_TRUE(blocked());
    // Taken with the ground and the wall in place. The count at the end must be exactly one lower,
    // so switching off and on may not leave extra bodies behind.
    const int bodies = physics.physics().BodyCount();

    wall.SetActive(false);
    Steps(h, 1);
    EXPECT_FALSE(blocked());
    wall.SetActive(true);
    Steps(h, 1);
    EXPECT_TRUE(blocked());
    wall.GetComponent<BoxCollider>()->SetEnabled(false);
    Steps(h, 1);
    EXPECT_FALSE(blocked());
    // Switched on again so that the miss below is due to the destruction and not to the disabled
    // collider.
    wall.GetComponent<BoxCollider>()->SetEnabled(true);
    h.world.Destroy(wall);
    Steps(h, 2);
    EXPECT_FALSE(blocked());
    EXPECT_EQ(physics.physics().BodyCount(), bodies - 1);
}

TEST(PhysicsComponentsTest, BadSettingsSayWhereAndLeaveThePartOut) {
    Harness h;
    GameObject& weightless = Box(h, "Weightless", {0, 5, 0});
    MakeDynamic(weightless, 0);
    GameObject& floatingGround = h.Object("Floating ground");
    floatingGround.AddComponent<PlaneCollider>();
    MakeDynamic(floatingGround);
    GameObject& mixed = Box(h, "Mixed", {5, 5, 0});
    mixed.AddComponent<SphereCollider>().isTrigger = true;
    // The settings are judged in the step, since fields such as isTrigger are assigned only after
    // AddComponent has returned.
    Steps(h, 1);

    EXPECT_TRUE(
        h.log.Contains("Rigidbody on \"Weightless\": mass must be above zero, not 0; "
                       "the object has no body until it is fixed."));
    EXPECT_TRUE(
        h.log.Contains("PlaneCollider on \"Floating ground\": a plane only fits a "
                       "static collider; remove the Rigidbody above it. The plane is "
                       "left out."));
    EXPECT_TRUE(
        h.log.Contains("\"Mixed\" has solid and trigger colliders in one body; the "
                       "triggers are left out. Put a trigger on a child object with a "
                       "kinematic Rigidbody."));
    // A bad mass costs the object its whole body, while the mixed object keeps its solid part and
    // loses only the trigger.
    EXPECT_FALSE(testing::Physics(h).BodyOf(weightless));
    EXPECT_FALSE(testing::Physics(h).physics().IsTrigger(testing::Physics(h).BodyOf(mixed)));
}

// ---------------------------------------------------------------- constraints

TEST(PhysicsComponentsTest, FrozenAxesKeepTheirValueUntilReleased) {
    Harness h;
    Ground(h);
    GameObject& box = Box(h, "Box", {0, 3, 0});
    Rigidbody& rb = MakeDynamic(box);
    rb.SetConstraints(Constraints::FreezePositionY | Constraints::FreezeRotation);
    // Builds the body, so the velocity set next acts on a constrained body that already exists.
    Steps(h, 1);
    // The y part must be dropped and the x part kept: 2 m/s for 1 s gives the x = 2 checked below.
    rb.SetVelocity({2, 5, 0});

    Steps(h, StepsIn(1));
    EXPECT_NEAR(box.transform().position().y, 3, 1e-4f);  // no fall, no rise
    EXPECT_NEAR(box.transform().position().x, 2, 0.05f);  // x stays free
    // Exactly zero, not just near it: the frozen axis has its speed removed, beyond having its
    // position held.
    EXPECT_EQ(rb.velocity().y, 0);

    rb.constraints = Constraints::None;  // the field works as well as the call
    Steps(h, StepsIn(2));
    EXPECT_NEAR(box.transform().position().y, 0.5f, 0.02f);
}

TEST(PhysicsComponentsTest, ConstraintsReadFromSceneFilesByName) {
    struct Case {
        Json json;
        Constraints expected;
    };
    // Covers the accepted forms: one name, names joined by a bar, an array of names, and a number
    // read as bits. 5 is 4 + 1, the bits of the X and Z positions.
    const Case cases[] = {
        {"FreezeAll", Constraints::FreezeAll},
        {"FreezePositionX | FreezeRotation",
         Constraints::FreezePositionX | Constraints::FreezeRotation},
        {Json::array({"FreezePositionY", "FreezeRotationZ"}),
         Constraints::FreezePositionY | Constraints::FreezeRotationZ},
        {5, Constraints::FreezePositionX | Constraints::FreezePositionZ},
        {"None", Constraints::None},
    };
    // The loader wants something to resolve object references. Constraints contain none, so empty
    // answers are enough.
    struct NoRefs final : FieldReader {
        ObjectRef ReadObject(const Json&) override { return {}; }
        Component* ReadComponent(const Json&, const ClassInfo&) override { return nullptr; }
    } refs;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json.dump());
        Constraints read{};
        FieldCodec<Constraints>::Load(read, c.json, refs);
        EXPECT_EQ(read, c.expected);
        // Loads the saved form into a fresh value. The test does not fix how constraints are
        // written, only that they read back the same.
        Constraints again{};
        FieldCodec<Constraints>::Load(again, SaveValue(read), refs);
        EXPECT_EQ(again, c.expected);
    }

    Constraints read{};
    try {
        FieldCodec<Constraints>::Load(read, "FreezePositionW", refs);
        // Reached only when Load did not throw, so a silently accepted name fails the test.
        ADD_FAILURE() << "an unknown name was accepted";
    } catch (const FieldError& e) {
        EXPECT_EQ(std::string(e.what()),
                  "unknown constraint \"FreezePositionW\"; expected names from: None, "
                  "FreezeAll, FreezePosition, FreezeRotation, FreezePositionX, FreezePositionY, "
                  "FreezePositionZ, FreezeRotationX, FreezeRotationY, FreezeRotationZ");
    }
    // 64 has a bit outside the six single-axis flags. The next line shows that a JSON true is not
    // taken for the number 1.
    EXPECT_THROW(FieldCodec<Constraints>::Load(read, 64, refs), FieldError);
    EXPECT_THROW(FieldCodec<Constraints>::Load(read, true, refs), FieldError);
    EXPECT_NE(ClassRegistry::Find("Rigidbody")->FindField("constraints"), nullptr);
}

TEST(PhysicsComponentsTest, SceneFilesSetEveryFieldByName) {
    Harness h;
    struct NoRefs final : FieldReader {
        ObjectRef ReadObject(const Json&) override { return {}; }
        Component* ReadComponent(const Json&, const ClassInfo&) override { return nullptr; }
    } refs;
    // Takes the field table from the component's own class info, so one helper serves each
    // component type here.
    auto load = [&](Component& c, const char* json) {
        LoadFields(&c, c.classInfo().fields, Json::parse(json), refs, c.classInfo().name);
    };
    h.world.BeginBuild();  // as a scene file builds: fields first, then Awake
    GameObject& o = h.Object("Crate");
    auto& rb = o.AddComponent<Rigidbody>();
    load(rb, R"({"mass": 40, "drag": 0.1, "angularDrag": 0.2, "isKinematic": true,
                 "constraints": ["FreezePositionY", "FreezeRotation"], "velocity": [1, 2, 3],
                 "angularVelocity": [0, 1, 0]})");
    auto& box = o.AddComponent<BoxCollider>();
    load(box, R"({"size": [2, 1, 4], "center": [0, 0.5, 0], "isTrigger": true,
                  "friction": 0.7, "bounciness": 0.3})");
    auto& capsule = o.AddComponent<CapsuleCollider>();
    load(capsule, R"({"radius": 0.3, "height": 1.8, "direction": 2})");
    auto& sphere = o.AddComponent<SphereCollider>();
    load(sphere, R"({"radius": 2})");
    auto& mesh = o.AddComponent<MeshCollider>();
    load(mesh, R"({"vertices": [[0, 0, 0], [1, 0, 0], [0, 0, 1]], "triangles": [0, 1, 2]})");
    auto& walker = h.Object("Walker").AddComponent<CharacterController>();
    load(walker, R"({"radius": 0.4, "height": 1.7, "center": [0, 0.9, 0], "slopeLimit": 30,
                     "skinWidth": 0.05})");
    // The checks come after this call, so they also show that the loaded values survive the end of
    // the build.
    h.world.EndBuild();

    // Whole numbers are exact as floats and can be compared with EXPECT_EQ; fractions such as 0.1
    // are not, hence EXPECT_FLOAT_EQ.
    EXPECT_EQ(rb.mass, 40);
    EXPECT_FLOAT_EQ(rb.drag, 0.1f);
    EXPECT_FLOAT_EQ(rb.angularDrag, 0.2f);
    EXPECT_TRUE(rb.isKinematic);
    EXPECT_EQ(rb.constraints, Constraints::FreezePositionY | Constraints::FreezeRotation);
    // The file calls this "velocity", but it fills startVelocity, the speed a body begins with;
    // "angularVelocity" works likewise.
    EXPECT_EQ(rb.startVelocity, Vec3(1, 2, 3));
    EXPECT_EQ(rb.startAngularVelocity, Vec3(0, 1, 0));
    EXPECT_EQ(box.size, Vec3(2, 1, 4));
    EXPECT_EQ(box.center, Vec3(0, 0.5f, 0));
    EXPECT_TRUE(box.isTrigger);
    EXPECT_FLOAT_EQ(box.friction, 0.7f);
    EXPECT_FLOAT_EQ(box.bounciness, 0.3f);
    EXPECT_FLOAT_EQ(capsule.radius, 0.3f);
    EXPECT_FLOAT_EQ(capsule.height, 1.8f);
    EXPECT_EQ(capsule.direction, 2);
    EXPECT_EQ(sphere.radius, 2);
    EXPECT_EQ(mesh.triangles, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(mesh.vertices.size(), 3u);
    EXPECT_FLOAT_EQ(walker.radius, 0.4f);
    EXPECT_FLOAT_EQ(walker.height, 1.7f);
    EXPECT_EQ(walker.center, Vec3(0, 0.9f, 0));
    EXPECT_EQ(walker.slopeLimit, 30);
    EXPECT_FLOAT_EQ(walker.skinWidth, 0.05f);
    EXPECT_NE(ClassRegistry::Find("PlaneCollider"), nullptr);

    try {
        load(rb, R"({"constraints": "FreezeEverything"})");
        ADD_FAILURE() << "an unknown constraint must be refused";
    } catch (const FieldError& e) {
        // LoadFields puts the field's name in front of the codec's own message, which says where
        // in the file the mistake is.
        EXPECT_TRUE(std::string(e.what()).starts_with(
            "constraints: unknown constraint \"FreezeEverything\"; expected names from: None,"))
            << e.what();
    }
}

// ---------------------------------------------------------------- callbacks

TEST(PhysicsComponentsTest, CollisionBeginTellsBothSidesOnceWithTheOtherObject) {
    Harness h;
    Ground(h);
    GameObject& wall = Box(h, "Wall", {0, 1, 0}, {1, 2, 4});
    wall.SetTag("EnvObjs");
    auto& wallLog = wall.AddComponent<ContactRecorder>();
    GameObject& box = Box(h, "Box", {-3, 0.5f, 0});
    box.SetTag("Player");
    Rigidbody& rb = MakeDynamic(box, 2);
    // The box has to slide 2 m before it touches: its centre goes from -3 to -1, where its side
    // meets the wall's face at -0.5.
    rb.startVelocity = {6, 0, 0};
    auto& boxLog = box.AddComponent<ContactRecorder>();
    // Disabled components hear contacts too, so they can switch themselves on.
    auto& sleeper = box.AddComponent<ContactRecorder>();
    sleeper.SetEnabled(false);

    Steps(h, StepsIn(2));
    // The box also touches the ground, so each log is first reduced to entries about the other
    // party. A list of one entry then proves that the contact was told once.
    std::vector<std::string> wallHeard;
    for (const auto& e : wallLog.events)
        if (e.other == "Box") wallHeard.push_back(e.kind + " " + e.tag);
    EXPECT_EQ(wallHeard, std::vector<std::string>{"collision Player"});
    std::vector<std::string> boxHeard;
    for (const auto& e : boxLog.events)
        if (e.other == "Wall") boxHeard.push_back(e.kind + " " + e.tag);
    EXPECT_EQ(boxHeard, std::vector<std::string>{"collision EnvObjs"});
    // Compares totals, ground contact included: the disabled recorder must hear as much as the
    // enabled one beside it.
    EXPECT_EQ(sleeper.Count("collision"), boxLog.Count("collision"));

    // Each side's normal points at the other; the impulse is the same.
    const auto& hitWall = *std::find_if(boxLog.events.begin(), boxLog.events.end(),
                                        [](const auto& e) { return e.other == "Wall"; });
    const auto& hitBox = *std::find_if(wallLog.events.begin(), wallLog.events.end(),
                                       [](const auto& e) { return e.other == "Box"; });
    EXPECT_GT(hitWall.normal.x, 0.9f);
    EXPECT_LT(hitBox.normal.x, -0.9f);
    EXPECT_GT(hitWall.impulse, 1);
    // Exact equality, since both sides are told of one and the same contact.
    EXPECT_EQ(hitWall.impulse, hitBox.impulse);
}

TEST(PhysicsComponentsTest, TriggerEnterStayAndExitReachBothSides) {
    Harness h;
    GameObject& zone = Box(h, "Zone", {0, 0, 0}, {2, 2, 2}, true);
    auto& zoneLog = zone.AddComponent<ContactRecorder>();
    GameObject& ball = h.Object("Ball");
    ball.transform().SetPosition({-3, 0, 0});
    ball.AddComponent<SphereCollider>().radius = 0.25f;
    Rigidbody& rb = MakeDynamic(ball);
    rb.startVelocity = {5, 0, 0};
    auto& ballLog = ball.AddComponent<ContactRecorder>();
    // Without gravity the ball flies straight through at a steady 5 m/s, which the count of stays
    // below relies on.
    testing::Physics(h).physics().SetGravity({0, 0, 0});

    Steps(h, StepsIn(2));
    // The ball crosses the zone: the trigger stops nothing.
    EXPECT_GT(ball.transform().position().x, 5);
    for (const ContactRecorder* log : {&zoneLog, &ballLog}) {
        ASSERT_EQ(log->Count("enter"), 1);
        ASSERT_EQ(log->Count("exit"), 1);
        // About (2 + 0.5) m at 5 m/s: one stay in every step of the overlap.
        EXPECT_NEAR(log->Count("stay"), StepsIn(2.5f / 5), 1);
        const auto& ev = log->events;
        EXPECT_EQ(ev.front().kind, "enter");
        EXPECT_EQ(ev[1].kind, "stay");
        EXPECT_EQ(ev[1].step, ev.front().step);  // the enter step has its stay
        EXPECT_EQ(ev.back().kind, "exit");
        // The exit comes one step after the last stay. Entering at step 10 with 25 stays, the last
        // stay is step 34 and the exit step 35, and 35 - 10 = 25.
        EXPECT_EQ(ev.back().step - ev.front().step, log->Count("stay"));
    }
    EXPECT_EQ(zoneLog.events.front().other, "Ball");
    EXPECT_EQ(ballLog.events.front().other, "Zone");
}

TEST(PhysicsComponentsTest, NoStepsAndNoCallbacksWhilePaused) {
    Harness h;
    GameObject& zone = Box(h, "Zone", {0, 0, 0}, {4, 4, 4}, true);
    auto& zoneLog = zone.AddComponent<ContactRecorder>();
    GameObject& box = Box(h, "Box", {0, 1, 0}, Vec3{0.5f});
    MakeDynamic(box);
    Steps(h, 5);
    const int stays = zoneLog.Count("stay");
    // The box starts inside the zone, so the very first step already counts as a stay.
    ASSERT_EQ(stays, 5);

    h.world.SetTimeScale(0);
    const Vec3 held = box.transform().position();
    Steps(h, 30);
    EXPECT_EQ(zoneLog.Count("stay"), stays);
    // Compared exactly: while paused, frames run but the box may not move at all.
    EXPECT_EQ(box.transform().position(), held);

    h.world.SetTimeScale(1);
    Steps(h, 3);
    // Three more and not 33: the frames spent paused are not made up for afterwards.
    EXPECT_EQ(zoneLog.Count("stay"), stays + 3);
}

TEST(PhysicsComponentsTest, ObjectSwitchedOffByACallbackHearsNoMore) {
    struct SwitchOff : Component, PhysicsListener {
        void OnTriggerEnter(const Collider&) override { gameObject().SetActive(false); }
    };
    Harness h;
    GameObject& zone = Box(h, "Zone", {0, 0, 0}, {4, 4, 4}, true);
    // Added before the recorder, so it hears the first enter and switches the object off before
    // the recorder's turn. The recorder must then miss even that contact.
    zone.AddComponent<SwitchOff>();
    auto& after = zone.AddComponent<ContactRecorder>();
    // Two boxes enter in the same step, so a second enter is still waiting when the zone goes off.
    // Being kinematic, they stay where they are put.
    for (float x : {-1.0f, 1.0f}) {
        GameObject& box = Box(h, "Box", {x, 0, 0}, Vec3{0.5f});
        box.AddComponent<Rigidbody>().isKinematic = true;
    }
    Steps(h, 3);
    EXPECT_FALSE(zone.activeSelf());
    EXPECT_TRUE(after.events.empty());
}

// Two runs of one scene hear the same callbacks in the same order.
TEST(PhysicsComponentsTest, CallbackOrderIsTheSameInEveryRun) {
    // Builds a fresh Harness on each call, so nothing carries over from one run to the next.
    auto run = [] {
        Harness h;
        Ground(h);
        GameObject& zone = Box(h, "Zone", {0, 1, 0}, {6, 2, 6}, true);
        auto& log = zone.AddComponent<ContactRecorder>();
        for (int i = 0; i < 6; ++i) {
            // Heights differ so that the boxes reach the zone at different times. For i = 4 the
            // box starts at x = 0, y = 7, z = 1.
            GameObject& box =
                Box(h, "Box" + std::to_string(i), {float(i % 3) - 1, 3.0f + i, float(i / 3)});
            MakeDynamic(box);
            box.AddComponent<ContactRecorder>();
        }
        Steps(h, StepsIn(2));
        std::vector<std::string> out;
        for (const auto& e : log.events)
            out.push_back(std::to_string(e.step) + " " + e.kind + " " + e.other);
        // The zone's log is already in the list, so it is skipped here. Walking AllObjects makes
        // the order of the objects part of the comparison too.
        for (GameObject* o : h.world.AllObjects())
            if (auto* r = o->GetComponent<ContactRecorder>(); r && o != &zone)
                for (const auto& e : r->events)
                    out.push_back(o->name() + " " + std::to_string(e.step) + " " + e.kind + " " +
                                  e.other);
        return out;
    };
    const auto first = run();
    // Guards against two nearly empty lists that would match without showing anything.
    EXPECT_GT(first.size(), 50u);
    EXPECT_EQ(run(), first);
}

// ---------------------------------------------------------------- character controller

TEST(PhysicsComponentsTest, CharacterControllerMovesWithCollisionsAndFindsTheGround) {
    Harness h;
    Ground(h);
    Box(h, "Wall", {3, 1, 0}, {1, 2, 6});
    GameObject& walker = h.Object("Walker");
    walker.transform().SetPosition({0, 1.5f, 0});
    auto& cc = walker.AddComponent<CharacterController>();
    Steps(h, 1);  // the ground and the wall are built at the first step

    // Falling: not grounded until the capsule lands (its centre at 1 over the ground).
    int airborne = 0;
    // From 1.5 down to 1 takes about five moves of 0.1. The limit of 30 ends the loop if the
    // ground is never found. No world step is needed between moves, as Move changes position and
    // ground state at once.
    for (int i = 0; i < 30 && !cc.isGrounded(); ++i) {
        cc.Move({0, -0.1f, 0});
        airborne += !cc.isGrounded();
    }
    EXPECT_GT(airborne, 2);
    EXPECT_TRUE(cc.isGrounded());
    EXPECT_NEAR(walker.transform().position().y, 1, 0.05f);

    // Walking at the wall stops at it (face at x = 2.5, radius 0.5).
    const CharacterHits hits = cc.Move({5, -0.05f, 0});
    EXPECT_TRUE(HasAny(hits, CharacterHits::Sides));
    // A single 5 m move would end beyond the wall, which spans x = 2.5 to 3.5. Stopping at 2 shows
    // that the whole path is tested and not just its end.
    EXPECT_NEAR(walker.transform().position().x, 2, 0.05f);

    // Code that moves the object moves the capsule with it.
    walker.transform().SetPosition({-10, 1, 0});
    // No step runs after SetPosition, so the controller itself has to notice the changed
    // transform; otherwise it would move on from the wall.
    cc.Move({0, -0.05f, 0});
    EXPECT_NEAR(walker.transform().position().x, -10, 1e-4f);
    EXPECT_TRUE(cc.isGrounded());
}

TEST(PhysicsComponentsTest, CharacterControllerEntersTriggers) {
    Harness h;
    GameObject& zone = Box(h, "Zone", {5, 1, 0}, {2, 2, 2}, true);
    auto& zoneLog = zone.AddComponent<ContactRecorder>();
    GameObject& walker = h.Object("Walker");
    walker.transform().SetPosition({0, 1, 0});
    auto& cc = walker.AddComponent<CharacterController>();
    for (int i = 0; i < 50; ++i) {
        cc.Move({0.2f, 0, 0});
        // Trigger events come out of a physics step, so each move is followed by one. The walker
        // covers 10 m in all and crosses the zone from x = 4 to 6 completely, which gives one
        // enter and one exit.
        Steps(h, 1);
    }
    EXPECT_EQ(zoneLog.Count("enter"), 1);
    EXPECT_EQ(zoneLog.Count("exit"), 1);
    EXPECT_EQ(zoneLog.events.front().other, "Walker");
}

}  // namespace
}  // namespace siren
