// A scene file as `validate` checks it: built in a scratch world with every
// component class, then taken back.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/core/log.h"
#include "platform/scene/scene_file.h"
#include "platform/scene/templates.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = (siren::Log::SetEchoToStderr(false), true);
    (void)quiet;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    siren::World world;
    world.Service<siren::Templates>().SetFolder(std::filesystem::path(SIREN_CONTENT_DIR) /
                                                "templates");
    (void)siren::LoadSceneText(world, text, "fuzz.scene.json",
                               {nullptr, /*keep=*/false, /*log=*/false});
    return 0;
}
