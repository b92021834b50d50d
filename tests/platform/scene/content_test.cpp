/*
 * Checks the way from a content folder on disk to scenes a world can load, and the checker that
 * reads such a folder without running it. The fixture writes a small folder of two scenes, one
 * template and a build list, and tests replace or add files before they call RegisterContentScenes
 * or ValidateContent. Faults are expected as text that starts with the file and line, in the log
 * for the first and in the output stream for the second. The last two tests read the repository's
 * own content, so editing that content can fail them.
 */
#include "platform/scene/content.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/scene/templates.h"
#include "platform/scene/validate.h"
#include "platform/ui/ui.h"
#include "tests/platform/scene/scene_components.h"
#include "tests/support/harness.h"
#include "tests/support/temp_dir.h"

namespace siren {
namespace {

using scenetest::ScenePatrol;
using ::testing::HasSubstr;

// Replaces a file that is already there, which lets a test swap out one of the fixture's. The
// stream is a temporary and closes at the end of its statement, so the text is on disk before the
// next call reads it.
void Write(const std::filesystem::path& file, const std::string& text) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file) << text;
}

// A final newline adds no empty entry: "a\nb\n" gives two lines, so the size is the number of
// lines printed.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

class ContentTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The counter is static and outlives each test, so it has to start again from zero.
        ScenePatrol::awakes = 0;
        Write(dir / "scenes" / "Splash.scene.json", R"({ "objects": [ { "name": "Logo" } ] })");
        Write(dir / "scenes" / "Street.scene.json", R"({
          // A street with a parked police car.
          "objects": [ { "template": "Car", "name": "Parked" },
                       { "name": "Lamp", "components": [ { "type": "ScenePatrol" } ] } ] })");
        // Street places this template under the name Parked, so the wheel is found at Parked/Wheel
        // and not at Car/Wheel.
        Write(dir / "templates" / "Car.template.json",
              R"({ "root": { "name": "Car", "children": [ { "name": "Wheel" } ] } })");
        Write(dir / "scenes" / "build-list.json", R"(["Splash", "Street"])");
    }
    testing::TempDir dir;
    testing::Harness h;
};

TEST_F(ContentTest, RegistersTheBuildListInOrderAndLoadsScenesFromTheirFiles) {
    EXPECT_TRUE(RegisterContentScenes(h.world, dir.path()));
    ASSERT_EQ(h.world.buildList().size(), 2u);
    EXPECT_EQ(h.world.buildList()[0].name, "Splash");
    EXPECT_EQ(h.world.buildList()[1].name, "Street");

    h.world.LoadScene("Street");
    h.Step();
    EXPECT_EQ(h.world.activeSceneName(), "Street");
    ASSERT_NE(h.world.Find("Parked"), nullptr);
    EXPECT_NE(h.world.Find("Parked/Wheel"), nullptr) << "templates come from the same folder";
    EXPECT_EQ(ScenePatrol::awakes, 1);

    // Lamp is only in Street and Logo only in Splash, so the two lookups show that the old scene
    // went and the new one came.
    h.world.LoadScene("Splash");
    h.Step();
    EXPECT_EQ(h.world.Find("Lamp"), nullptr);
    EXPECT_NE(h.world.Find("Logo"), nullptr);
}

TEST_F(ContentTest, BuildListProblemsAreLocatedAndTheGoodScenesStillRegister) {
    Write(dir / "scenes" / "build-list.json",
          "[\n\"Splash\",\n\"Ghost\",\n\"Splash\",\n\"../Street\",\n3\n]");
    // False means that something was wrong, not that nothing was registered: the first Splash is
    // still in the list.
    EXPECT_FALSE(RegisterContentScenes(h.world, dir.path()));
    ASSERT_EQ(h.world.buildList().size(), 1u);
    const std::string list = (dir / "scenes" / "build-list.json").string();
    const std::string ghostFile = (dir / "scenes" / "Ghost.scene.json").string();
    EXPECT_TRUE(h.log.Contains(list + ":3: scene \"Ghost\" has no file " + ghostFile + " (at /1)"));
    EXPECT_TRUE(h.log.Contains(list + ":4: scene \"Splash\" is listed twice (at /2)"));
    EXPECT_THAT(h.log.Texts()[2], ::testing::StartsWith(list + ":5: expected a scene name"));
    EXPECT_THAT(h.log.Texts()[3], ::testing::StartsWith(list + ":6: expected a scene name"));
}

TEST(ContentDirTest, EnvironmentOverridesTheLookup) {
    ASSERT_EQ(setenv("SIREN_CONTENT_DIR", "/srv/siren-content", 1), 0);
    EXPECT_EQ(ContentDir(), std::filesystem::path("/srv/siren-content"));
    // The variable belongs to the whole process, so it must go before the second lookup and before
    // later tests.
    ASSERT_EQ(unsetenv("SIREN_CONTENT_DIR"), 0);
    // The build tree is laid out as an install: the content beside the
    // executables, never looked up in the source tree.
    const std::filesystem::path found = ContentDir();
    EXPECT_TRUE(std::filesystem::is_regular_file(found / "scenes" / "build-list.json")) << found;
    EXPECT_EQ(found.filename(), "siren-city");
}

TEST(ContentDirTest, BesideTheExecutableThenTheDataDirsInOrder) {
    testing::TempDir t;
    auto content = [&](const std::filesystem::path& dir) {
        std::filesystem::create_directories(t / dir / "scenes");
        std::ofstream(t / dir / "scenes" / "build-list.json") << "[]";
        return t / dir;
    };
    const std::filesystem::path installed = content("usr/share/siren-city");
    const std::filesystem::path local = content("opt/share/siren-city");
    std::filesystem::create_directories(t / "empty/share");
    // A relative entry and a folder without content come first, so the search has to pass over
    // both. opt stands before usr, which makes local the expected answer once the executable has
    // moved.
    const std::string dirs = "share:" + (t / "empty/share").string() + ":" +
                             (t / "opt/share").string() + ":" + (t / "usr/share").string();

    // usr/bin leads to usr/share beside it, and that wins although opt comes earlier in the list.
    EXPECT_EQ(FindContentDir(t / "usr/bin/siren-city", dirs), installed);
    // Moved elsewhere, the executable finds the first data dir that has it.
    EXPECT_EQ(FindContentDir(t / "home/bin/siren-city", dirs), local);
    // Nowhere: the place beside the executable, so errors name it.
    EXPECT_EQ(FindContentDir(t / "home/bin/siren-city", (t / "empty/share").string()),
              t / "home/share/siren-city");
}

TEST_F(ContentTest, ValidateSaysWhatItCheckedOnAGoodFolderAndRunsNothing) {
    std::ostringstream out;
    EXPECT_EQ(ValidateContent(dir.path(), out), 0) << out.str();
    EXPECT_EQ(out.str(), dir.path().string() +
                             ": the build list, 2 scenes and 1 template checked; no problems\n");
    // The counter is shared by all worlds, so zero also covers objects the checker might build in
    // a world of its own.
    EXPECT_EQ(ScenePatrol::awakes, 0);
    EXPECT_TRUE(h.world.AllObjects().empty());
}

TEST_F(ContentTest, ValidatePrintsOneLocatedLinePerProblem) {
    // Broken is not in the build list, so its errors show that scene files are checked whether
    // listed or not.
    Write(dir / "scenes" / "Broken.scene.json",
          "{ \"objects\": [\n"
          "  { \"name\": \"Car\", \"components\": [\n"
          "    { \"type\": \"ScenePatrol\",\n"
          "      \"fields\": { \"sped\": 3 } } ] },\n"
          "  { \"name\": \"Van\", \"id\": true } ] }");
    Write(dir / "templates" / "Cracked.template.json", "{ \"root\": {\n  \"name\": \"x\",, } }");
    std::ostringstream out;
    // The result is a status and not a count: three problems still give 1.
    EXPECT_EQ(ValidateContent(dir.path(), out), 1);

    const std::string broken = (dir / "scenes" / "Broken.scene.json").string();
    const std::string cracked = (dir / "templates" / "Cracked.template.json").string();
    const std::vector<std::string> lines = Lines(out.str());
    // Exactly three lines also means that the good files and the summary print nothing here.
    ASSERT_EQ(lines.size(), 3u) << out.str();
    EXPECT_THAT(lines[0], ::testing::StartsWith(broken + ":4: object \"Car\": unknown field "
                                                         "\"sped\" of ScenePatrol"));
    EXPECT_THAT(lines[1], ::testing::StartsWith(broken + ":5: object \"Van\": id: expected an "
                                                         "integer"));
    EXPECT_THAT(lines[2], ::testing::StartsWith(cracked + ":2: syntax error"));
    EXPECT_EQ(ScenePatrol::awakes, 0);
}

TEST_F(ContentTest, ValidateNamesModelsThatAreMissingOrBroken) {
    std::filesystem::create_directories(dir / "models");
    // The text opens with the four letters that begin a binary glTF file, so a look at those alone
    // would accept it.
    Write(dir / "models" / "Cracked.glb", "glTF but not really");
    Write(dir / "scenes" / "Street.scene.json",
          "{ \"objects\": [\n"
          "  { \"name\": \"Car\", \"components\": [ { \"type\": \"MeshRenderer\",\n"
          "      \"fields\": { \"mesh\": \"Model\", \"model\": \"Gone\" } } ] },\n"
          "  { \"name\": \"Van\", \"components\": [ { \"type\": \"MeshRenderer\",\n"
          "      \"fields\": { \"mesh\": \"Model\", \"model\": \"Cracked\" } } ] } ] }");
    std::ostringstream out;
    EXPECT_EQ(ValidateContent(dir.path(), out), 1);
    const std::string street = (dir / "scenes" / "Street.scene.json").string();
    const std::vector<std::string> lines = Lines(out.str());
    ASSERT_EQ(lines.size(), 2u) << out.str();
    EXPECT_THAT(lines[0], ::testing::StartsWith(street + ":3: model \"Gone\" cannot be used: "
                                                         "there is no file "));
    EXPECT_THAT(lines[1], ::testing::StartsWith(street + ":5: model \"Cracked\" cannot be used: " +
                                                (dir / "models" / "Cracked.glb").string()));
}

TEST(ValidateTest, MissingFolderIsAProblem) {
    std::ostringstream out;
    EXPECT_EQ(ValidateContent("/nonexistent/content", out), 1);
    EXPECT_THAT(out.str(), HasSubstr("/nonexistent/content: not a content folder"));
}

// The content in the repository must always load.
TEST(ValidateTest, CommittedContentIsClean) {
    std::ostringstream out;
    EXPECT_EQ(ValidateContent(std::filesystem::path(SIREN_SOURCE_DIR) / "content", out), 0)
        << out.str();
}

// The sample scene runs: its button binding, the clip of its assets section
// and its path mover all came from the file.
TEST(DemoSceneTest, LoadsAndRuns) {
    testing::Harness h;
    const std::filesystem::path content = std::filesystem::path(SIREN_SOURCE_DIR) / "content";
    ASSERT_TRUE(RegisterContentScenes(h.world, content));
    h.world.LoadScene("Demo");
    h.Step();
    ASSERT_EQ(h.world.activeSceneName(), "Demo");
    ASSERT_NE(h.world.FindWithTag("Player"), nullptr) << "the car comes from its template";
    GameObject* walker = h.world.Find("Street/Pedestrian");
    ASSERT_NE(walker, nullptr);
    const Vec3 start = walker->transform().position();

    auto* pause = h.world.Find("Canvas/Pause Button")->GetComponent<Button>();
    ASSERT_NE(pause, nullptr);
    ASSERT_TRUE(pause->Press());
    // Looked up only after the press, because finding the panel at all is taken as the sign that
    // it was switched on.
    GameObject* panel = h.world.Find("Canvas/Pause Panel");
    ASSERT_NE(panel, nullptr) << "the binding's true argument switched the panel on";
    h.Advance(1.0);
    EXPECT_NEAR(panel->GetComponent<CanvasGroup>()->alpha, 1.0f, 1e-4);
    // The start was copied before the press, so the walker has to keep moving along x while the
    // panel is up.
    EXPECT_GT(walker->transform().position().x, start.x + 0.5f);
    // The level manager's test mode: mission 3's layout, nothing else to say.
    GameObject* layout = h.world.Find("Layouts/Mission 3 Layout");
    ASSERT_NE(layout, nullptr);
    EXPECT_TRUE(layout->activeSelf());
    // The whole log is compared, so any extra warning from the demo scene fails the test.
    EXPECT_EQ(h.log.Texts(), std::vector<std::string>{"level 3"});
}

}  // namespace
}  // namespace siren
