// A model file (.glb or .gltf) as the game decodes it: every refusal is a
// ModelError, never a crash.
#include "platform/render/model.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // External textures are looked up in an empty folder: the fuzzer reads no file.
    static const std::filesystem::path none =
        std::filesystem::temp_directory_path() / "siren-fuzz-none";
    try {
        (void)siren::DecodeModel(std::span<const uint8_t>(data, size), none, "fuzz.glb");
    } catch (const siren::ModelError&) {
    }
    return 0;
}
