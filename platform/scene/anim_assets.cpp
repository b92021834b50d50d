// The animation clips and controllers of a file's "assets" section, for the
// AnimationLibrary: {"assets": {"clips": [...], "controllers": [...]}}.
#include <nlohmann/json.hpp>

#include "platform/anim/animation.h"
#include "platform/scene/assets.h"

namespace siren {
namespace {

// Clips and controllers are found by name, so each needs one.
template <class T>
void RequireNames(const std::vector<T>& items, const char* what) {
    for (size_t i = 0; i < items.size(); ++i)
        if (items[i].name.empty())
            throw FieldError("[" + std::to_string(i) + "]: a " + what + " needs a \"name\"",
                             "/" + std::to_string(i));
}

template <class T>
AssetReader NamedRecords(const char* what, void (AnimationLibrary::*add)(T)) {
    return [what, add](const Json& section, FieldReader& reader) -> AssetCommit {
        std::vector<T> items;
        FieldCodec<std::vector<T>>::Load(items, section, reader);
        RequireNames(items, what);
        return [add, items = std::move(items)](World& world) {
            AnimationLibrary& library = world.Service<AnimationLibrary>();
            for (const T& item : items) (library.*add)(item);
        };
    };
}

const AssetSectionRegistrar clips("clips", NamedRecords("clip", &AnimationLibrary::AddClip));
const AssetSectionRegistrar controllers("controllers",
                                        NamedRecords("controller",
                                                     &AnimationLibrary::AddController));

}  // namespace
}  // namespace siren
