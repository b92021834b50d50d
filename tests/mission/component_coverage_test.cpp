// Every component class of the game is carried by a shipped scene or
// template, or mission/SCENE.md says why not: a class no scene carries is
// code the player never meets.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "platform/core/class_info.h"

namespace siren {
namespace {

namespace fs = std::filesystem;
// Each folder and file this test reads is found from this root, so it checks the sources and
// content of that tree.
const fs::path kRoot = SIREN_SOURCE_DIR;

// A file that can't be opened gives an empty string rather than an error. For SCENE.md that means
// an empty list; for a scene it means the JSON parse throws.
std::string ReadText(const fs::path& path) {
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The classes that the game's own folders register, by their scene name.
std::set<std::string> GameComponentClasses() {
    // Group 1 holds the name in SIREN_COMPONENT(Foo), and group 2 the quoted name in
    // SIREN_COMPONENT_NAMED(ns::Foo, "Bar"), which gives Bar.
    static const std::regex registration(
        R"re(SIREN_COMPONENT\((\w+)\)|SIREN_COMPONENT_NAMED\([\w:]+,\s*"(\w+)"\))re");
    std::set<std::string> names;
    for (const char* folder : {"shell", "mission", "actors", "ads", "promo", "services"}) {
        // The directory iterator would throw on a folder that doesn't exist.
        if (!fs::exists(kRoot / folder)) continue;
        for (const auto& entry : fs::recursive_directory_iterator(kRoot / folder)) {
            if (entry.path().extension() != ".cpp") continue;
            const std::string text = ReadText(entry.path());
            // The matches point into the text, so it has to be a named string that outlives this
            // loop.
            for (std::sregex_iterator m(text.begin(), text.end(), registration), end; m != end; ++m)
                names.insert((*m)[1].matched ? (*m)[1].str() : (*m)[2].str());
        }
    }
    return names;
}

// Looks for "components" arrays at any depth, since objects nest in a scene. Because emplace
// leaves an existing key alone, the first file seen for a type is the one kept.
void CollectTypes(const nlohmann::json& node, const std::string& file,
                  std::map<std::string, std::string>& carriedBy) {
    if (node.is_object()) {
        if (auto comps = node.find("components"); comps != node.end() && comps->is_array())
            for (const nlohmann::json& c : *comps)
                if (c.is_object() && c.contains("type") && c["type"].is_string())
                    carriedBy.emplace(c["type"].get<std::string>(), file);
        for (const auto& [key, value] : node.items()) CollectTypes(value, file, carriedBy);
    } else if (node.is_array()) {
        for (const nlohmann::json& value : node) CollectTypes(value, file, carriedBy);
    }
}

// Component type -> the first shipped scene or template that carries it.
std::map<std::string, std::string> CarriedTypes() {
    std::map<std::string, std::string> carriedBy;
    // Subfolders are not searched. The order of files within a folder is unspecified, so the file
    // named in a failure message may differ between machines, but the set of carried types does
    // not.
    for (const char* folder : {"content/scenes", "content/templates"})
        for (const auto& entry : fs::directory_iterator(kRoot / folder)) {
            const std::string name = entry.path().filename().string();
            if (!name.ends_with(".scene.json") && !name.ends_with(".template.json")) continue;
            // A malformed file throws and so fails the test, instead of passing as a file that
            // carries nothing.
            const nlohmann::json doc = nlohmann::json::parse(ReadText(entry.path()), nullptr,
                                                             /*allow_exceptions=*/true,
                                                             /*ignore_comments=*/true);
            CollectTypes(doc, name, carriedBy);
        }
    return carriedBy;
}

// The list in mission/SCENE.md: "- `Name`: reason" under its own heading.
std::map<std::string, std::string> NamedWithReasons() {
    std::istringstream text(ReadText(kRoot / "mission/SCENE.md"));
    // An item must fit on one line: of a reason that wraps, only the first line is kept.
    static const std::regex item(R"(^- `(\w+)`: *(.*)$)");
    std::map<std::string, std::string> named;
    bool inSection = false;
    for (std::string line; std::getline(text, line);) {
        // Every heading decides anew, so a sub-heading without the phrase ends the list.
        if (line.starts_with("#")) inSection = line.find("no shipped scene carries") != line.npos;
        std::smatch m;
        if (inSection && std::regex_match(line, m, item)) named[m[1]] = m[2];
    }
    return named;
}

TEST(ComponentCoverage, EveryGameComponentIsInAShippedSceneOrNamedWithItsReason) {
    const std::set<std::string> classes = GameComponentClasses();
    // With an empty or nearly empty set the loop below would check next to nothing and still pass.
    ASSERT_GT(classes.size(), 40u) << "the source scan found too few classes under " << kRoot;
    const std::map<std::string, std::string> carried = CarriedTypes();
    const std::map<std::string, std::string> named = NamedWithReasons();

    for (const std::string& name : classes) {
        EXPECT_NE(ClassRegistry::Find(name), nullptr) << name << " is not registered";
        const bool isCarried = carried.contains(name);
        const auto reason = named.find(name);
        // The list has to match exactly: an uncarried class needs a reason of at least 11
        // characters, and a carried one must have no entry.
        if (!isCarried)
            EXPECT_TRUE(reason != named.end() && reason->second.size() > 10)
                << name << ": no shipped scene or template carries it; place it, or name it in "
                << "mission/SCENE.md with a one-line reason";
        else
            EXPECT_EQ(reason, named.end()) << name << " is carried by " << carried.at(name)
                                           << ": take it off the list in mission/SCENE.md";
    }
    // The other direction: an entry left behind after its class was renamed or removed fails here.
    for (const auto& [name, reason] : named)
        EXPECT_TRUE(classes.contains(name))
            << "mission/SCENE.md names " << name << ", which is no component class of the game";
}

}  // namespace
}  // namespace siren
