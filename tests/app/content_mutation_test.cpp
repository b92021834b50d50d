// Damaged copies of the shipped content: each one is refused by `validate`
// with the file and line of the damage, or it loads and a mission plays on
// it to the end without a crash (under the sanitizers, without a report).
#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include "app/cli.h"
#include "app/session.h"
#include "platform/core/json_doc.h"
#include "platform/core/log.h"
#include "platform/core/text_file.h"
#include "platform/scene/content.h"
#include "platform/scene/validate.h"
#include "tests/support/temp_dir.h"

namespace siren::app {
namespace {

namespace fs = std::filesystem;

// Refused wants exit code 1 from validation and a report that names the damaged file. Plays wants
// code 0 and then a mission run that ends with an accepted exit code.
enum class Expect { Refused, Plays };

// One way to damage one file. The name becomes part of the test's name, so it has to be unique and
// made of letters, digits or underscores.
struct Mutation {
    const char* name;
    const char* file;  // under the content folder
    // Takes the file's whole text and returns the damaged text. A plain function pointer accepts
    // only lambdas that capture nothing.
    std::string (*change)(std::string);
    Expect expect;
};

// The first `literal`, and when `number` the number after it, replaced.
// (Found by hand: std::regex recurses per character on texts this long.)
std::string Replace(std::string text, const char* literal, bool number, const std::string& with) {
    const size_t at = text.find(literal);
    // Fails the test when the shipped content no longer holds the literal; otherwise a row would
    // go on with undamaged text. ASSERT cannot be used in a function that returns a value, hence
    // the separate return below.
    EXPECT_NE(at, std::string::npos) << literal;
    if (at == std::string::npos) return text;
    size_t end = at + std::string_view(literal).size();
    // Moves the end past blanks and then past the number. With the literal "position": [ and the
    // text "position": [ 12.5, 0] the cut stops at the comma, so only 12.5 goes with the literal.
    if (number) {
        while (end < text.size() && std::isspace(static_cast<unsigned char>(text[end]))) ++end;
        while (end < text.size() && std::strchr("-+.0123456789eE", text[end])) ++end;
    }
    // The literal itself is cut out too, so the replacement has to repeat it where it should stay.
    return text.replace(at, end - at, with);
}

// Wraps the text in matching brackets: Nested("1", 3) gives [[[1]]].
std::string Nested(const std::string& inner, int depth) {
    return std::string(size_t(depth), '[') + inner + std::string(size_t(depth), ']');
}

// Apart from the files cut short, the changes keep the JSON grammar intact, so a refusal has to
// come from checking values or depth. The sizes are chosen around the number types: 1e39 fits a
// double but is past the largest float, about 3.4e38; 1e400 is past the largest double, about
// 1.8e308; 1e30 still fits a float, which is why that last row has to play.
const Mutation kMutations[] = {
    {"SceneCutInHalf", "scenes/GamePlay.scene.json",
     [](std::string s) { return s.substr(0, s.size() / 2); }, Expect::Refused},
    {"RoadsCutInHalf", "roads.json", [](std::string s) { return s.substr(0, s.size() / 2); },
     Expect::Refused},
    {"PositionBeyondAFloat", "scenes/GamePlay.scene.json",
     [](std::string s) { return Replace(s, "\"position\": [", true, "\"position\": [1e39"); },
     Expect::Refused},
    {"RotationBeyondAFloat", "scenes/GamePlay.scene.json",
     [](std::string s) { return Replace(s, "\"rotation\": [", true, "\"rotation\": [-1e39"); },
     Expect::Refused},
    {"NumberBeyondADouble", "scenes/MainMenu.scene.json",
     [](std::string s) { return Replace(s, "\"position\": [", true, "\"position\": [1e400"); },
     Expect::Refused},
    {"RoadNodeBeyondAFloat", "roads.json",
     [](std::string s) { return Replace(s, "\"nodes\": [", false, "\"nodes\": [[1e39, 0], "); },
     Expect::Refused},
    {"MeshNumberOutOfRange", "scenes/GamePlay.scene.json",
     [](std::string s) { return Replace(s, "\"mesh\": \"Cube\"", false, "\"mesh\": 99"); },
     Expect::Refused},
    {"UnknownProp", "scenes/MainMenu.scene.json",
     [](std::string s) {
         // The valid model stays and a second key is added after it, so the prop is the only thing
         // wrong.
         return Replace(s, "\"model\": \"police_car\"", false,
                        "\"model\": \"police_car\", \"prop\": \"blimp\"");
     },
     Expect::Refused},
    {"UnknownModel", "scenes/GamePlay.scene.json",
     [](std::string s) {
         return Replace(s, "\"model\": \"police_car\"", false, "\"model\": \"blimp\"");
     },
     Expect::Refused},
    {"PropNumberOutOfRange", "scenes/MainMenu.scene.json",
     [](std::string s) {
         return Replace(s, "\"model\": \"police_car\"", false,
                        "\"model\": \"police_car\", \"prop\": 99");
     },
     Expect::Refused},
    {"UnknownMesh", "scenes/GamePlay.scene.json",
     [](std::string s) { return Replace(s, "\"mesh\": \"Cube\"", false, "\"mesh\": \"Blimp\""); },
     Expect::Refused},
    {"WrapNumberOutOfRange", "scenes/GamePlay.scene.json",
     [](std::string s) { return Replace(s, "\"wrap\": \"ClampForever\"", false, "\"wrap\": 99"); },
     Expect::Refused},
    {"StringForANumber", "scenes/GamePlay.scene.json",
     [](std::string s) { return Replace(s, "\"speed\":", true, "\"speed\": \"fast\""); },
     Expect::Refused},
    {"ObjectForAnArray", "roads.json",
     [](std::string s) {
         // The old list is moved under the key "x", which keeps the brackets balanced while
         // "edges" becomes an object.
         return Replace(s, "\"edges\": [", false, "\"edges\": {\"a\": 1}, \"x\": [");
     },
     Expect::Refused},
    {"EdgeToNoNode", "roads.json",
     [](std::string s) { return Replace(s, "\"edges\": [", false, "\"edges\": [[0, 9999], "); },
     Expect::Refused},
    {"RoadsNestedTooDeep", "roads.json",
     [](std::string s) {
         // A parser that recurses for each bracket without a limit could run out of stack at this
         // depth.
         return Replace(s, "\"roadWidth\"", false,
                        "\"deep\": " + Nested("1", 100000) + ", \"roadWidth\"");
     },
     Expect::Refused},
    {"SceneNestedTooDeep", "scenes/Loading.scene.json",
     [](std::string s) {
         return Replace(s, "\"objects\"", false,
                        "\"deep\": " + Nested("", 100000) + ", \"objects\"");
     },
     Expect::Refused},
    {"ReferenceToNoObject", "scenes/GamePlay.scene.json",
     [](std::string s) { return Replace(s, "\"target\":", true, "\"target\": 999999"); },
     Expect::Refused},
    {"TemplateCutShort", "templates/PoliceCar.template.json",
     [](std::string s) { return s.substr(0, s.size() - 3); }, Expect::Refused},
    // Wrong but within range: the game must cope, not crash.
    {"FarButFinitePosition", "scenes/GamePlay.scene.json",
     [](std::string s) { return Replace(s, "\"position\": [", true, "\"position\": [1e30"); },
     Expect::Plays},
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// Mutation. Without it a failure would print the struct's raw bytes.
void PrintTo(const Mutation& m, std::ostream* out) {
    *out << m.name;
}

class ContentMutationTest : public ::testing::TestWithParam<Mutation> {};

// Builds a content folder with one damaged file, validates it, and plays a mission on it only when
// the row expects that.
TEST_P(ContentMutationTest, IsRefusedWithItsPlaceOrPlays) {
    const Mutation& m = GetParam();
    testing::TempDir dir;
    const fs::path content = dir / "content";
    const fs::path shipped = ContentDir();
    fs::create_directory(content);
    // The text files are copied; the rest (pictures, sounds, models) is linked.
    for (const auto& entry : fs::directory_iterator(shipped)) {
        const std::string name = entry.path().filename().string();
        // The names here have to cover every file in kMutations. Writing the damage through a link
        // would change the shipped file itself, so a row for another file needs its top-level name
        // added.
        if (name == "scenes" || name == "templates" || name == "roads.json")
            fs::copy(entry.path(), content / name, fs::copy_options::recursive);
        else
            fs::create_symlink(entry.path(), content / name);
    }

    std::string text, why;
    ASSERT_TRUE(ReadTextFile(content / m.file, text, why)) << why;
    // The temporary stream is closed at the end of this statement, so the damaged text is on disk
    // before validation reads it.
    std::ofstream(content / m.file, std::ios::binary | std::ios::trunc) << m.change(text);

    std::ostringstream report;
    const int code = ValidateContent(content, report);
    if (m.expect == Expect::Refused) {
        ASSERT_EQ(code, 1) << "validate took the damaged file";
        // Every line names a file and a line; one of them is the damaged file.
        const std::regex located(R"(^.+:[0-9]+: .+$)");
        bool named = false;
        std::istringstream lines(report.str());
        for (std::string line; std::getline(lines, line);) {
            EXPECT_TRUE(std::regex_match(line, located)) << line;
            // The colon in the prefix makes the match end at the full file name, not at a longer
            // name that begins the same way.
            if (line.starts_with((content / m.file).string() + ":")) named = true;
        }
        EXPECT_TRUE(named) << report.str();
        // Refused content is not played.
        return;
    }
    ASSERT_EQ(code, 0) << report.str();
    // Nothing set in the options below names a content folder, so the run is pointed at the
    // damaged copy through the environment. ContentDir was read earlier, while the variable was
    // not yet set by this test.
    setenv("SIREN_CONTENT_DIR", content.c_str(), 1);
    Options options;
    options.command = Command::Play;
    options.level = 1;
    // In seconds, so that a mission the damage has made impossible to finish still ends.
    options.timeLimit = 60;
    Log::SetEchoToStderr(false);
    const int played = RunPlay(options);
    Log::SetEchoToStderr(true);
    unsetenv("SIREN_CONTENT_DIR");
    // Any other code fails the test. A crash would end the whole test process before this line.
    EXPECT_TRUE(played == 0 || played == 1 || played == 10) << "exit code " << played;
}

// Makes one test for each row, with a name that ends in the row's, such as
// IsRefusedWithItsPlaceOrPlays/RoadsCutInHalf.
INSTANTIATE_TEST_SUITE_P(Shipped, ContentMutationTest, ::testing::ValuesIn(kMutations),
                         [](const auto& info) { return std::string(info.param.name); });

// Sounds the scenes name are read as the game reads them: a cut, missing
// or not-a-file sound is refused by validate, not found in play.
TEST(ContentSounds, ValidateRefusesEachSoundTheGameCouldNotLoad) {
    const fs::path shipped = ContentDir();
    // Each row spoils one sound in place and gives a part of the reason the report has to state.
    // Thirty bytes is less than the usual 44-byte WAV header.
    const struct {
        const char* name;
        const char* sound;
        void (*change)(const fs::path& wav);
        const char* says;
    } cases[] = {
        {"cut to 30 bytes", "crash", [](const fs::path& f) { fs::resize_file(f, 30); },
         "is cut short"},
        {"deleted", "crash", [](const fs::path& f) { fs::remove(f); }, "No such file"},
        {"a folder", "siren",
         [](const fs::path& f) {
             // The file has to go first, because a folder cannot be created where a file already
             // has the name.
             fs::remove(f);
             fs::create_directory(f);
         },
         "it is a folder, not a file"},
    };
    for (const auto& c : cases) {
        // A fresh folder for each case, so the damage of one does not reach the next.
        testing::TempDir dir;
        const fs::path content = dir / "content";
        fs::create_directory(content);
        for (const auto& entry : fs::directory_iterator(shipped)) {
            const std::string name = entry.path().filename().string();
            // Only the audio folder is edited, so only it needs a real copy; through a link the
            // change would land in the shipped sounds.
            if (name == "audio")
                fs::copy(entry.path(), content / name, fs::copy_options::recursive);
            else
                fs::create_symlink(entry.path(), content / name);
        }
        c.change(content / "audio" / (std::string(c.sound) + ".wav"));
        std::ostringstream report;
        EXPECT_EQ(ValidateContent(content, report), 1) << c.name;
        // For the first row this is sound "crash" ( and so checks that the report names the sound,
        // whatever stands inside the parentheses.
        const std::string expected = "sound \"" + std::string(c.sound) + "\" (";
        EXPECT_NE(report.str().find(expected), std::string::npos) << c.name << ": " << report.str();
        EXPECT_NE(report.str().find(c.says), std::string::npos) << c.name << ": " << report.str();
    }
}

}  // namespace
}  // namespace siren::app
