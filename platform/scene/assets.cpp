/*
 * Keeps the asset section readers in one map sorted by key, filled by registration and read by
 * lookups. Registering a key again replaces its reader.
 */
#include "platform/scene/assets.h"

#include <map>

namespace siren {
namespace {

// A local static, so the map exists whichever file's start-up registrar runs first.
std::map<std::string, AssetReader, std::less<>>& Sections() {
    static std::map<std::string, AssetReader, std::less<>> sections;
    return sections;
}

}  // namespace

void RegisterAssetSection(std::string key, AssetReader reader) {
    Sections()[std::move(key)] = std::move(reader);
}

const AssetReader* FindAssetSection(std::string_view key) {
    auto it = Sections().find(key);
    return it == Sections().end() ? nullptr : &it->second;
}

std::vector<std::string> AssetSectionKeys() {
    std::vector<std::string> keys;
    for (const auto& [key, reader] : Sections()) keys.push_back(key);
    return keys;
}

}  // namespace siren
