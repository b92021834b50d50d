#include "platform/desktop/font.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/core/log.h"
#include "platform/desktop/font_lookup.h"

namespace siren {
namespace {

TEST(Utf8, DecodesAndMarksBrokenBytes) {
    EXPECT_EQ(DecodeUtf8("Ab"), (std::vector<uint32_t>{'A', 'b'}));
    EXPECT_EQ(DecodeUtf8("\xC3\xA9t\xC3\xA9"), (std::vector<uint32_t>{0xE9, 't', 0xE9}));
    EXPECT_EQ(DecodeUtf8("\xE2\x82\xAC"), (std::vector<uint32_t>{0x20AC}));
    EXPECT_EQ(DecodeUtf8("\xFFx"), (std::vector<uint32_t>{0xFFFD, 'x'}));
    EXPECT_EQ(DecodeUtf8("\xC3"), (std::vector<uint32_t>{0xFFFD})) << "cut short at the end";
}

class FontTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        font = OpenFont(kUiFontFamily, &error);
        ASSERT_TRUE(font) << error;
    }
    std::unique_ptr<Font> font;
};

TEST_F(FontTest, WrapsAtSpacesWithinTheWidth) {
    Font::Atlas& a = font->AtlasFor(20);
    const float word = font->Measure("wwww", a);
    const auto lines = font->Wrap("wwww wwww wwww\nw", a, word * 2.5f);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].text, "wwww wwww");
    EXPECT_EQ(lines[1].text, "wwww");
    EXPECT_EQ(lines[2].text, "w");
    for (const auto& l : lines) EXPECT_LE(l.width, word * 2.5f);
    // A word longer than the width stays whole.
    const auto narrow = font->Wrap("wwww ww", a, word / 2);
    ASSERT_EQ(narrow.size(), 2u);
    EXPECT_EQ(narrow[0].text, "wwww");
}

TEST_F(FontTest, AtlasesArePerPixelSizeAndGetTheGlyphsDrawn) {
    Font::Atlas& small = font->AtlasFor(12);
    Font::Atlas& big = font->AtlasFor(48);
    EXPECT_GT(font->Measure("M", big), font->Measure("M", small) * 3);
    EXPECT_GT(big.lineHeight, 48 * 0.9f);
    EXPECT_EQ(&font->AtlasFor(12), &small);
    EXPECT_EQ(font->AtlasFor(100000).pixelSize, 160);
    big.dirty = false;
    const auto& lines = font->Wrap("Mission complete", big, 10000);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].glyphs.size(), 15u) << "one glyph a letter; the space draws nothing";
    EXPECT_TRUE(big.dirty) << "new glyphs need an upload";
    size_t inked = 0;
    for (uint8_t v : big.alpha) inked += v > 128;
    EXPECT_GT(inked, 1000u);
    // The same text again rasterises nothing.
    big.dirty = false;
    (void)font->Wrap("complete Mission", big, 10000);
    EXPECT_FALSE(big.dirty);
}

// Shaping: "fi" and an accented letter from its parts are what the font makes of them.
TEST_F(FontTest, TextIsShapedNotDrawnLetterByLetter) {
    Font::Atlas& a = font->AtlasFor(40);
    const auto& composed = font->Wrap("caf\xC3\xA9", a, 10000);  // é as one code point
    const float composedWidth = composed[0].width;
    const auto& decomposed = font->Wrap("cafe\xCC\x81", a, 10000);  // e + combining acute
    EXPECT_NEAR(decomposed[0].width, composedWidth, 0.5f)
        << "the combining accent takes no room of its own";
    // Kerning: "AV" is narrower than its letters apart.
    EXPECT_LT(font->Measure("AV", a), font->Measure("A", a) + font->Measure("V", a) - 0.5f);
}

TEST(FontLookup, AMissingFamilyFallsBackToAnInstalledFont) {
    LogCapture log;
    std::string error;
    const FontMatch match = FindFontFiles("No Such Family Siren", &error);
    ASSERT_FALSE(match.files.empty()) << error;
    EXPECT_TRUE(std::filesystem::exists(match.files[0]));
    EXPECT_FALSE(match.family.empty());
    EXPECT_TRUE(
        log.Contains("Font: the family \"No Such Family Siren\" is not installed; using \"" +
                     match.family + "\""));
    auto font = Font::Load(match.files, &error);
    ASSERT_TRUE(font) << error;
    Font::Atlas& a = font->AtlasFor(20);
    EXPECT_GT(font->Measure("Siren City", a), 50);
}

TEST(FontLookup, TheUiFamilyIsFoundWithFallbacksForOtherScripts) {
    LogCapture log;
    std::string error;
    const FontMatch match = FindFontFiles(kUiFontFamily, &error);
    ASSERT_FALSE(match.files.empty()) << error;
    EXPECT_EQ(match.family, kUiFontFamily);
    EXPECT_FALSE(log.Contains("is not installed"));
    auto font = OpenFont(kUiFontFamily, &error);
    ASSERT_TRUE(font) << error;
    EXPECT_EQ(font->FaceFor('A'), 0u);
    // A character the first font lacks comes from a font that has it, when
    // one is installed (Devanagari: fonts-noto-core).
    const uint32_t ka = 0x0915;
    if (FindFontFor(ka, kUiFontFamily).empty()) GTEST_SKIP() << "no installed font has Devanagari";
    EXPECT_GT(font->FaceFor(ka), 0u);
    Font::Atlas& a = font->AtlasFor(30);
    // "Hindi" in Devanagari: its vowel sign is shaped onto its consonant.
    const auto& line =
        font->Wrap("\xE0\xA4\xB9\xE0\xA4\xBF\xE0\xA4\x82\xE0\xA4\xA6\xE0\xA5\x80", a, 1000)[0];
    EXPECT_FALSE(line.glyphs.empty());
    EXPECT_GT(line.width, 20);
}

TEST(Font, AMissingOrBrokenFileSaysWhy) {
    std::string error;
    EXPECT_FALSE(Font::Load("/nonexistent/font.ttf", &error));
    EXPECT_EQ(error,
              "cannot read the font /nonexistent/font.ttf (cannot read the file: No such file or "
              "directory; install fonts-dejavu-core)");
    EXPECT_FALSE(Font::Load("/etc/hostname", &error));
    EXPECT_EQ(error, "/etc/hostname is not a scalable font");
    EXPECT_FALSE(Font::Load("/dev/zero", &error));
    EXPECT_EQ(
        error,
        "cannot read the font /dev/zero (it is a device, not a file; install fonts-dejavu-core)");
}

}  // namespace
}  // namespace siren
