/*
 * Checks the loader that turns scene text into objects, from both sides: what a good file builds,
 * and what a faulty one reports and takes back. Most tests hand text to the fixture's Load, then
 * look at the returned roots and errors and at the world itself. A load is all or nothing, so the
 * failure tests also look for leftovers, through the world's object list and through two static
 * counters, one of awakened patrols and one of live instances. The fault table drives a single
 * parameterised test in which a marker in the text, not a number, says which line the error must
 * name.
 */
#include "platform/scene/scene_file.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "tests/platform/scene/scene_components.h"
#include "tests/support/harness.h"

namespace siren {
namespace {

using scenetest::Census;
using scenetest::ScenePatrol;
using scenetest::SceneTarget;
using scenetest::SirenMode;
using ::testing::HasSubstr;

// The 1-based line of the first line of `text` that holds `marker`.
int LineOf(const std::string& text, const std::string& marker) {
    // Counts the newlines in front of the marker, starting from 1: in "a\nb <-" there is one, so
    // the answer is 2. A missing marker only records a failure and the code goes on with npos,
    // which is why the loop is also bounded by the text's size.
    const size_t at = text.find(marker);
    EXPECT_NE(at, std::string::npos) << marker;
    int line = 1;
    for (size_t i = 0; i < at && i < text.size(); ++i) line += text[i] == '\n';
    return line;
}

class SceneFileTest : public ::testing::Test {
protected:
    // The counter is static, so wakes from an earlier test would otherwise be counted in this one.
    void SetUp() override { ScenePatrol::awakes = 0; }
    // The text is passed in directly, and the name is what errors have to quote in front of the
    // line.
    SceneLoad Load(const std::string& text) {
        return LoadSceneText(h.world, text, "Test.scene.json");
    }
    testing::Harness h;
};

TEST_F(SceneFileTest, BuildsHierarchyTransformsTagsAndActiveFlags) {
    const SceneLoad load = Load(R"({
      // The station and its garage; comments are allowed anywhere.
      "objects": [
        { "id": 1, "name": "Station", "tag": "Respawn",
          "transform": { "position": [10, 0, 5], "rotation": [0, 90, 0], "scale": [2, 2, 2] },
          "children": [
            { "id": 2, "name": "Garage", "transform": { "position": [1, 0, 0] },
              "components": [ { "type": "ScenePatrol" } ] },
            /* switched off until the mission needs it */
            { "id": 3, "name": "Cell", "active": false,
              "children": [ { "name": "Bench", "components": [ { "type": "ScenePatrol" } ] } ] }
          ] },
        { "name": "Street" }
      ]
    })");
    ASSERT_TRUE(load.ok()) << load.errors[0].ToString();
    ASSERT_EQ(load.roots.size(), 2u);

    GameObject* station = h.world.Find("Station");
    ASSERT_NE(station, nullptr);
    // Roots come back in file order, so index 0 is Station and index 1 is Street.
    EXPECT_EQ(load.roots[0].get(), station);
    EXPECT_EQ(station->tag(), "Respawn");
    EXPECT_EQ(h.world.FindWithTag("Respawn"), station);
    EXPECT_EQ(station->transform().localScale(), Vec3(2));
    EXPECT_NEAR(station->transform().eulerAngles().y, 90, 1e-3);
    ASSERT_EQ(station->children().size(), 2u);

    GameObject& garage = *station->children()[0];
    EXPECT_EQ(garage.name(), "Garage");
    EXPECT_EQ(garage.tag(), "Untagged");
    // One unit along the parent's x, turned 90 degrees and scaled by 2.
    const Vec3 p = garage.transform().position();
    // Worked through: the local (1, 0, 0) is scaled to (2, 0, 0), turned 90 degrees about y to (0,
    // 0, -2), then moved by the parent's (10, 0, 5) to (10, 0, 3).
    EXPECT_NEAR(p.x, 10, 1e-4);
    EXPECT_NEAR(p.z, 3, 1e-4);

    GameObject& cell = *station->children()[1];
    EXPECT_FALSE(cell.activeSelf());
    // Bench is not switched off itself; it is inactive because its parent Cell is.
    EXPECT_FALSE(cell.children()[0]->activeInHierarchy());
    EXPECT_TRUE(h.world.Find("Street"));
    // Only the active object's component woke up, once the whole file existed.
    EXPECT_EQ(ScenePatrol::awakes, 1);
}

TEST_F(SceneFileTest, LoadsEveryKindOfField) {
    // Depot and Robber stand after Car on purpose, so that its references have to be resolved to
    // objects further down. The fields use each way to name an object: a bare id, a path string, a
    // record with a path, a record with an id and a component, and null for none.
    const SceneLoad load = Load(R"({
      "objects": [
        { "id": 10, "name": "Car", "components": [ { "type": "ScenePatrol", "fields": {
            "speed": 12.5, "laps": 3, "label": "unit 7", "loop": true,
            "offset": [1, 2, 3], "tint": "#ff8000", "siren": "Yelp",
            "firstStop": { "position": [4, 5, 6] },
            "route": [ 11, "Depot/Gate", { "path": "Depot" }, null ],
            "chase": 12,
            "target": { "id": 12, "component": "SceneTarget" },
            "onArrive": [
              { "target": 12, "op": "Stop" },
              { "target": "Robber", "op": "SetSpeed", "argument": 2.5 },
              { "op": "SetLap", "argument": 4 },
              { "op": "Say", "argument": "freeze" },
              { "op": "Lights", "argument": true },
              { "op": "Clear", "argument": null }
            ] } } ] },
        { "id": 11, "name": "Depot", "children": [ { "name": "Gate" } ] },
        { "id": 12, "name": "Robber", "components": [ { "type": "SceneRadio" },
                                                       { "type": "SceneTarget" } ] }
      ]
    })");
    ASSERT_TRUE(load.ok()) << load.errors[0].ToString();
    auto* car = h.world.Find("Car")->GetComponent<ScenePatrol>();
    GameObject* depot = h.world.Find("Depot");
    GameObject* robber = h.world.Find("Robber");
    EXPECT_EQ(car->speed, 12.5f);
    EXPECT_EQ(car->laps, 3);
    EXPECT_EQ(car->label, "unit 7");
    EXPECT_TRUE(car->loop);
    EXPECT_EQ(car->offset, Vec3(1, 2, 3));
    // Six hex digits leave alpha at 1, and the 80 in the middle is 128, hence green 128 / 255.
    EXPECT_EQ(car->tint, (Color{1, 128 / 255.0f, 0, 1}));
    EXPECT_EQ(car->siren, SirenMode::Yelp);
    EXPECT_EQ(car->firstStop.position, Vec3(4, 5, 6));
    EXPECT_EQ(car->firstStop.wait, 1) << "a record's left-out field keeps its default";

    // The null entry keeps its place as an empty reference, so the array has four elements and not
    // three.
    ASSERT_EQ(car->route.size(), 4u);
    EXPECT_EQ(car->route[0].get(), depot);
    EXPECT_EQ(car->route[1].get(), depot->children()[0]);
    EXPECT_EQ(car->route[2].get(), depot);
    EXPECT_FALSE(car->route[3]);
    EXPECT_EQ(car->chase.get(), robber) << "references may point forward in the file";
    // Robber's radio comes first among its components, so the target has to be picked by type and
    // not by position.
    EXPECT_EQ(car->target.get(), robber->GetComponent<SceneTarget>());

    // Only the first two calls name a target. The arguments check that the kind of the JSON value
    // decides the kind stored: 2.5 becomes a float, 4 an int, and text and true stay a string and
    // a bool.
    ASSERT_EQ(car->onArrive.size(), 6u);
    EXPECT_EQ(car->onArrive[0].target.get(), robber);
    EXPECT_FALSE(HasArg(car->onArrive[0].argument));
    EXPECT_EQ(car->onArrive[1].target.get(), robber);
    EXPECT_EQ(car->onArrive[1].argument, Arg(2.5f));
    EXPECT_EQ(car->onArrive[2].argument, Arg(4));
    EXPECT_EQ(car->onArrive[3].argument, Arg(std::string("freeze")));
    EXPECT_EQ(car->onArrive[4].argument, Arg(true));
    // An explicit null counts as no argument, the same as leaving the key out in the first call.
    EXPECT_FALSE(HasArg(car->onArrive[5].argument));
}

TEST_F(SceneFileTest, ComponentReferenceByObjectIdTakesTheFirstOfTheFieldsType) {
    // Here the field gives only an object's id and no component name, so the field's own type has
    // to choose. On object 2 that passes over the radio and takes the first of two targets, the
    // same one GetComponent returns.
    const SceneLoad load = Load(R"({ "objects": [
        { "name": "Car", "components": [ { "type": "ScenePatrol", "fields": { "target": 2 } },
                                         { "type": "ScenePatrol", "enabled": false } ] },
        { "id": 2, "name": "Robber", "components": [ { "type": "SceneRadio" },
                                                     { "type": "SceneTarget" },
                                                     { "type": "SceneTarget" } ] } ] })");
    ASSERT_TRUE(load.ok()) << load.errors[0].ToString();
    GameObject* car = h.world.Find("Car");
    EXPECT_EQ(car->GetComponent<ScenePatrol>()->target.get(),
              h.world.Find("Robber")->GetComponent<SceneTarget>());
    // The two patrols differ in their flag only, so this shows that "enabled" applies to its own
    // component and not to the whole object.
    EXPECT_FALSE(car->components()[1]->enabled());
    EXPECT_TRUE(car->components()[0]->enabled());
}

// Each broken file names the line of the fault and loads nothing at all.
struct BadFile {
    // Also becomes the end of the test's name, so it must be unique and made of characters
    // googletest allows there: letters, digits and underscores.
    const char* name;
    std::string text;
    const char* marker;  // text on the line the error must name
    // Only a part of the message has to match, so a row can leave out the text before and after
    // it.
    const char* what;
};
// Googletest finds this by the argument's type, so it has to stay in the same namespace as
// BadFile. Without it a failing row would be printed as raw bytes instead of its name.
void PrintTo(const BadFile& bad, std::ostream* os) {
    *os << bad.name;
}

class SceneFileErrorTest : public SceneFileTest, public ::testing::WithParamInterface<BadFile> {};

TEST_P(SceneFileErrorTest, NamesTheLineAndLoadsNothing) {
    const BadFile& bad = GetParam();
    // Made before the load, so that taking back has something it must not touch: afterwards this
    // object has to be the only one in the world.
    GameObject& before = h.Object("Already Here");
    // Compared with the count from before and not with zero, so instances alive for other reasons
    // do not matter.
    const int aliveBefore = Census::alive;

    const SceneLoad load = Load(bad.text);
    // Gives anything left behind the chance to wake up, which the checks on the world and on
    // awakes below would then see.
    h.Step();

    ASSERT_FALSE(load.ok());
    // Only the first error is compared, so a row whose fault leads to further errors still passes
    // as long as the expected one comes first.
    const SceneError& e = load.errors[0];
    EXPECT_EQ(e.file, "Test.scene.json");
    EXPECT_EQ(e.line, LineOf(bad.text, bad.marker)) << e.ToString();
    EXPECT_THAT(e.what, HasSubstr(bad.what)) << e.ToString();
    EXPECT_THAT(e.ToString(),
                ::testing::StartsWith("Test.scene.json:" + std::to_string(e.line) + ": "));
    EXPECT_TRUE(load.roots.empty());
    EXPECT_EQ(h.world.AllObjects(), std::vector<GameObject*>{&before});
    EXPECT_EQ(Census::alive, aliveBefore) << "every component made was taken back";
    EXPECT_EQ(ScenePatrol::awakes, 0);
    // The same text goes to the log as well, since Load does not switch logging off.
    EXPECT_TRUE(h.log.Contains(e.ToString()));
}

// A good object first, so taking back covers what was made before the fault.
std::string Scene(const std::string& objects) {
    return "{\n\"objects\": [\n"
           "  { \"id\": 1, \"name\": \"Good\", \"components\": [ { \"type\": \"ScenePatrol\" } ],\n"
           "    \"children\": [ { \"name\": \"Kid\" } ] },\n" +
           objects + "\n]\n}\n";
}

std::string Patrol(const std::string& fields) {
    return "  { \"id\": 2, \"name\": \"Car\", \"components\": [ { \"type\": \"ScenePatrol\",\n"
           "    \"fields\": {\n" +
           fields + "\n    } } ] }";
}

INSTANTIATE_TEST_SUITE_P(
    Faults, SceneFileErrorTest,
    ::testing::Values(
        BadFile{"Syntax", Scene("  { \"name\": \"Car\" \"tag\": \"x\" } // <-"), "<-",
                "syntax error"},
        BadFile{"UnknownComponentType",
                Scene("  { \"name\": \"Car\",\n"
                      "    \"components\": [ { \"type\": \"ScenePatrl\" } ] } // <-"),
                "<-", "unknown component type \"ScenePatrl\"; did you mean \"ScenePatrol\"?"},
        BadFile{"UnknownField", Scene(Patrol("      \"sped\": 3 // <-")), "<-",
                "unknown field \"sped\" of ScenePatrol; its fields are: speed, laps"},
        BadFile{"WrongType", Scene(Patrol("      \"laps\": 2,\n      \"speed\": \"fast\" // <-")),
                "<-", "object \"Car\" (id 2): ScenePatrol.speed: expected a number"},
        BadFile{"IntegerOutOfRange", Scene(Patrol("      \"laps\": 3000000000 // <-")), "<-",
                "out of range"},
        BadFile{"UnknownEnumName", Scene(Patrol("      \"siren\": \"Honk\" // <-")), "<-",
                "unknown value \"Honk\"; expected one of: Off, Wail, Yelp"},
        BadFile{"DanglingId", Scene(Patrol("      \"chase\": 99 // <-")), "<-",
                "ScenePatrol.chase: no object with id 99 in this scene"},
        BadFile{"DanglingPath", Scene(Patrol("      \"route\": [ 1,\n  \"Good/Nobody\" ] // <-")),
                "<-", "[1]: no object at path \"Good/Nobody\""},
        BadFile{"DanglingInsideRecordArray",
                Scene(Patrol("      \"onArrive\": [ { \"op\": \"A\" },\n"
                             "        { \"op\": \"B\",\n"
                             "          \"target\": 77 } ] // <-")),
                "<-", "ScenePatrol.onArrive: [1]: target: no object with id 77"},
        BadFile{"MissingComponent", Scene(Patrol("      \"target\": 1 // <-")), "<-",
                "object \"Good\" has no SceneTarget component"},
        BadFile{"WrongComponentKind",
                Scene(Patrol("      \"target\": { \"id\": 1,\n"
                             "        \"component\": \"ScenePatrol\" } // <-")),
                "<-", "ScenePatrol is not a SceneTarget component"},
        BadFile{"DuplicateId", Scene("  { \"name\": \"Twin\",\n    \"id\": 1 } // <-"), "<-",
                "duplicate id 1: object \"Good\" on line 3 has it already"},
        BadFile{"UnknownObjectKey",
                Scene("  { \"name\": \"Car\",\n    \"postion\": [1, 2, 3] } // <-"), "<-",
                "unknown key \"postion\" of an object"},
        // Each kind of entry lists its own keys and names the nearest one.
        BadFile{"MisspeltObjectKey", Scene("  { \"name\": \"Car\",\n    \"compnents\": [] } // <-"),
                "<-",
                "unknown key \"compnents\" of an object; it has id, name, tag, active, transform, "
                "components, children and template (a copy of a template file, with overrides); "
                "did you mean \"components\"?"},
        BadFile{
            "MisspeltTransformKey",
            Scene("  { \"name\": \"Car\", \"transform\": {\n    \"postion\": [1, 2, 3] } } // <-"),
            "<-",
            "unknown key \"postion\" of a transform; it has position, rotation (Euler "
            "degrees) and scale; did you mean \"position\"?"},
        BadFile{
            "MisspeltReferenceKey",
            Scene(Patrol(
                "      \"target\": { \"id\": 1,\n        \"compnent\": \"SceneTarget\" } // <-")),
            "<-",
            "unknown key \"compnent\" of a component reference; it has id or path, component "
            "and index; did you mean \"component\"?"},
        BadFile{"UnknownFileKey", "{\n  \"objects\": [],\n  \"settings\": {} // <-\n}", "<-",
                "unknown key \"settings\" of a scene file; it has objects and assets"},
        BadFile{"BadTransform",
                Scene("  { \"name\": \"Car\", \"transform\": {\n"
                      "    \"position\": [1, 2] } } // <-"),
                "<-", "transform.position: expected a vector3 of 3 numbers"},
        BadFile{"TransformTooManyNumbers",
                Scene("  { \"name\": \"Car\", \"transform\": {\n"
                      "    \"scale\": [1, 2, 3, 4] } } // <-"),
                "<-", "transform.scale: expected a vector3 of 3 numbers"},
        BadFile{"TransformNumberBeyondAFloat",
                Scene("  { \"name\": \"Car\", \"transform\": {\n"
                      "    \"rotation\": [0, 1e39, 0] } } // <-"),
                "<-", "transform.rotation[1]: the number 1e39 is out of range"},
        BadFile{"MissingTemplate", Scene(Patrol("      \"spawn\": \"NoSuchSmoke\" // <-")), "<-",
                "no template \"NoSuchSmoke\""},
        BadFile{"TemplateNameIsAPath", Scene(Patrol("      \"spawn\": \"../secrets\" // <-")), "<-",
                "plain file names"},
        BadFile{"NotAnObjectList", "{\n  \"objects\": { \"name\": \"x\" } // <-\n}", "<-",
                "expected an array of objects"}),
    [](const ::testing::TestParamInfo<BadFile>& info) { return std::string(info.param.name); });

TEST_F(SceneFileTest, ReportsEveryProblemOfAFileNotOnlyTheFirst) {
    const SceneLoad load = Load(R"({ "objects": [
        { "name": "A", "components": [ { "type": "Nope" } ] },
        { "name": "B", "components": [ { "type": "ScenePatrol", "fields": { "speed": true } } ] },
        { "name": "C", "id": "seven" } ] })");
    ASSERT_EQ(load.errors.size(), 3u);
    EXPECT_EQ(load.errors[0].line, 2);
    EXPECT_EQ(load.errors[1].line, 3);
    EXPECT_EQ(load.errors[2].line, 4);
    // Indexes in a pointer count from 0, so object B, the second one, is 1.
    EXPECT_EQ(load.errors[1].pointer, "/objects/1/components/0/fields/speed");
    EXPECT_TRUE(h.world.AllObjects().empty());
}

// Objects are made as their text is read: fields naming objects further on
// wait for the end of the file, and each of their mistakes is told once.
TEST_F(SceneFileTest, FieldsNamingLaterObjectsWaitAndTellEachMistakeOnce) {
    // The speed mistake can be seen at once, while chase and route have to wait for Later. If
    // waiting meant reading all the fields a second time and reporting again, speed would be told
    // twice and the count would be 3.
    const SceneLoad load = Load(R"({ "objects": [
        { "name": "Car", "components": [ { "type": "ScenePatrol", "fields": {
            "speed": true,
            "chase": 2, "route": ["Later/Gate", 3] } } ] },
        { "id": 2, "name": "Later", "children": [ { "name": "Gate" } ] } ] })");
    ASSERT_EQ(load.errors.size(), 2u);
    EXPECT_EQ(load.errors[0].line, 3);
    EXPECT_THAT(load.errors[0].what, HasSubstr("speed: expected a number"));
    EXPECT_EQ(load.errors[1].line, 4);
    // "Later/Gate" does resolve, so the blame has to fall on element 1 alone, both in the message
    // and in the pointer.
    EXPECT_THAT(load.errors[1].what, HasSubstr("route: [1]: no object with id 3"));
    EXPECT_EQ(load.errors[1].pointer, "/objects/0/components/0/fields/route/1");
}

// A long file is read and built a run of objects at a time: references
// reach back and forward across runs, and a mistake far down still names
// its own line and place.
TEST_F(SceneFileTest, LongFileBuildsAcrossRunsWithReferencesBothWays) {
    constexpr int kCount = 1500;
    auto objects = [&](int badAt) {
        std::string text = "{ \"objects\": [\n";
        for (int i = 1; i <= kCount; ++i) {
            // The references form a ring: object 1500 chases 1, and object 1 has 1500 as its
            // previous. So the first and last objects point at each other across the whole file,
            // while the rest point at their neighbours.
            const int next = i % kCount + 1, previous = i == 1 ? kCount : i - 1;
            text += std::string(i > 1 ? ",\n" : "") + "{ \"id\": " + std::to_string(i) +
                    ", \"name\": \"P" + std::to_string(i) +
                    "\", \"components\": [ { \"type\": \"ScenePatrol\", \"fields\": {\n" +
                    "  \"chase\": " + std::to_string(next) + ", \"route\": [" +
                    std::to_string(previous) + ", \"P" + std::to_string(next) + "\"]" +
                    (i == badAt ? ", \"laps\": \"many\"" : "") + " } } ] }";
        }
        return text + "\n] }";
    };
    const std::string bad = objects(1400);
    const SceneLoad failed = Load(bad);
    ASSERT_EQ(failed.errors.size(), 1u);
    EXPECT_EQ(failed.errors[0].line, LineOf(bad, "\"laps\": \"many\""));
    EXPECT_EQ(failed.errors[0].pointer, "/objects/1399/components/0/fields/laps");
    // The good load below goes into the same world with the same names, so a leftover from this
    // one could be found in place of the right object.
    EXPECT_TRUE(h.world.AllObjects().empty());

    // No object has id 0, so this text has no mistake in it.
    const SceneLoad load = Load(objects(0));
    ASSERT_TRUE(load.ok()) << load.errors[0].ToString();
    ASSERT_EQ(load.roots.size(), size_t(kCount));
    for (int i = 0; i < kCount; ++i) {
        // Adds the index to a failure's message, which would otherwise not say which of the 1500
        // objects was wrong.
        SCOPED_TRACE(i);
        auto* p = load.roots[size_t(i)]->GetComponent<ScenePatrol>();
        ASSERT_NE(p, nullptr);
        // Roots count from 0 and ids from 1, so roots[i] has id i + 1 and its next is the root at
        // i + 1, wrapped round to 0 at the end.
        EXPECT_EQ(p->chase.get(), load.roots[size_t((i + 1) % kCount)].get());
        ASSERT_EQ(p->route.size(), 2u);
        // Adding kCount first keeps the value from going below zero: for i = 0 it is 1499 % 1500,
        // the last object.
        EXPECT_EQ(p->route[0].get(), load.roots[size_t((i + kCount - 1) % kCount)].get());
        // Found by path here and by id in chase, and both have to give the same object.
        EXPECT_EQ(p->route[1].get(), p->chase.get());
    }
}

TEST_F(SceneFileTest, TextBrokenAfterSomeObjectsLoadsNothingAndTellsOnlyTheBreak) {
    const SceneLoad load = Load(
        "{ \"objects\": [ { \"name\": \"Car\", \"components\": [ { \"type\": \"ScenePatrol\",\n"
        "    \"fields\": { \"speed\": true } } ] },\n"
        "  { \"name\": \"Van\", \"components\": [ { \"type\": \"ScenePatrol\" } ] }\n"
        "  ] oops }");
    ASSERT_EQ(load.errors.size(), 1u) << load.errors[0].ToString();
    EXPECT_EQ(load.errors[0].line, 4);
    EXPECT_THAT(load.errors[0].what, HasSubstr("syntax error"));
    // Stepping first means that a patrol which survived would have had its chance to wake.
    h.Step();
    EXPECT_TRUE(h.world.AllObjects().empty());
    EXPECT_EQ(ScenePatrol::awakes, 0);
}

TEST_F(SceneFileTest, AFileFullOfMistakesStopsReportingAtAHundred) {
    std::string text = "{ \"objects\": [\n";
    for (int i = 0; i < 150; ++i)
        text += std::string(i ? "," : "") + "{ \"name\": " + std::to_string(i) + " }\n";
    const SceneLoad load = Load(text + "] }");
    ASSERT_EQ(load.errors.size(), 101u);
    EXPECT_EQ(load.errors[99].line, 101);
    EXPECT_EQ(load.errors.back().what, "too many errors; stopping here");
    EXPECT_TRUE(h.world.AllObjects().empty());
}

TEST_F(SceneFileTest, FailedFileInsideASceneBuildLeavesTheRestOfTheScene) {
    // The builder makes one object in code and then ignores the result of the load, so the failure
    // shows only in the log. From File has no fault itself but goes with its file, while the
    // object made in code stays.
    h.world.AddScene({"GamePlay", [](World& w) {
                          w.CreateObject("Made In Code");
                          LoadSceneText(w, R"({ "objects": [ { "name": "From File" },
                                               { "name": "Bad", "active": 1 } ] })",
                                        "GamePlay.scene.json");
                      }});
    h.world.LoadScene("GamePlay");
    h.Step();
    EXPECT_EQ(h.world.activeSceneName(), "GamePlay");
    EXPECT_NE(h.world.Find("Made In Code"), nullptr);
    EXPECT_EQ(h.world.Find("From File"), nullptr);
    EXPECT_TRUE(h.log.Contains(
        "GamePlay.scene.json:2: object \"Bad\": active: expected true or false, found an "
        "integer (at /objects/1/active)"));
}

TEST_F(SceneFileTest, CheckOnlyLoadKeepsNothingAndRunsNoLifecycle) {
    // The load is a success and yet keeps nothing. No Step runs before the checks, so the objects
    // have to be gone by the time the call returns.
    const SceneLoad load = LoadSceneText(
        h.world,
        R"({ "objects": [ { "name": "Car", "components": [ { "type": "ScenePatrol" } ] } ]})",
        "Check.scene.json", {nullptr, /*keep=*/false, /*log=*/false});
    EXPECT_TRUE(load.ok());
    EXPECT_TRUE(h.world.AllObjects().empty());
    EXPECT_EQ(ScenePatrol::awakes, 0);
}

TEST_F(SceneFileTest, LoadsUnderAParentAndFindsByTheNewName) {
    GameObject& holder = h.Object("Holder");
    // Only the parent is given, so the other options keep their defaults and the object is kept.
    const SceneLoad load = LoadSceneText(h.world, R"({ "objects": [ { "name": "Inside" } ] })",
                                         "Child.scene.json", {&holder});
    ASSERT_TRUE(load.ok());
    ASSERT_EQ(holder.children().size(), 1u);
    EXPECT_TRUE(holder.children()[0]->activeInHierarchy())
        << "an object without components under an existing parent is activated too";
    // The lookup has to follow the present name: the old one must stop matching as well as the new
    // one start.
    holder.children()[0]->SetName("Renamed");
    EXPECT_EQ(h.world.Find("Inside"), nullptr);
    EXPECT_EQ(h.world.Find("Renamed"), holder.children()[0]);
}

TEST_F(SceneFileTest, MissingFileIsAnErrorWithTheFileName) {
    // An unreadable file comes back as an ordinary error in the result, and as there is no text to
    // point into, its message has no line number after the name.
    const SceneLoad load = LoadSceneFile(h.world, "/nonexistent/Nowhere.scene.json");
    ASSERT_EQ(load.errors.size(), 1u);
    EXPECT_THAT(load.errors[0].ToString(),
                ::testing::StartsWith("/nonexistent/Nowhere.scene.json: cannot open the file"));
}

TEST_F(SceneFileTest, TooDeeplyNestedFileIsRefusedWithItsLine) {
    std::string text = "{ \"objects\": [\n";
    for (int i = 0; i < 300; ++i) text += "[";
    const SceneLoad load = Load(text);
    ASSERT_EQ(load.errors.size(), 1u);
    EXPECT_EQ(load.errors[0].line, 2);
    EXPECT_THAT(load.errors[0].what, HasSubstr("nested deeper than"));
}

}  // namespace
}  // namespace siren
