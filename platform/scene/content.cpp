/*
 * Turns a content folder into scenes the world can load by name. The build list is checked entry
 * by entry, with problems collected beside the good names, and each good name is added to the
 * world with a callback that reads its scene file when the scene is built. So a missing file shows
 * at start-up, but mistakes inside a scene file show when that scene is loaded.
 */
#include "platform/scene/content.h"

#include <algorithm>

#include "platform/core/host.h"
#include "platform/core/json_doc.h"
#include "platform/core/log.h"
#include "platform/core/text_file.h"
#include "platform/scene/builder.h"
#include "platform/scene/templates.h"

namespace siren {

std::filesystem::path SceneFileOf(const std::filesystem::path& contentDir,
                                  const std::string& sceneName) {
    return contentDir / "scenes" / (sceneName + ".scene.json");
}

std::vector<std::string> ReadBuildList(const std::filesystem::path& contentDir,
                                       std::vector<SceneError>& errors) {
    const std::filesystem::path listFile = contentDir / "scenes" / "build-list.json";
    const std::string file = listFile.string();
    std::vector<std::string> names;
    std::string text, why;
    if (!ReadTextFile(listFile, text, why)) {
        // There is no text to point into, so the line is 0, which SceneError::ToString leaves out
        // of the message.
        errors.push_back({file, 0, "", why + "; it lists the game's scenes, splash first"});
        return names;
    }
    JsonDoc doc;
    size_t errorOffset = 0;
    std::string error;
    if (!doc.Parse(text, errorOffset, error)) {
        errors.push_back(scene_detail::FileError(file, text, errorOffset, error));
        return names;
    }
    auto fail = [&](const JsonNode& at, std::string what) {
        errors.push_back({file, LineOfOffset(text, at.begin), doc.PointerOf(at), std::move(what)});
    };
    // A list that is no array, or an empty one, ends the reading; a bad entry further down is
    // merely skipped, so one mistake does not hide the others.
    if (!doc.root().isArray() || doc.Size(doc.root()) == 0) {
        fail(doc.root(), "expected an array of scene names, splash first");
        return names;
    }
    for (const JsonNode& entry : doc.children(doc.root())) {
        // The name becomes part of a path, so it is checked before the disk is asked: IsPlainName
        // refuses slashes and a leading dot, so "../menu" is reported here.
        if (!entry.isString() || !IsPlainName(doc.String(entry))) {
            fail(entry, "expected a scene name (letters, digits, space, _ - .), found " +
                            doc.Source(entry));
            continue;
        }
        const std::string name(doc.String(entry));
        // The first mention keeps its place: "a", "b", "a" gives a, b and one error at the third
        // entry.
        if (std::find(names.begin(), names.end(), name) != names.end()) {
            fail(entry, "scene \"" + name + "\" is listed twice");
            continue;
        }
        // With an error code the file test returns false instead of throwing, so a path that
        // cannot be examined is reported like a missing file.
        std::error_code ec;
        if (!std::filesystem::is_regular_file(SceneFileOf(contentDir, name), ec)) {
            fail(entry,
                 "scene \"" + name + "\" has no file " + SceneFileOf(contentDir, name).string());
            continue;
        }
        names.push_back(name);
    }
    return names;
}

bool RegisterContentScenes(World& world, const std::filesystem::path& contentDir) {
    std::vector<SceneError> errors;
    const std::vector<std::string> names = ReadBuildList(contentDir, errors);
    for (const SceneError& e : errors) Log::Error(e.ToString());
    world.Service<Templates>().SetFolder(contentDir / "templates");
    for (const std::string& name : names) {
        std::filesystem::path file = SceneFileOf(contentDir, name);
        // The callback runs after this loop has ended, so it holds its own copies of the path and
        // name.
        world.AddScene({name, [file, name](World& w) {
                            // The log has every error; the page shows the first.
                            const SceneLoad load = LoadSceneFile(w, file);
                            if (load.ok()) return;
                            std::string text = "The scene " + name + " cannot be loaded: " +
                                               load.errors.front().ToString();
                            // Three errors show the first one and "(and 2 more in the log)".
                            if (load.errors.size() > 1)
                                text += " (and " + std::to_string(load.errors.size() - 1) +
                                        " more in the log)";
                            HostError(text);
                        }});
    }
    return errors.empty();
}

}  // namespace siren
