// The browser has no fontconfig: the game's font is packed with its
// content at a fixed path, and it is every family's match.
#include "platform/desktop/font_lookup.h"

namespace siren {
namespace {
// Packed by the web link (cmake/WebLink.cmake).
const std::filesystem::path kPackedFont = "/fonts/DejaVuSans.ttf";
}  // namespace

FontMatch FindFontFiles(std::string_view, std::string* error) {
    std::error_code ec;
    if (!std::filesystem::exists(kPackedFont, ec)) {
        if (error) *error = kPackedFont.string() + " is not in the packed content";
        return {};
    }
    return {{kPackedFont}, std::string(kUiFontFamily)};
}

std::filesystem::path FindFontFor(uint32_t, std::string_view) {
    return {};
}

std::unique_ptr<Font> OpenFont(std::string_view familyOrFile, std::string* error) {
    if (familyOrFile.find('/') != std::string_view::npos)
        return Font::Load(std::filesystem::path(familyOrFile), error);
    const FontMatch match = FindFontFiles(familyOrFile, error);
    if (match.files.empty()) return nullptr;
    return Font::Load(match.files, error);
}

}  // namespace siren
