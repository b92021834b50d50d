// Pictures and the image assets that sprites and raw images name: PNG files
// under <content>/images/, decoded once per world and shared by whoever shows
// them.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/core/world.h"
#include "platform/render/picture.h"

namespace siren {

// Where content files live: ContentDir().
[[nodiscard]] std::filesystem::path DefaultContentRoot();

// The file for asset `name` in <root>/<folder>/, with `extension` added when
// the name has none. Names come from scene files, so one that could leave the
// folder (absolute, "..", backslashes, control characters) gets no path and
// *error says why.
[[nodiscard]] std::optional<std::filesystem::path> AssetPath(const std::filesystem::path& root,
                                                             std::string_view folder,
                                                             std::string_view name,
                                                             std::string_view extension,
                                                             std::string* error);

// DecodePicture of a file; its PictureError names the file.
[[nodiscard]] Picture LoadPicture(const std::filesystem::path& path);

// The world's image assets by name.
class Images : public WorldService {
public:
    explicit Images(World& world);

    std::filesystem::path contentRoot = DefaultContentRoot();

    // Pictures made by code (or tests) under a name; replaces a loaded one.
    void Add(std::string name, Picture picture);
    // Loaded from <contentRoot>/images/<name>.png on first use. A name that
    // cannot load logs one error and reads as nullptr from then on.
    [[nodiscard]] std::shared_ptr<const Picture> Find(const std::string& name);

private:
    std::unordered_map<std::string, std::shared_ptr<const Picture>> pictures_;
    std::unordered_set<std::string> failed_;
};

}  // namespace siren
