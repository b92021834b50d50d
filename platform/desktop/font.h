// Text through FreeType and HarfBuzz. A font is a list of font files: the
// first is the wanted family, the others fallbacks, tried in order for each
// character the first lacks. Text is shaped a run at a time (so ligatures,
// marks and right-to-left scripts come out as the font means them), wrapped
// at spaces, and its glyphs rasterised on first use into one atlas per pixel
// size. No GL here: the UI renderer uploads an atlas when it is `dirty`.
//
// This file only reads font files, so any build can use it with a font it
// ships; finding the files by family name goes through fontconfig, in
// font_lookup.h, which only the desktop build needs.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace siren {

class Font {
public:
    // A rasterised glyph: its place in the atlas (rows top first) and where
    // its bitmap sits from the pen, in pixels: `left` to the right, `top` up
    // from the baseline.
    struct Glyph {
        int x = 0, y = 0, width = 0, height = 0;
        float left = 0, top = 0;
    };
    struct Atlas {
        int pixelSize = 0;
        int width = 0, height = 0;
        std::vector<uint8_t> alpha;                     // width x height, top row first
        float ascent = 0, descent = 0, lineHeight = 0;  // pixels; descent is negative
        unsigned texture = 0;                           // set by the renderer
        bool dirty = true;  // glyphs were added since the renderer last uploaded it

    private:
        friend class Font;
        std::map<uint64_t, Glyph> glyphs;  // by face and glyph index
        int shelfX = 0, shelfY = 0, shelfHeight = 0;
        bool full = false;
    };
    // A glyph placed on a line: its pen position from the line's start, in
    // pixels (y up).
    struct Placed {
        float x = 0, y = 0;
        Glyph glyph;
    };
    struct Line {
        std::string text;  // the line's characters, UTF-8
        std::vector<Placed> glyphs;
        float width = 0;  // pixels
    };

    ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    // The first file is the font; the rest are fallbacks, skipped when they
    // cannot be read. nullptr and *error when the first cannot.
    static std::unique_ptr<Font> Load(const std::vector<std::filesystem::path>& files,
                                      std::string* error);
    static std::unique_ptr<Font> Load(const std::filesystem::path& file, std::string* error) {
        return Load(std::vector<std::filesystem::path>{file}, error);
    }

    // Sizes are clamped to 4..160 pixels.
    Atlas& AtlasFor(int pixelSize);
    [[nodiscard]] const std::map<int, Atlas>& atlases() const { return atlases_; }
    [[nodiscard]] size_t faceCount() const;
    // The index of the face that draws `codepoint`: 0 for the font itself,
    // then the fallbacks; 0 too when none has it (it shows as the font's
    // missing-glyph box).
    [[nodiscard]] size_t FaceFor(uint32_t codepoint);
    // Asked once for each character no loaded face has: a font file that
    // has it, or an empty path. The desktop asks fontconfig.
    using FallbackFinder = std::function<std::filesystem::path(uint32_t codepoint)>;
    void SetFallbackFinder(FallbackFinder finder) { finder_ = std::move(finder); }

    // Lines of `text` no wider than maxWidth where words allow: breaks at
    // newlines and spaces; a longer word stays whole on its own line.
    // Rasterises any glyph the atlas does not hold yet.
    [[nodiscard]] const std::vector<Line>& Wrap(std::string_view utf8, Atlas& atlas,
                                                float maxWidth);
    // The width of `utf8` on one line, in pixels.
    [[nodiscard]] float Measure(std::string_view utf8, Atlas& atlas);

private:
    struct Faces;
    Font();
    struct Run;
    Line Shape(const std::vector<uint32_t>& codepoints, Atlas& atlas);
    const Glyph& GlyphFor(size_t face, uint32_t index, Atlas& atlas);

    bool AddFace(const std::filesystem::path& file, std::string* error);

    std::unique_ptr<Faces> faces_;
    FallbackFinder finder_;
    std::unordered_map<uint32_t, size_t> faceOf_;  // characters no first face has
    std::map<int, Atlas> atlases_;
    // Wrapped texts by size, width and text: the HUD draws the same ones every frame.
    std::unordered_map<std::string, std::vector<Line>> wrapped_;
};

// UTF-8 to code points; a malformed byte reads as U+FFFD.
[[nodiscard]] std::vector<uint32_t> DecodeUtf8(std::string_view text);

}  // namespace siren
