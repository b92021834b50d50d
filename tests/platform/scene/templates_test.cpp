/*
 * Checks how a JSON template turns into live objects, both through Instantiate calls in code and
 * through scene objects that embed a template. The fixture defines PoliceCar from text and points
 * the template service at a folder in a temporary directory, so defined templates and template
 * files can be used side by side. References written inside a template must resolve within the
 * copy, while overrides and scene fields resolve against the scene. Bad input has to leave the
 * world's objects as they were and report its cause, with a line number where there is text to
 * point at.
 */
#include "platform/scene/templates.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>

#include "tests/platform/scene/scene_components.h"
#include "tests/support/harness.h"
#include "tests/support/temp_dir.h"

namespace siren {
namespace {

using scenetest::Census;
using scenetest::ScenePatrol;
using scenetest::SceneRadio;
using scenetest::SceneTarget;
using ::testing::HasSubstr;

// A car whose patrol chases its own light (by path) and targets its own
// bumper (by id): each copy must point into itself.
constexpr const char* kPoliceCar = R"({
  "root": { "id": 1, "name": "PoliceCar", "tag": "Player",
    "transform": { "position": [0, 1, 0] },
    "components": [ { "type": "ScenePatrol", "fields": {
        "chase": "PoliceCar/Light", "target": 3, "route": [1, 2] } } ],
    "children": [
      { "id": 2, "name": "Light", "components": [ { "type": "SceneRadio" } ] },
      { "id": 3, "name": "Bumper", "transform": { "position": [0, 0, 2] },
        "components": [ { "type": "SceneTarget" } ] } ] }
})";

// Members are built in the order written: the templates reference comes out of h's world, so h has
// to stay above it, and the directory outlives the world because it is declared first.
class TemplatesTest : public ::testing::Test {
protected:
    // The awakes counter is static and carries over between tests in one process, so it restarts
    // from zero here. A failed ASSERT in SetUp keeps the test body from running.
    void SetUp() override {
        ScenePatrol::awakes = 0;
        // The folder is only named here, not created; a test that wants template files makes it
        // itself.
        templates.SetFolder(dir / "templates");
        ASSERT_TRUE(templates.Define("PoliceCar", kPoliceCar));
    }
    SceneLoad Load(const std::string& text) {
        return LoadSceneText(h.world, text, "Test.scene.json");
    }
    testing::TempDir dir;
    testing::Harness h;
    Templates& templates = h.world.Service<Templates>();
};

TEST_F(TemplatesTest, EachCopyReferencesItsOwnParts) {
    // Quat takes w first, so (1, 0, 0, 0) means no rotation.
    GameObject* a = Instantiate(h.world, "PoliceCar", Vec3(10, 0, 0), Quat(1, 0, 0, 0));
    GameObject& garage = h.Object("Garage");
    GameObject* b =
        templates.Instantiate("PoliceCar", Vec3(0, 0, 50), QuatFromEuler(Vec3(0, 90, 0)), &garage);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(ScenePatrol::awakes, 2) << "Awake runs before Instantiate returns";
    EXPECT_EQ(b->parent(), &garage);
    EXPECT_EQ(a->tag(), "Player");

    // Both roots are called PoliceCar, so a chase path looked up across the whole world could hand
    // one car the other's light. Id 3 arrives in target as the SceneTarget component, while id 1
    // arrives in route as the object itself.
    for (GameObject* car : {a, b}) {
        auto* patrol = car->GetComponent<ScenePatrol>();
        EXPECT_EQ(patrol->chase.get(), car->FindChild("Light"));
        EXPECT_EQ(patrol->target.get(), car->FindChild("Bumper")->GetComponent<SceneTarget>());
        ASSERT_EQ(patrol->route.size(), 2u);
        EXPECT_EQ(patrol->route[0].get(), car);
    }
    EXPECT_EQ(a->transform().position(), Vec3(10, 0, 0)) << "the given place replaces the file's";
    // The bumper sits at (0, 0, 2) in the car. A yaw of 90 degrees turns +z into +x, giving (2, 0,
    // 0), and the car's place adds (0, 0, 50): x is 2 and z is 50.
    const Vec3 bumper = b->FindChild("Bumper")->transform().position();
    EXPECT_NEAR(bumper.x, 2, 1e-4);
    EXPECT_NEAR(bumper.z, 50, 1e-4);
    // With no place given, the position written in the template stands.
    EXPECT_EQ(templates.Instantiate("PoliceCar")->transform().position(), Vec3(0, 1, 0));
}

TEST_F(TemplatesTest, TemplateFilesAreReadFromTheFolder) {
    std::filesystem::create_directories(dir / "templates");
    // The unnamed stream is destroyed at the end of the statement, which flushes and closes the
    // file before Instantiate reads it.
    std::ofstream(dir / "templates" / "Smoke.template.json")
        << R"({ "root": { "name": "Smoke", "components": [ { "type": "SceneRadio",
                 "fields": { "channel": "puff" } } ] } })";
    std::ofstream(dir / "templates" / "Broken.template.json")
        << "{ \"root\": { \"name\": \"Broken\",\n  \"components\": [ { \"type\": \"Nope\" } ] } }";

    GameObject* smoke = Instantiate(h.world, "Smoke", Vec3(1, 2, 3), Quat(1, 0, 0, 0));
    ASSERT_NE(smoke, nullptr);
    EXPECT_EQ(smoke->GetComponent<SceneRadio>()->channel, "puff");
    EXPECT_EQ(smoke->transform().position(), Vec3(1, 2, 3));

    // Counted after Smoke exists, so the later comparison shows that neither failing call left an
    // object behind, not even Broken's root, whose name was readable.
    const size_t before = h.world.AllObjects().size();
    EXPECT_EQ(Instantiate(h.world, "Broken", Vec3(0), Quat(1, 0, 0, 0)), nullptr);
    EXPECT_EQ(Instantiate(h.world, "Missing", Vec3(0), Quat(1, 0, 0, 0)), nullptr);
    EXPECT_EQ(h.world.AllObjects().size(), before);
    const std::string broken = (dir / "templates" / "Broken.template.json").string();
    EXPECT_TRUE(h.log.Contains(broken + ":2: object \"Broken\": unknown component type \"Nope\""
                                        " (at /root/components/0/type)"));
    // Missing was tried after Broken, so its message is the last one in the log.
    EXPECT_THAT(h.log.Texts().back(), HasSubstr("no template file"));
}

// The spawn field takes two forms: a string names a template, and an object with an id points at
// something in the same scene, here the inactive Cone. One Instantiate call has to serve both.
TEST_F(TemplatesTest, TemplateFieldsCopyFilesOrObjectsOfTheScene) {
    const SceneLoad load = Load(R"({ "objects": [
        { "name": "Manager", "components": [
            { "type": "ScenePatrol", "fields": { "spawn": "PoliceCar" } },
            { "type": "ScenePatrol", "fields": { "spawn": { "object": 5 } } } ] },
        { "id": 5, "name": "Cone", "active": false,
          "components": [ { "type": "SceneRadio", "fields": { "channel": "cone" } } ] } ] })");
    // The streamed message is evaluated only when the assertion fails, so errors[0] is not read
    // from an empty list.
    ASSERT_TRUE(load.ok()) << load.errors[0].ToString();
    GameObject* manager = h.world.Find("Manager");
    // Both patrols sit on Manager itself, and the indexes below rely on them coming back in the
    // order the scene lists them.
    auto patrols = manager->GetComponentsInChildren<ScenePatrol>();
    ASSERT_EQ(patrols.size(), 2u);

    GameObject* car = Instantiate(h.world, patrols[0]->spawn, Vec3(3, 0, 0), Quat(1, 0, 0, 0));
    ASSERT_NE(car, nullptr);
    EXPECT_EQ(car->name(), "PoliceCar");

    GameObject* cone = Instantiate(h.world, patrols[1]->spawn, manager);
    ASSERT_NE(cone, nullptr);
    EXPECT_EQ(cone->parent(), manager);
    EXPECT_EQ(cone->GetComponent<SceneRadio>()->channel, "cone");

    // An empty reference gives null and a log line telling the user where to set it, rather than a
    // crash.
    EXPECT_EQ(Instantiate(h.world, TemplateRef{}, nullptr), nullptr);
    EXPECT_TRUE(
        h.log.Contains("Instantiate: the template reference is empty; set it in the scene."));
}

// Two sets of ids meet here: 1 to 3 belong to the template and 40 and 41 to the scene. The
// embedded root answers to 40, and its new name replaces PoliceCar in scene paths.
TEST_F(TemplatesTest, SceneEmbedsATemplateWithOverrides) {
    const SceneLoad load = Load(R"({ "objects": [
        { "template": "PoliceCar", "id": 40, "name": "Car 1", "tag": "PlayerBody",
          "transform": { "position": [5, 0, 0] },
          "overrides": [
            { "component": "ScenePatrol", "fields": { "speed": 9, "chase": 41 } },
            { "path": "Light", "active": false } ],
          "components": [ { "type": "SceneRadio" } ],
          "children": [ { "name": "Antenna" } ] },
        { "id": 41, "name": "Robber", "components": [ { "type": "ScenePatrol",
            "fields": { "chase": 40, "route": [ "Car 1/Bumper", "Car 1/Antenna" ] } } ] } ] })");
    ASSERT_TRUE(load.ok()) << load.errors[0].ToString();
    GameObject* car = h.world.Find("Car 1");
    ASSERT_NE(car, nullptr);
    EXPECT_EQ(h.world.Find("PoliceCar"), nullptr);
    EXPECT_EQ(car->tag(), "PlayerBody");
    EXPECT_EQ(car->transform().position(), Vec3(5, 0, 0));
    // The template's root has no SceneRadio, so this one comes from the components the scene adds.
    EXPECT_NE(car->GetComponent<SceneRadio>(), nullptr);
    EXPECT_FALSE(car->FindChild("Light")->activeSelf());

    auto* patrol = car->GetComponent<ScenePatrol>();
    EXPECT_EQ(patrol->speed, 9);
    EXPECT_EQ(patrol->chase.get(), h.world.Find("Robber")) << "overrides read the scene's ids";
    EXPECT_EQ(patrol->target.get(), car->FindChild("Bumper")->GetComponent<SceneTarget>())
        << "the template's own references stay";

    auto* robber = h.world.Find("Robber")->GetComponent<ScenePatrol>();
    EXPECT_EQ(robber->chase.get(), car);
    ASSERT_EQ(robber->route.size(), 2u);
    // Scene paths reach through the embedded root to a child from the template and equally to one
    // the scene added.
    EXPECT_EQ(robber->route[0].get(), car->FindChild("Bumper"));
    EXPECT_EQ(robber->route[1].get(), car->FindChild("Antenna"));
}

TEST_F(TemplatesTest, BrokenEmbeddingsLoadNothing) {
    // Define accepts Loop while Knot is still unknown, and accepts Flawed despite its fractional
    // laps. Such errors surface when a scene uses the template, which is where this test looks for
    // them.
    ASSERT_TRUE(templates.Define("Loop", R"({ "root": { "name": "Loop",
        "children": [ { "template": "Knot" } ] } })"));
    ASSERT_TRUE(templates.Define("Knot", R"({ "root": { "template": "Loop" } })"));
    ASSERT_TRUE(templates.Define("Flawed",
                                 "{ \"root\": { \"name\": \"Flawed\",\n"
                                 "  \"components\": [ { \"type\": \"ScenePatrol\",\n"
                                 "    \"fields\": { \"laps\": 1.5 } } ] } }"));
    struct Case {
        std::string objects;
        int line;
        std::string what;
    };
    const Case cases[] = {
        {R"({ "template": "Loop" })", 2, "template \"Loop\" contains itself: Loop -> Knot -> Loop"},
        {R"({ "template": "Flawed" })", 2,
         "template \"Flawed\" has errors: template Flawed:3: object \"Flawed\": "
         "ScenePatrol.laps: expected an integer"},
        {R"({ "template": "PoliceCar", "overrides": [ { "path": "Wheel", "active": false } ] })", 2,
         "no object \"Wheel\" in template \"PoliceCar\""},
        {R"({ "template": "PoliceCar",
              "overrides": [ { "component": "SceneTarget", "fields": { "hits": 1 } } ] })",
         3, "object \"PoliceCar\" has no SceneTarget component"},
        {R"({ "template": "PoliceCar", "overrides": [ { "component": "ScenePatrol",
              "fields": { "chase": 1 } } ] })",
         3, "ScenePatrol.chase: no object with id 1 in this scene"},
        {R"({ "template": "Nowhere" })", 2, "template \"Nowhere\": no template file"},
        {R"({ "template": "PoliceCar", "overides": [] })", 2,
         "unknown key \"overides\" of a template copy; it has template, id, name, tag, active, "
         "transform, components, children and overrides; did you mean \"overrides\"?"},
        {R"({ "template": "PoliceCar", "overrides": [ { "compnent": "ScenePatrol" } ] })", 2,
         "unknown key \"compnent\" of an override; it has path, active, component, index and "
         "fields; did you mean \"component\"?"},
    };
    // Baseline for the loop: a failed load must bring this count back to where it was, so nothing
    // it built may linger.
    const int alive = Census::alive;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.objects);
        // First is well formed and comes before the faulty object, yet it must not survive either:
        // a scene loads whole or not at all.
        const SceneLoad load =
            Load("{ \"objects\": [ { \"name\": \"First\" },\n" + c.objects + " ] }");
        ASSERT_FALSE(load.ok());
        EXPECT_EQ(load.errors[0].line, c.line);
        EXPECT_THAT(load.errors[0].what, HasSubstr(c.what));
        EXPECT_TRUE(h.world.AllObjects().empty());
        EXPECT_EQ(Census::alive, alive);
    }
    // No patrol woke up in any of the failed loads, so no game code ran for a scene that was then
    // refused.
    EXPECT_EQ(ScenePatrol::awakes, 0);
}

}  // namespace
}  // namespace siren
