/*
 * Checks the path of a text to the screen: DecodeUtf8 makes codepoints of bytes, Font::Load reads
 * a TrueType file, AtlasFor gives the glyphs and measures for one pixel size, and Wrap uses those
 * measures to break text into lines. The tests that need real glyphs use the default font and are
 * skipped on a machine without it.
 */
#include "platform/desktop/font.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace siren {
namespace {

TEST(Utf8, DecodesAndMarksBrokenBytes) {
    EXPECT_EQ(DecodeUtf8("Ab"), (std::vector<uint32_t>{'A', 'b'}));
    EXPECT_EQ(DecodeUtf8("\xC3\xA9t\xC3\xA9"), (std::vector<uint32_t>{0xE9, 't', 0xE9}));
    EXPECT_EQ(DecodeUtf8("\xE2\x82\xAC"), (std::vector<uint32_t>{0x20AC}));
    // A byte that cannot start a character becomes U+FFFD, and decoding goes on with the next
    // byte.
    EXPECT_EQ(DecodeUtf8("\xFFx"), (std::vector<uint32_t>{0xFFFD, 'x'}));
    EXPECT_EQ(DecodeUtf8("\xC3"), (std::vector<uint32_t>{0xFFFD})) << "cut short at the end";
    // Characters are swapped for ones that can be drawn: a curly apostrophe becomes the straight
    // one, and the euro sign a question mark.
    EXPECT_EQ(Font::Displayable(0x20AC), uint32_t('?'));
    EXPECT_EQ(Font::Displayable(0x2019), uint32_t('\''));
}

class FontTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A skip or a failed assertion in SetUp keeps the test body from running, so the tests can
        // use font without a null check.
        if (!std::filesystem::exists(kDefaultFontPath)) GTEST_SKIP() << "fonts-dejavu-core missing";
        std::string error;
        font = Font::Load(kDefaultFontPath, &error);
        ASSERT_TRUE(font) << error;
    }
    std::string Text(const Font::Line& l) {
        // Keeps one byte per codepoint, which is right only for the ASCII texts used here.
        std::string s;
        for (uint32_t c : l.codepoints) s += char(c);
        return s;
    }
    std::unique_ptr<Font> font;
};

TEST_F(FontTest, WrapsAtSpacesWithinTheWidth) {
    const Font::Atlas& a = font->AtlasFor(20);
    const float word = Font::Advance(a, 'w') * 4;  // "wwww"
    // Two and a half words of room hold two words and a space but not three words. The line break
    // always starts a new line, so "w" stands alone although it would fit after the third word.
    const auto lines = Font::Wrap("wwww wwww wwww\nw", a, word * 2.5f);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(Text(lines[0]), "wwww wwww");
    EXPECT_EQ(Text(lines[1]), "wwww");
    EXPECT_EQ(Text(lines[2]), "w");
    for (const auto& l : lines) EXPECT_LE(l.width, word * 2.5f);
    // A word longer than the width stays whole.
    const auto narrow = Font::Wrap("wwww ww", a, word / 2);
    ASSERT_EQ(narrow.size(), 2u);
    EXPECT_EQ(Text(narrow[0]), "wwww");
}

TEST_F(FontTest, AtlasesArePerPixelSizeAndHoldGlyphs) {
    const Font::Atlas& small = font->AtlasFor(12);
    const Font::Atlas& big = font->AtlasFor(48);
    // The size is four times as large; asking for more than three times leaves room for rounding.
    EXPECT_GT(Font::Advance(big, 'M'), Font::Advance(small, 'M') * 3);
    EXPECT_GT(big.lineHeight, 48 * 0.9f);
    // The same size gives the same atlas, and the earlier reference is still good after another
    // size was made.
    EXPECT_EQ(&font->AtlasFor(12), &small);
    // Very large requests are held at 160 pixels.
    EXPECT_EQ(font->AtlasFor(100000).pixelSize, 160);
    size_t inked = 0;
    for (uint8_t v : big.alpha) inked += v > 128;
    EXPECT_GT(inked, 1000u);
}

TEST(Font, AMissingOrBrokenFileSaysWhy) {
    std::string error;
    EXPECT_FALSE(Font::Load("/nonexistent/font.ttf", &error));
    EXPECT_EQ(error,
              "cannot read the font /nonexistent/font.ttf (cannot open the file: No such file or "
              "directory; install fonts-dejavu-core)");
    // This one can be opened but holds plain text, so it reaches the check of the contents.
    EXPECT_FALSE(Font::Load("/etc/hostname", &error));
    EXPECT_EQ(error, "/etc/hostname is not a TrueType font");
}

}  // namespace
}  // namespace siren
