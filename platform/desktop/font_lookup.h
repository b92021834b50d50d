// Finding fonts by family through fontconfig, as desktop programs do: the
// best match for the family, then the fonts fontconfig would fall back on
// for characters it lacks. A family that is not installed gets fontconfig's
// nearest (and a warning that names both), never no text at all.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/desktop/font.h"

namespace siren {

// The family the HUD and menus are drawn in.
inline constexpr std::string_view kUiFontFamily = "DejaVu Sans";

struct FontMatch {
    std::vector<std::filesystem::path> files;  // the match first, then fallbacks
    std::string family;                        // the match's family
};

// Empty files and *error when fontconfig finds no font at all.
[[nodiscard]] FontMatch FindFontFiles(std::string_view family, std::string* error);

// A font file that has `codepoint`, as near to `family` as fontconfig
// finds; empty when no installed font has it.
[[nodiscard]] std::filesystem::path FindFontFor(uint32_t codepoint, std::string_view family);

// A font file's path (it contains a '/') is loaded as it is; anything else
// is a family name, found through FindFontFiles, and characters its fonts
// lack are looked for with FindFontFor as they come.
[[nodiscard]] std::unique_ptr<Font> OpenFont(std::string_view familyOrFile, std::string* error);

}  // namespace siren
