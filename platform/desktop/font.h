// A TrueType font rasterised with stb_truetype: one glyph atlas per pixel
// size (Latin-1), and line wrapping by measured advances. No GL here; the
// UI renderer uploads the atlases.
#pragma once

#include <stb/stb_truetype.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace siren {

inline constexpr const char* kDefaultFontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

class Font {
public:
    static constexpr uint32_t kFirst = 32, kCount = 224;  // U+0020 to U+00FF

    struct Atlas {
        int pixelSize = 0;
        int width = 0, height = 0;
        std::vector<uint8_t> alpha;  // width x height, top row first
        std::array<stbtt_packedchar, kCount> chars{};
        float ascent = 0, descent = 0, lineHeight = 0;  // pixels; descent is negative
        unsigned texture = 0;                           // set by the renderer
    };
    struct Line {
        std::vector<uint32_t> codepoints;
        float width = 0;  // pixels
    };

    // nullptr and *error when the file is missing or is not a font.
    static std::unique_ptr<Font> Load(const std::filesystem::path& path, std::string* error);

    // Sizes are clamped to 4..160 pixels.
    Atlas& AtlasFor(int pixelSize);
    [[nodiscard]] const std::map<int, Atlas>& atlases() const { return atlases_; }

    // Lines of `text` no wider than maxWidth where words allow: breaks at
    // newlines and spaces; a longer word stays whole on its own line.
    // Characters the atlas lacks show as '?'.
    [[nodiscard]] static std::vector<Line> Wrap(std::string_view utf8, const Atlas& atlas,
                                                float maxWidth);
    [[nodiscard]] static float Advance(const Atlas& atlas, uint32_t codepoint);
    [[nodiscard]] static uint32_t Displayable(uint32_t codepoint);

private:
    std::vector<unsigned char> data_;
    stbtt_fontinfo info_{};
    std::map<int, Atlas> atlases_;
};

// UTF-8 to code points; a malformed byte reads as U+FFFD.
[[nodiscard]] std::vector<uint32_t> DecodeUtf8(std::string_view text);

}  // namespace siren
