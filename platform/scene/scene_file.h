// Scene files: the objects of one scene, written as JSON under
// content/scenes/<Name>.scene.json. The format is described in FORMAT.md
// next to this file.
//
// A file is checked and built inside one World build: when anything in it is
// wrong, every object it made is taken back before any Awake runs, so a bad
// file loads nothing and the world is as it was.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/world.h"

namespace siren {

// One problem in a scene or template file.
struct SceneError {
    std::string file;
    int line = 0;         // 1-based; 0 when the file could not be read at all
    std::string pointer;  // JSON pointer of the offending value, "" for the file
    std::string what;
    // "file:line: what (at /objects/3/components/0/fields/speed)"
    [[nodiscard]] std::string ToString() const;
};

struct SceneLoad {
    std::vector<SceneError> errors;
    std::vector<ObjectRef> roots;  // the file's top objects, when it loaded
    [[nodiscard]] bool ok() const { return errors.empty(); }
};

struct LoadOptions {
    GameObject* parent = nullptr;  // the file's roots go under it
    bool keep = true;              // false: check only; nothing stays, even when good
    bool log = true;               // each error also goes to the engine's log
    // Shown the objects made, before any of them starts (no Awake has run),
    // when the file built without errors.
    std::function<void(const std::vector<GameObject*>&)> inspect = nullptr;
};

// Builds a scene file's objects into the world. Awake and OnEnable of the
// new objects run before it returns, or at the end of the enclosing build
// (a scene's build function).
SceneLoad LoadSceneFile(World& world, const std::filesystem::path& file,
                        const LoadOptions& options = {});
// The same from text; `fileName` is what messages call it.
SceneLoad LoadSceneText(World& world, std::string_view text, std::string fileName,
                        const LoadOptions& options = {});

// True for names that can stand in a file name: letters, digits, space,
// '_', '-' and '.', not starting with '.'. Scene and template names from
// files never reach a path otherwise.
[[nodiscard]] bool IsPlainName(std::string_view name);

}  // namespace siren
