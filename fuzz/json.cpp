// The JSON files the game reads: the document parser itself, the small-file
// path, the road graph, the key bindings and the settings.
#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "platform/core/json_doc.h"
#include "platform/core/log.h"
#include "platform/desktop/controls.h"
#include "platform/scene/road_graph.h"
#include "platform/settings/settings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = (siren::Log::SetEchoToStderr(false), true);
    (void)quiet;
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    siren::JsonDoc doc;
    size_t offset = 0;
    std::string error;
    if (doc.Parse(text, offset, error)) {
        // Walk every node the way messages and codecs do.
        const siren::JsonNode& root = doc.root();
        (void)doc.ToJson(root).dump();
        for (const siren::JsonNode& child : doc.children(root)) {
            (void)doc.PointerOf(child);
            (void)doc.Source(child);
            (void)doc.EndOf(child);
        }
    } else {
        (void)siren::LineOfOffset(text, offset);
    }
    (void)siren::ParseJson(text, error);
    (void)siren::RoadGraph::Parse(text, "roads.json", error);
    (void)siren::ParseControls(text, "controls.json", &error);
    (void)siren::ParseSettings(text, "settings.json", &error);
    return 0;
}
