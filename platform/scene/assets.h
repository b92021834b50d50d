// The "assets" section of scene and template files: data that the engine's
// services hold rather than objects (animation clips and controllers...).
// Each kind registers a reader under its key; a reader checks its section
// and hands back what to do once the whole file has proved good, so a bad
// file adds nothing to any service.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/core/world.h"

namespace siren {

using AssetCommit = std::function<void(World&)>;
// Throws FieldError (with a pointer below the section) when the section is wrong.
using AssetReader = std::function<AssetCommit(const Json& section, FieldReader& reader)>;

void RegisterAssetSection(std::string key, AssetReader reader);
[[nodiscard]] const AssetReader* FindAssetSection(std::string_view key);
[[nodiscard]] std::vector<std::string> AssetSectionKeys();

// A section that is an array of records, each handed to `add` on commit.
template <Record T>
AssetReader RecordListSection(std::function<void(World&, const T&)> add) {
    return [add = std::move(add)](const Json& section, FieldReader& reader) -> AssetCommit {
        std::vector<T> items;
        FieldCodec<std::vector<T>>::Load(items, section, reader);
        return [add, items = std::move(items)](World& world) {
            for (const T& item : items) add(world, item);
        };
    };
}

// Registers a section from a .cpp file at start-up:
//   static const AssetSectionRegistrar clips("clips", RecordListSection<AnimationClip>(...));
struct AssetSectionRegistrar {
    AssetSectionRegistrar(std::string key, AssetReader reader) {
        RegisterAssetSection(std::move(key), std::move(reader));
    }
};

}  // namespace siren
