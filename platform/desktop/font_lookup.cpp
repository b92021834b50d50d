/*
 * Turns a font family name or a file path into a loaded Font by asking fontconfig. OpenFont is the
 * entry point: it loads a path directly, or takes the file list from FindFontFiles and gives the
 * font a finder that calls FindFontFor for characters those files lack. Both lookups build a
 * pattern, let fontconfig fill it in, copy the paths out and then destroy the fontconfig objects.
 */
#include "platform/desktop/font_lookup.h"

#include <fontconfig/fontconfig.h>

#include "platform/core/log.h"

namespace siren {
namespace {

// Fallbacks opened up front; the others come per character (FindFontFor).
constexpr int kMaxFallbacks = 4;

// Works byte by byte. The cast matters because std::tolower is undefined for negative values,
// which a plain char can hold for non-ASCII bytes.
std::string Lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = char(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

}  // namespace

FontMatch FindFontFiles(std::string_view family, std::string* error) {
    FontMatch match;
    if (!FcInit()) {
        if (error) *error = "fontconfig did not start";
        return match;
    }
    FcPattern* pattern = FcPatternCreate();
    const std::string name(family);
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(name.c_str()));
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    // Both substitutions must come before the sort: fontconfig expects the user's rules and then
    // the defaults to be applied to a pattern before matching.
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcFontSet* sorted = FcFontSort(nullptr, pattern, FcTrue, nullptr, &result);
    if (sorted) {
        // The bound is <= because the list holds the match as well: one match and four fallbacks
        // make at most five files.
        for (int i = 0; i < sorted->nfont && int(match.files.size()) <= kMaxFallbacks; ++i) {
            FcChar8* file = nullptr;
            FcBool scalable = FcFalse;
            if (FcPatternGetString(sorted->fonts[i], FC_FILE, 0, &file) != FcResultMatch) continue;
            if (FcPatternGetBool(sorted->fonts[i], FC_SCALABLE, 0, &scalable) == FcResultMatch &&
                !scalable)
                continue;
            // The family comes from the first file kept, not from the first in the sorted set,
            // since entries without a file or not scalable are skipped.
            if (match.files.empty()) {
                FcChar8* found = nullptr;
                if (FcPatternGetString(sorted->fonts[i], FC_FAMILY, 0, &found) == FcResultMatch)
                    match.family = reinterpret_cast<const char*>(found);
            }
            match.files.emplace_back(reinterpret_cast<const char*>(file));
        }
        // The strings read above belong to the set, so they are copied into match before this.
        FcFontSetDestroy(sorted);
    }
    FcPatternDestroy(pattern);
    if (match.files.empty()) {
        if (error) *error = "fontconfig finds no font (install fonts-dejavu-core)";
        return match;
    }
    if (Lower(match.family) != Lower(family))
        Log::Warning("Font: the family \"" + name + "\" is not installed; using \"" + match.family +
                     "\"");
    return match;
}

std::filesystem::path FindFontFor(uint32_t codepoint, std::string_view family) {
    if (!FcInit()) return {};
    FcPattern* pattern = FcPatternCreate();
    const std::string name(family);
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(name.c_str()));
    FcCharSet* wanted = FcCharSetCreate();
    FcCharSetAddChar(wanted, codepoint);
    FcPatternAddCharSet(pattern, FC_CHARSET, wanted);
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* found = FcFontMatch(nullptr, pattern, &result);
    std::filesystem::path file;
    FcCharSet* has = nullptr;
    FcChar8* path = nullptr;
    // FcFontMatch returns the nearest font even if it lacks the character, so the charset is
    // checked before the path is taken.
    if (found && FcPatternGetCharSet(found, FC_CHARSET, 0, &has) == FcResultMatch &&
        FcCharSetHasChar(has, codepoint) &&
        FcPatternGetString(found, FC_FILE, 0, &path) == FcResultMatch)
        file = reinterpret_cast<const char*>(path);
    if (found) FcPatternDestroy(found);
    FcCharSetDestroy(wanted);
    FcPatternDestroy(pattern);
    return file;
}

std::unique_ptr<Font> OpenFont(std::string_view familyOrFile, std::string* error) {
    if (familyOrFile.find('/') != std::string_view::npos)
        return Font::Load(std::filesystem::path(familyOrFile), error);
    const FontMatch match = FindFontFiles(familyOrFile, error);
    if (match.files.empty()) return nullptr;
    std::unique_ptr<Font> font = Font::Load(match.files, error);
    if (font)
        font->SetFallbackFinder([family = std::string(familyOrFile)](uint32_t codepoint) {
            return FindFontFor(codepoint, family);
        });
    return font;
}

}  // namespace siren
