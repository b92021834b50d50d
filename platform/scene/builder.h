// Internal to platform/scene: the builder that turns one parsed scene or
// template file into objects, shared by scene loading, templates and the
// validator.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/json_doc.h"
#include "platform/scene/scene_file.h"
#include "platform/scene/templates.h"

namespace siren::scene_detail {

enum class FileKind { Scene, Template };

struct Source {
    const std::string& file;
    const JsonDoc& doc;
};

// One whole load inside one World build: creates the file's objects, takes
// them all back when anything is wrong (or when only checking), commits the
// file's assets when it is good. `place` runs on the first root before any
// lifecycle call. `templateName` is set for a template file, for cycles.
SceneLoad BuildFile(World& world, const Source& source, FileKind kind, const LoadOptions& options,
                    std::string_view templateName = {},
                    const std::function<void(GameObject&)>& place = {});

// A scene file's text, parsed and built in one pass: each top object is
// made while its text is still in cache.
SceneLoad BuildSceneText(World& world, const std::string& file, std::string_view text,
                         const LoadOptions& options);

// A SceneError located at the start of the text (syntax and read errors).
SceneError FileError(const std::string& file, std::string_view text, size_t offset,
                     std::string what);

}  // namespace siren::scene_detail
