// Debian's libstb carries no stb_truetype code, only its header: the
// implementation is compiled here, once.
#define STB_TRUETYPE_IMPLEMENTATION
#include "platform/desktop/font.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>

#include "platform/core/json_doc.h"
#include "platform/core/text_file.h"

namespace siren {

// Turns UTF-8 text into measured, wrapped lines over per-size glyph atlases rasterised by
// stb_truetype. A font is loaded first; AtlasFor then builds and keeps one atlas for each pixel
// size asked for, and Wrap takes its widths from such an atlas. Decoding goes through DecodeUtf8,
// where malformed input becomes U+FFFD instead of failing, and widths go through Displayable, so a
// character outside the packed range is measured as its substitute.
std::vector<uint32_t> DecodeUtf8(std::string_view text) {
    std::vector<uint32_t> out;
    for (size_t i = 0; i < text.size();) {
        const auto b = uint8_t(text[i]);
        int extra = b < 0x80 ? 0 : (b >> 5) == 6 ? 1 : (b >> 4) == 14 ? 2 : (b >> 3) == 30 ? 3 : -1;
        if (extra < 0) {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        // The shifted mask strips the lead byte's length bits. For C3 A9, extra is 1: C3 & 1F
        // gives 3, and (3 << 6) | 29 gives E9.
        uint32_t cp = extra == 0 ? b : b & (0x3F >> extra);
        bool ok = true;
        for (int k = 1; k <= extra; ++k) {
            if (i + size_t(k) >= text.size() || (uint8_t(text[i + size_t(k)]) & 0xC0) != 0x80) {
                ok = false;
                break;
            }
            cp = (cp << 6) | (uint8_t(text[i + size_t(k)]) & 0x3F);
        }
        if (!ok) {
            out.push_back(0xFFFD);
            // Only the lead byte is skipped, so a valid character right after a cut-off sequence
            // survives: E2 82 41 reads as two U+FFFD and then 'A'.
            ++i;
            continue;
        }
        out.push_back(cp);
        i += size_t(extra) + 1;
    }
    return out;
}

std::unique_ptr<Font> Font::Load(const std::filesystem::path& path, std::string* error) {
    std::string bytes, why;
    if (!ReadTextFile(path, bytes, why)) {
        if (error)
            *error = "cannot read the font " + path.string() + " (" + why +
                     "; install fonts-dejavu-core)";
        return nullptr;
    }
    auto font = std::unique_ptr<Font>(new Font());
    // info_ keeps pointers into these bytes, so data_ must be filled before stbtt_InitFont and
    // stay unchanged while the font is used.
    font->data_.assign(bytes.begin(), bytes.end());
    const int offset = stbtt_GetFontOffsetForIndex(font->data_.data(), 0);
    if (offset < 0 || !stbtt_InitFont(&font->info_, font->data_.data(), offset)) {
        if (error) *error = path.string() + " is not a TrueType font";
        return nullptr;
    }
    return font;
}

Font::Atlas& Font::AtlasFor(int pixelSize) {
    // Clamping comes before the lookup, so sizes 160 and 200 share one atlas.
    pixelSize = std::clamp(pixelSize, 4, 160);
    auto it = atlases_.find(pixelSize);
    if (it != atlases_.end()) return it->second;
    Atlas& a = atlases_[pixelSize];
    a.pixelSize = pixelSize;
    a.width = a.height = pixelSize <= 24 ? 512 : pixelSize <= 64 ? 1024 : 2048;
    a.alpha.assign(size_t(a.width) * size_t(a.height), 0);
    stbtt_pack_context pack;
    stbtt_PackBegin(&pack, a.alpha.data(), a.width, a.height, 0, 1, nullptr);
    stbtt_PackFontRange(&pack, data_.data(), 0, float(pixelSize), int(kFirst), int(kCount),
                        a.chars.data());
    stbtt_PackEnd(&pack);
    int ascent = 0, descent = 0, gap = 0;
    stbtt_GetFontVMetrics(&info_, &ascent, &descent, &gap);
    const float scale = stbtt_ScaleForPixelHeight(&info_, float(pixelSize));
    a.ascent = float(ascent) * scale;
    a.descent = float(descent) * scale;
    // Descent is negative below the baseline, so subtracting it adds its depth. The scale maps
    // ascent - descent to pixelSize, which makes this pixelSize plus the scaled gap.
    a.lineHeight = float(ascent - descent + gap) * scale;
    return a;
}

uint32_t Font::Displayable(uint32_t codepoint) {
    // Typographic quotes and dashes are common in written text: show their plain forms.
    switch (codepoint) {
        case 0x2018:
        case 0x2019:
            return '\'';
        case 0x201C:
        case 0x201D:
            return '"';
        case 0x2013:
        case 0x2014:
            return '-';
        case 0x2026:
            return '.';
        default:
            break;
    }
    return codepoint >= kFirst && codepoint < kFirst + kCount ? codepoint : '?';
}

float Font::Advance(const Atlas& atlas, uint32_t codepoint) {
    return atlas.chars[Displayable(codepoint) - kFirst].xadvance;
}

std::vector<Font::Line> Font::Wrap(std::string_view utf8, const Atlas& atlas, float maxWidth) {
    // Starting with one line means empty text still yields a line, and lines.back() is valid
    // throughout.
    std::vector<Line> lines(1);
    const std::vector<uint32_t> cps = DecodeUtf8(utf8);
    const float space = Advance(atlas, ' ');
    size_t i = 0;
    while (i < cps.size()) {
        if (cps[i] == '\n') {
            lines.emplace_back();
            ++i;
            continue;
        }
        if (cps[i] == ' ') {
            Line& l = lines.back();
            l.codepoints.push_back(' ');
            l.width += space;
            ++i;
            continue;
        }
        size_t end = i;
        float wordWidth = 0;
        while (end < cps.size() && cps[end] != ' ' && cps[end] != '\n')
            wordWidth += Advance(atlas, cps[end++]);
        Line* l = &lines.back();
        // Trailing spaces do not count against the width at a break.
        float trimmed = l->width;
        // Counts the codepoints left once trailing spaces are dropped; zero means the line holds
        // no word yet.
        size_t keep = l->codepoints.size();
        while (keep > 0 && l->codepoints[keep - 1] == ' ') {
            --keep;
            trimmed -= space;
        }
        if (keep > 0 && l->width + wordWidth > maxWidth) {
            l->codepoints.resize(keep);
            l->width = trimmed;
            lines.emplace_back();
            // emplace_back may move the lines, so the pointer is taken again.
            l = &lines.back();
        }
        l->codepoints.insert(l->codepoints.end(), cps.begin() + std::ptrdiff_t(i),
                             cps.begin() + std::ptrdiff_t(end));
        l->width += wordWidth;
        i = end;
    }
    return lines;
}

}  // namespace siren
