/*
 * Checks that the "assets" part of a scene file reaches the world's services, and that a file with
 * an error adds nothing. A section registered here turns JSON records into Note values and hands
 * them to NoteBoard, which exercises the section mechanism apart from any real asset type. The
 * later tests send clips and controllers to the AnimationLibrary. Scenes are loaded from text, and
 * the tests then look at the service or at the located errors.
 */
#include "platform/scene/assets.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "platform/anim/animation.h"
#include "platform/scene/scene_file.h"
#include "tests/support/harness.h"

namespace siren {
namespace {

// A record of the test section. Describe ties the JSON names to the members; a member missing from
// the JSON keeps its default, so a note without "pitch" has 0.
struct Note {
    std::string name;
    int pitch = 0;
    static void Describe(Fields<Note>& f) {
        f.field("name", &Note::name).field("pitch", &Note::pitch);
    }
};

// Collects the notes of a world in file order. It takes the world because services are built with
// one, though it has no use for it.
struct NoteBoard : WorldService {
    explicit NoteBoard(World&) {}
    std::vector<Note> notes;
};

// Registration happens while the program's globals are set up, before a test runs, so the section
// is known to each scene load here. The callback runs once per record.
const AssetSectionRegistrar notesSection("testNotes",
                                         RecordListSection<Note>([](World& w, const Note& n) {
                                             w.Service<NoteBoard>().notes.push_back(n);
                                         }));

class AssetsTest : public ::testing::Test {
protected:
    SceneLoad Load(const std::string& text) {
        return LoadSceneText(h.world, text, "Assets.scene.json");
    }
    testing::Harness h;
};

TEST_F(AssetsTest, SectionsReachTheirServiceWhenTheFileIsGood) {
    const SceneLoad load = Load(R"({ "assets": { "testNotes": [ { "name": "a", "pitch": 3 },
                                                            { "name": "b" } ] },
                                     "objects": [ { "name": "Band" } ] })");
    // The streamed part is evaluated only when the check fails, so errors[0] is not touched on an
    // empty list.
    ASSERT_TRUE(load.ok()) << load.errors[0].ToString();
    const auto& notes = h.world.Service<NoteBoard>().notes;
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_EQ(notes[0].pitch, 3);
    EXPECT_EQ(notes[1].name, "b");
}

TEST_F(AssetsTest, ABadFileAddsNoAssets) {
    struct Case {
        std::string text;
        std::string what;
    };
    // Each text puts its mistake on the second line, which lets one check of the line serve all
    // cases. In the first, the notes are good and an object is bad, so the assets must wait until
    // the whole file has been read.
    const Case cases[] = {
        {"{ \"assets\": { \"testNotes\": [ { \"name\": \"a\" } ] },\n"
         "  \"objects\": [ { \"name\": 5 } ] }",
         "name: expected a string"},
        {"{ \"assets\": { \"testNotes\": [ { \"name\": \"a\" },\n"
         "  { \"pitch\": \"high\" } ] } }",
         "assets.testNotes: [1]: pitch: expected a number"},
        {"{ \"assets\": { \"testNotes\": [],\n  \"sounds\": [] } }",
         "unknown asset section \"sounds\"; the sections are:"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const SceneLoad load = Load(c.text);
        ASSERT_FALSE(load.ok());
        EXPECT_EQ(load.errors[0].line, 2);
        EXPECT_THAT(load.errors[0].what, ::testing::HasSubstr(c.what));
        // FindService looks without creating. Service would make an empty board and hide whether
        // one had been added. The world is shared by the cases, so a leftover from an earlier one
        // would show too.
        EXPECT_EQ(h.world.FindService<NoteBoard>(), nullptr);
    }
}

TEST_F(AssetsTest, ClipsAndControllersGoToTheAnimationLibrary) {
    const SceneLoad load = Load(R"({ "assets": {
        "clips": [ { "name": "Fade", "length": 2, "wrap": "Once",
                     "tracks": [ { "property": "CanvasGroupAlpha",
                                   "keys": [ { "time": 0, "value": [0, 0, 0, 0] },
                                             { "time": 2, "value": [1, 0, 0, 0] } ] } ],
                     "events": [ { "time": 2, "op": "AnimationOver" },
                                 { "time": 1, "op": "SetTask", "argument": 3 } ] } ],
        "controllers": [ { "name": "Citizen", "defaultClip": "Fade",
                           "rules": [ { "parameter": "CitizenAnim", "equals": 4,
                                        "clip": "Fade" } ] } ] } })");
    ASSERT_TRUE(load.ok()) << load.errors[0].ToString();
    const AnimationLibrary& library = h.world.Service<AnimationLibrary>();
    const AnimationClip* fade = library.FindClip("Fade");
    ASSERT_NE(fade, nullptr);
    EXPECT_EQ(fade->length, 2);
    ASSERT_EQ(fade->events.size(), 2u);
    // The file lists the event at time 2 first; the one at time 1, with argument 3, must come out
    // ahead of it.
    EXPECT_EQ(fade->events[0].argument, Arg(3)) << "events are kept in time order";
    ASSERT_NE(library.FindController("Citizen"), nullptr);
    EXPECT_EQ(library.FindController("Citizen")->rules[0].equals, 4);
}

TEST_F(AssetsTest, BadClipsAreLocated) {
    const SceneLoad nameless = Load(
        "{ \"assets\": { \"clips\": [ { \"length\": 1 },\n"
        "  { \"length\": 2 } ] } }");
    ASSERT_FALSE(nameless.ok());
    EXPECT_EQ(nameless.errors[0].line, 1);
    EXPECT_THAT(nameless.errors[0].what, ::testing::HasSubstr("a clip needs a \"name\""));

    const SceneLoad badTrack = Load(
        "{ \"assets\": { \"clips\": [ { \"name\": \"x\",\n"
        "  \"tracks\": [ { \"property\": \"Colour\" } ] } ] } }");
    ASSERT_FALSE(badTrack.ok());
    EXPECT_EQ(badTrack.errors[0].line, 2);
    // The pointer counts array entries from 0 and goes down to the property itself, not just to
    // the clip.
    EXPECT_EQ(badTrack.errors[0].pointer, "/assets/clips/0/tracks/0/property");
    // Service, unlike FindService, gives a library in any case, so the check is that the refused
    // clip is not in it.
    EXPECT_EQ(h.world.Service<AnimationLibrary>().FindClip("x"), nullptr);
}

}  // namespace
}  // namespace siren
