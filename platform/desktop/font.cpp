#include "platform/desktop/font.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include <hb-ft.h>
#include <hb.h>

#include <algorithm>
#include <cmath>

#include "platform/core/log.h"
#include "platform/core/text_file.h"

namespace siren {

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
            ++i;
            continue;
        }
        out.push_back(cp);
        i += size_t(extra) + 1;
    }
    return out;
}

namespace {

void AppendUtf8(std::string& out, uint32_t cp) {
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        out += char(0xC0 | (cp >> 6));
        out += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += char(0xE0 | (cp >> 12));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    } else {
        out += char(0xF0 | (cp >> 18));
        out += char(0x80 | ((cp >> 12) & 0x3F));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
}

}  // namespace

// The FreeType library and, per file, its face and HarfBuzz's font over it.
struct Font::Faces {
    FT_Library library = nullptr;
    std::vector<FT_Face> faces;
    std::vector<hb_font_t*> shapers;
    std::vector<std::filesystem::path> files;
    int sizedFor = 0;  // the pixel size the faces are set to

    ~Faces() {
        for (hb_font_t* f : shapers) hb_font_destroy(f);
        for (FT_Face f : faces) FT_Done_Face(f);
        if (library) FT_Done_FreeType(library);
    }

    // A size means the height from the lowest descender to the highest
    // ascender, as the HUD's sizes were chosen by, not the em square.
    void SetSize(int pixelSize) {
        if (sizedFor == pixelSize) return;
        sizedFor = pixelSize;
        for (size_t i = 0; i < faces.size(); ++i) {
            FT_Face f = faces[i];
            const int span = std::max(1, int(f->ascender) - int(f->descender));
            const double em = double(pixelSize) * double(f->units_per_EM) / double(span);
            FT_Set_Char_Size(f, 0, FT_F26Dot6(std::lround(em * 64)), 72, 72);
            hb_ft_font_changed(shapers[i]);
        }
    }
};

Font::Font() : faces_(std::make_unique<Faces>()) {}
Font::~Font() = default;

std::unique_ptr<Font> Font::Load(const std::vector<std::filesystem::path>& files,
                                 std::string* error) {
    auto font = std::unique_ptr<Font>(new Font());
    Faces& f = *font->faces_;
    if (files.empty() || FT_Init_FreeType(&f.library) != 0) {
        if (error) *error = files.empty() ? "no font file to load" : "FreeType did not start";
        return nullptr;
    }
    for (const std::filesystem::path& file : files) {
        if (font->AddFace(file, f.faces.empty() ? error : nullptr)) continue;
        if (f.faces.empty()) return nullptr;
        Log::Warning("Font: skipping the fallback " + file.string() + ": it does not load");
    }
    return font;
}

bool Font::AddFace(const std::filesystem::path& file, std::string* error) {
    Faces& f = *faces_;
    // A folder, a pipe or a device named as a font is refused before FreeType opens it.
    if (const std::string why = NotARegularFile(file, kMaxFileBytes); !why.empty()) {
        if (error)
            *error = "cannot read the font " + file.string() + " (" + why +
                     "; install fonts-dejavu-core)";
        return false;
    }
    FT_Face face = nullptr;
    if (FT_New_Face(f.library, file.c_str(), 0, &face) != 0 || !FT_IS_SCALABLE(face)) {
        if (face) FT_Done_Face(face);
        if (error) *error = file.string() + " is not a scalable font";
        return false;
    }
    f.faces.push_back(face);
    f.shapers.push_back(hb_ft_font_create_referenced(face));
    f.files.push_back(file);
    f.sizedFor = 0;  // the new face needs its size set
    return true;
}

size_t Font::faceCount() const {
    return faces_->faces.size();
}

size_t Font::FaceFor(uint32_t codepoint) {
    if (FT_Get_Char_Index(faces_->faces[0], codepoint) != 0) return 0;
    if (auto it = faceOf_.find(codepoint); it != faceOf_.end()) return it->second;
    size_t& face = faceOf_[codepoint];
    for (size_t i = 1; i < faces_->faces.size(); ++i)
        if (FT_Get_Char_Index(faces_->faces[i], codepoint) != 0) return face = i;
    // A font for a script the loaded ones lack, kept for the rest of the run.
    constexpr size_t kMaxFaces = 32;
    if (!finder_ || faces_->faces.size() >= kMaxFaces) return face = 0;
    const std::filesystem::path file = finder_(codepoint);
    const auto& files = faces_->files;
    if (file.empty() || std::find(files.begin(), files.end(), file) != files.end() ||
        !AddFace(file, nullptr))
        return face = 0;
    const size_t added = faces_->faces.size() - 1;
    return face = FT_Get_Char_Index(faces_->faces[added], codepoint) != 0 ? added : 0;
}

Font::Atlas& Font::AtlasFor(int pixelSize) {
    pixelSize = std::clamp(pixelSize, 4, 160);
    auto it = atlases_.find(pixelSize);
    if (it != atlases_.end()) return it->second;
    Atlas& a = atlases_[pixelSize];
    a.pixelSize = pixelSize;
    a.width = a.height = pixelSize <= 24 ? 512 : pixelSize <= 64 ? 1024 : 2048;
    a.alpha.assign(size_t(a.width) * size_t(a.height), 0);
    faces_->SetSize(pixelSize);
    const FT_Size_Metrics& m = faces_->faces[0]->size->metrics;
    a.ascent = float(m.ascender) / 64;
    a.descent = float(m.descender) / 64;
    a.lineHeight = float(m.height) / 64;
    return a;
}

// Glyphs go on shelves left to right, a new shelf when one is full. A full
// atlas draws new glyphs as nothing (and says so once) rather than moving
// the ones already queued for drawing.
const Font::Glyph& Font::GlyphFor(size_t face, uint32_t index, Atlas& atlas) {
    const uint64_t key = (uint64_t(face) << 32) | index;
    if (auto it = atlas.glyphs.find(key); it != atlas.glyphs.end()) return it->second;
    Glyph& g = atlas.glyphs[key];
    FT_Face f = faces_->faces[face];
    faces_->SetSize(atlas.pixelSize);
    if (FT_Load_Glyph(f, index, FT_LOAD_RENDER | FT_LOAD_TARGET_LIGHT) != 0) return g;
    const FT_Bitmap& bitmap = f->glyph->bitmap;
    g.width = int(bitmap.width);
    g.height = int(bitmap.rows);
    g.left = float(f->glyph->bitmap_left);
    g.top = float(f->glyph->bitmap_top);
    if (g.width == 0 || g.height == 0) return g;
    constexpr int kPad = 1;  // keeps linear filtering from reading a neighbour
    if (atlas.shelfX + g.width + kPad > atlas.width) {
        atlas.shelfX = 0;
        atlas.shelfY += atlas.shelfHeight + kPad;
        atlas.shelfHeight = 0;
    }
    if (atlas.shelfY + g.height > atlas.height) {
        if (!atlas.full)
            Log::Warning("Font: the " + std::to_string(atlas.pixelSize) +
                         " px glyph atlas is full; further new characters are not drawn");
        atlas.full = true;
        g.width = g.height = 0;
        return g;
    }
    g.x = atlas.shelfX;
    g.y = atlas.shelfY;
    for (int row = 0; row < g.height; ++row)
        std::copy_n(bitmap.buffer + ptrdiff_t(row) * bitmap.pitch, g.width,
                    atlas.alpha.begin() + ptrdiff_t(g.y + row) * atlas.width + g.x);
    atlas.shelfX += g.width + kPad;
    atlas.shelfHeight = std::max(atlas.shelfHeight, g.height);
    atlas.dirty = true;
    return g;
}

// One line of code points, shaped in runs of the same face.
Font::Line Font::Shape(const std::vector<uint32_t>& cps, Atlas& atlas) {
    Line line;
    faces_->SetSize(atlas.pixelSize);
    hb_buffer_t* buffer = hb_buffer_create();
    float pen = 0;
    for (size_t start = 0; start < cps.size();) {
        const size_t face = FaceFor(cps[start]);
        size_t end = start + 1;
        // Spaces and marks stay with the run they are in.
        while (end < cps.size() && (cps[end] == ' ' || FaceFor(cps[end]) == face)) ++end;
        hb_buffer_reset(buffer);
        hb_buffer_add_utf32(buffer, cps.data() + start, int(end - start), 0, int(end - start));
        hb_buffer_guess_segment_properties(buffer);
        hb_shape(faces_->shapers[face], buffer, nullptr, 0);
        unsigned count = 0;
        const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buffer, &count);
        const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buffer, &count);
        for (unsigned i = 0; i < count; ++i) {
            Placed p;
            p.x = pen + float(pos[i].x_offset) / 64;
            p.y = float(pos[i].y_offset) / 64;
            p.glyph = GlyphFor(face, info[i].codepoint, atlas);
            if (p.glyph.width > 0) line.glyphs.push_back(p);
            pen += float(pos[i].x_advance) / 64;
        }
        start = end;
    }
    hb_buffer_destroy(buffer);
    for (uint32_t cp : cps) AppendUtf8(line.text, cp);
    line.width = pen;
    return line;
}

float Font::Measure(std::string_view utf8, Atlas& atlas) {
    return Shape(DecodeUtf8(utf8), atlas).width;
}

const std::vector<Font::Line>& Font::Wrap(std::string_view utf8, Atlas& atlas, float maxWidth) {
    std::string key = std::to_string(atlas.pixelSize) + ":" + std::to_string(maxWidth) + ":";
    key += utf8;
    if (auto it = wrapped_.find(key); it != wrapped_.end()) return it->second;
    if (wrapped_.size() > 1024) wrapped_.clear();  // texts that change every frame: a clock

    std::vector<Line> lines;
    const std::vector<uint32_t> cps = DecodeUtf8(utf8);
    std::vector<uint32_t> current;  // the line so far
    float currentWidth = 0;
    auto finish = [&] {
        while (!current.empty() && current.back() == ' ') current.pop_back();
        lines.push_back(Shape(current, atlas));
        current.clear();
        currentWidth = 0;
    };
    const float space = Measure(" ", atlas);
    size_t i = 0;
    while (i < cps.size()) {
        if (cps[i] == '\n') {
            finish();
            ++i;
            continue;
        }
        if (cps[i] == ' ') {
            current.push_back(' ');
            currentWidth += space;
            ++i;
            continue;
        }
        size_t end = i;
        while (end < cps.size() && cps[end] != ' ' && cps[end] != '\n') ++end;
        const std::vector<uint32_t> word(cps.begin() + ptrdiff_t(i), cps.begin() + ptrdiff_t(end));
        const float wordWidth = Shape(word, atlas).width;
        // Trailing spaces do not count against the width at a break.
        float trimmed = currentWidth;
        for (size_t k = current.size(); k > 0 && current[k - 1] == ' '; --k) trimmed -= space;
        const bool hasWord = trimmed > 0 || std::any_of(current.begin(), current.end(),
                                                        [](uint32_t c) { return c != ' '; });
        if (hasWord && currentWidth + wordWidth > maxWidth) finish();
        current.insert(current.end(), word.begin(), word.end());
        currentWidth += wordWidth;
        i = end;
    }
    // The last line keeps its spaces out, as every other line does.
    finish();
    return wrapped_[std::move(key)] = std::move(lines);
}

}  // namespace siren
