// The model files a scene or template names: each renderer with
// "mesh": "Model" must name a model under <content>/models/ that loads.
// Used by `siren-city validate`; reads the file's text, builds nothing.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "platform/scene/scene_file.h"

namespace siren {

// `checked` remembers each model's verdict ("" = loads) across files.
[[nodiscard]] std::vector<SceneError> CheckModelRefs(const std::filesystem::path& contentRoot,
                                                     const std::filesystem::path& file,
                                                     std::map<std::string, std::string>& checked);

}  // namespace siren
