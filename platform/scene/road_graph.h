// The city's road graph (content/roads.json, written by scripts/gen-city.py):
// intersections, the segments between them and where the river is. The bot
// plans its routes on it; `validate` reads it too, so a damaged file is
// named with its line before anything drives on it.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/core/math.h"

namespace siren {

struct RoadGraph {
    float roadWidth = 12;
    std::vector<Vec2> nodes;                 // (x, z)
    std::vector<std::pair<int, int>> edges;  // node indices
    float riverNear = 110, riverFar = 170;   // the river's z range
    float bridgeX = 40;

    // Nullopt, with "file:line: what" in `error`, when the file is missing or wrong.
    static std::optional<RoadGraph> Load(const std::filesystem::path& file, std::string& error);
    // The same from text; `file` only names it in errors.
    static std::optional<RoadGraph> Parse(std::string_view text, const std::string& file,
                                          std::string& error);
    // The road points from `from` to `to`: onto the nearest road, along the
    // shortest way on the graph, off it again.
    [[nodiscard]] std::vector<Vec2> Route(Vec2 from, Vec2 to) const;
};

}  // namespace siren
