/*
 * Checks a content folder and prints one line for each problem found, without starting any of the
 * game's objects. ValidateContent lists the files and passes them to one check after another;
 * scenes and templates are really built, each in a scratch World that keeps nothing. Problems
 * gather in one list and are printed only after the last check, with the road graph's message at
 * the end. Verdicts on sounds are kept in a map shared by all scenes, so a sound used in many
 * places is loaded once.
 */
#include "platform/scene/validate.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "platform/audio/wav.h"
#include "platform/core/json_doc.h"
#include "platform/core/text_file.h"
#include "platform/render/images.h"
#include "platform/scene/builder.h"
#include "platform/scene/content.h"
#include "platform/scene/model_check.h"
#include "platform/scene/road_graph.h"
#include "platform/scene/templates.h"

namespace siren {
namespace {

// Files under folder/sub whose names end in `suffix`, sorted for a stable report.
std::vector<std::filesystem::path> FilesEndingIn(const std::filesystem::path& dir,
                                                 const std::string& suffix) {
    std::vector<std::filesystem::path> out;
    std::error_code ec;
    // A missing folder gives an empty list, so content without templates, for example, is not a
    // problem in itself.
    if (!std::filesystem::is_directory(dir, ec)) return out;
    for (auto it = std::filesystem::recursive_directory_iterator(dir, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        const std::string name = it->path().filename().string();
        // The size test skips a file called just ".scene.json", which has no name before the
        // suffix. CheckTemplate relies on this when it cuts the suffix off.
        if (it->is_regular_file(ec) && name.size() > suffix.size() && name.ends_with(suffix))
            out.push_back(it->path());
    }
    // Directory iteration has no fixed order.
    std::sort(out.begin(), out.end());
    return out;
}

std::vector<SceneError> CheckScene(const std::filesystem::path& folder,
                                   const std::filesystem::path& file) {
    World scratch;
    // Templates the scene names must come from the folder being checked, not from the default
    // content folder that a new Templates service starts with.
    scratch.Service<Templates>().SetFolder(folder / "templates");
    // Logging is off because the errors are returned and printed by ValidateContent; with it on
    // they would appear twice.
    return LoadSceneFile(scratch, file, {nullptr, /*keep=*/false, /*log=*/false}).errors;
}

std::vector<SceneError> CheckTemplate(const std::filesystem::path& folder,
                                      const std::filesystem::path& file) {
    const std::string fileName = file.filename().string();
    // The file name must end in the suffix, as those from FilesEndingIn do. "Smoke.template.json"
    // has 19 characters, the suffix 14, which leaves "Smoke".
    const std::string name = fileName.substr(0, fileName.size() - strlen(".template.json"));
    std::string text, why;
    if (!ReadTextFile(file, text, why)) return {{file.string(), 0, "", why}};
    // The doc reads the text in place, so the text is declared first and outlives it.
    JsonDoc doc;
    size_t errorOffset = 0;
    std::string error;
    if (!doc.Parse(text, errorOffset, error))
        return {scene_detail::FileError(file.string(), text, errorOffset, error)};
    World scratch;
    scratch.Service<Templates>().SetFolder(folder / "templates");
    const std::string shown = file.string();
    // Built straight from the path rather than through Templates::Find, which looks only directly
    // inside the templates folder and refuses names that are not plain. The file list also reaches
    // into subfolders.
    std::vector<SceneError> errors =
        scene_detail::BuildFile(scratch, {shown, doc}, scene_detail::FileKind::Template,
                                {nullptr, /*keep=*/false, /*log=*/false}, name)
            .errors;
    // Tested after the build, so a badly named file still gets its other errors reported in the
    // same run.
    if (!IsPlainName(name))
        errors.push_back(
            {shown, 0, "", "template names are plain file names (letters, digits, space, _ - .)"});
    return errors;
}

// "" when the sound loads as the game loads it, else why not.
std::string SoundVerdict(const std::filesystem::path& root, const std::string& name) {
    std::string why;
    const auto path = AssetPath(root, "audio", name, ".wav", &why);
    if (!path) return why;
    // Only the loader's own error becomes a verdict; another exception passes through to the
    // caller. The loaded sound is dropped at once, since only whether it loads matters here.
    try {
        (void)LoadWav(*path, name);
        return "";
    } catch (const WavError& e) {
        return e.what();
    }
}

// The sounds the components' fields name, each loaded once (`checked`).
void CheckSoundFields(const std::vector<GameObject*>& objects, const std::filesystem::path& folder,
                      const std::filesystem::path& file,
                      std::map<std::string, std::string>& checked, std::vector<SceneError>& errors);

// Every sound the scene's components name, defaults included: the scene is
// built as the game builds it and each field that names a sound is read.
std::vector<SceneError> CheckSounds(const std::filesystem::path& folder,
                                    const std::filesystem::path& file,
                                    std::map<std::string, std::string>& checked) {
    World scratch;
    scratch.Service<Templates>().SetFolder(folder / "templates");
    std::vector<GameObject*> objects;
    // The list handed to inspect may hold a parent and its children too; the set keeps an object
    // from being read twice, which would repeat its errors.
    std::set<const GameObject*> seen;
    // A lambda cannot call itself by name, so it is passed to itself as the first argument.
    auto collect = [&](auto& self, GameObject* o) -> void {
        if (!seen.insert(o).second) return;
        objects.push_back(o);
        for (GameObject* child : o->children()) self(self, child);
    };
    std::vector<SceneError> errors;
    // Inspect is called only when the file built without errors. A broken scene therefore adds
    // nothing here, and its load result can be ignored because CheckScene has already reported it.
    LoadOptions options{nullptr, /*keep=*/false, /*log=*/false};
    // Read as built, before anything starts: validate runs none of the game.
    options.inspect = [&](const std::vector<GameObject*>& made) {
        // The objects are taken back when the load ends, so the fields have to be read inside this
        // callback; only the error texts leave it.
        for (GameObject* o : made) collect(collect, o);
        CheckSoundFields(objects, folder, file, checked, errors);
    };
    (void)LoadSceneFile(scratch, file, options);
    return errors;
}

void CheckSoundFields(const std::vector<GameObject*>& objects, const std::filesystem::path& folder,
                      const std::filesystem::path& file,
                      std::map<std::string, std::string>& checked,
                      std::vector<SceneError>& errors) {
    for (GameObject* object : objects)
        for (const Component* c : object->components())
            for (const FieldInfo& field : c->classInfo().fields) {
                if (!field.sound) continue;
                // Saving the field to JSON gives its current value, whether it came from the file
                // or is the component's default.
                const Json value = field.save(c);
                // An empty name means no sound was chosen, which is allowed.
                if (!value.is_string() || value.get<std::string>().empty()) continue;
                const std::string name = value.get<std::string>();
                auto it = checked.find(name);
                // The verdict is kept, good or bad, but errors are added for each use: a missing
                // sound named by three fields is looked up once and reported three times.
                if (it == checked.end())
                    it = checked.emplace(name, SoundVerdict(folder, name)).first;
                if (!it->second.empty())
                    errors.push_back({file.string(), 0, "",
                                      "sound \"" + name + "\" (" + c->classInfo().name + "." +
                                          field.name + " on \"" + object->name() +
                                          "\") cannot be used: " + it->second});
            }
}

// The road graph, when the folder has one: the bot routes on it.
// Load's message already says "file:line: what".
std::vector<std::string> CheckRoads(const std::filesystem::path& folder) {
    const std::filesystem::path file = folder / "roads.json";
    std::error_code ec;
    // The road graph is optional, so its absence is not a problem.
    if (!std::filesystem::exists(file, ec)) return {};
    std::string error;
    if (RoadGraph::Load(file, error)) return {};
    return {error};
}

}  // namespace

int ValidateContent(const std::filesystem::path& folder, std::ostream& out) {
    std::error_code ec;
    if (!std::filesystem::is_directory(folder, ec)) {
        out << folder.string() << ": not a content folder (it has scenes/ and templates/)\n";
        return 1;
    }
    std::vector<SceneError> problems;
    // Called for the problems it adds; the list itself is not needed here.
    ReadBuildList(folder, problems);
    size_t scenes = 0, templates = 0;
    for (const auto& file : FilesEndingIn(folder / "scenes", ".scene.json")) {
        std::vector<SceneError> errors = CheckScene(folder, file);
        problems.insert(problems.end(), errors.begin(), errors.end());
        ++scenes;
    }
    for (const auto& file : FilesEndingIn(folder / "templates", ".template.json")) {
        std::vector<SceneError> errors = CheckTemplate(folder, file);
        problems.insert(problems.end(), errors.begin(), errors.end());
        ++templates;
    }
    // Shared by scenes and templates, so what is learnt about a model in one file is there for the
    // next.
    std::map<std::string, std::string> models;
    for (const char* kind : {"scenes", "templates"})
        for (const auto& file : FilesEndingIn(folder / kind, ".json")) {
            std::vector<SceneError> errors = CheckModelRefs(folder, file, models);
            problems.insert(problems.end(), errors.begin(), errors.end());
        }
    // A separate pass after the plain scene check: each scene is built a second time, now to look
    // at its finished components.
    std::map<std::string, std::string> sounds;
    for (const auto& file : FilesEndingIn(folder / "scenes", ".scene.json")) {
        std::vector<SceneError> errors = CheckSounds(folder, file, sounds);
        problems.insert(problems.end(), errors.begin(), errors.end());
    }
    const std::vector<std::string> roads = CheckRoads(folder);
    // Problems come out grouped by check, in the order the checks ran, and by sorted path within
    // each group.
    for (const SceneError& e : problems) out << e.ToString() << "\n";
    for (const std::string& line : roads) out << line << "\n";
    if (!problems.empty() || !roads.empty()) return 1;
    // Say what was looked at, so a clean run on the wrong folder shows.
    out << folder.string() << ": the build list, " << scenes << (scenes == 1 ? " scene" : " scenes")
        << " and " << templates << (templates == 1 ? " template" : " templates")
        << " checked; no problems\n";
    return 0;
}

}  // namespace siren
