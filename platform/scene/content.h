// The content folder: scene files in scenes/, templates in templates/, and
// scenes/build-list.json, the scenes of the game in order (the first is the
// splash).
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "platform/core/content_dir.h"
#include "platform/core/world.h"
#include "platform/scene/scene_file.h"

namespace siren {

[[nodiscard]] std::filesystem::path SceneFileOf(const std::filesystem::path& contentDir,
                                                const std::string& sceneName);

// The scene names of build-list.json in order; problems (a missing or
// malformed list, a name without a scene file, a name twice) go to `errors`.
std::vector<std::string> ReadBuildList(const std::filesystem::path& contentDir,
                                       std::vector<SceneError>& errors);

// Adds every scene of the build list to the world's build list, each built
// by loading its file when the scene is loaded, and points the world's
// templates at the folder's templates/. False, with the problems logged,
// when the list has any; the good scenes are added all the same.
bool RegisterContentScenes(World& world, const std::filesystem::path& contentDir = ContentDir());

}  // namespace siren
