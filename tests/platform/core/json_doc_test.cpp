#include "platform/core/json_doc.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace siren {
namespace {

using ::testing::HasSubstr;

// Whatever the library accepts (comments on), the document reads the same.
TEST(JsonDocTest, ReadsWhatTheLibraryReads) {
    const char* texts[] = {
        R"({"a": 1, "b": [true, false, null], "c": {"d": "e"}})",
        R"([-0, 0, 12, -12, 18446744073709551615, -9223372036854775808, 1.5, -2.25e-3, 1E+2])",
        R"(["\"\\\/\b\f\n\r\t", "\u00e9\u4e2d", "\ud83d\ude93", "caf\u00c3", "é 中 🚓"])",
        "// leading comment\n{ /* inline */ \"k\" : [ 1 , 2 ] // trailing\n }\n",
        R"({"big": 123456789012345678901234567890, "tiny": 1e-300, "empty": {}, "none": []})",
        "  \"just a string\"  ",
        "3.25",
    };
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        JsonDoc doc;
        size_t offset = 0;
        std::string error;
        ASSERT_TRUE(doc.Parse(text, offset, error)) << error;
        EXPECT_EQ(doc.ToJson(doc.root()), Json::parse(text, nullptr, true, true));
    }
}

TEST(JsonDocTest, RefusesMalformedTextAtTheRightLine) {
    struct Case {
        std::string text;
        int line;
        const char* what;
    };
    const Case cases[] = {
        {"{\n  \"a\": 1\n  \"b\": 2\n}", 3, "expected ',' or '}'"},
        {"[1,\n 2,\n]", 3, "a ',' before ']'"},
        {"{\"a\": 1,}", 1, "a ',' before '}'"},
        {"{\n 'a': 1 }", 2, "expected a \"key\""},
        {"[\n tru ]", 2, "unexpected 't'"},
        {"[01]", 1, "malformed number"},
        {"[1.]", 1, "digits after '.'"},
        {"[-]", 1, "a number needs digits"},
        {"[1e]", 1, "digits after 'e'"},
        {"[1e999]", 1, "out of range"},
        {"\"abc", 1, "a string is not closed"},
        {"[\"a\tb\"]", 1, "control character"},
        {"[\"\\x\"]", 1, "unknown escape \\x"},
        {"[\"\\ud83d\"]", 1, "lone \\u surrogate"},
        {"[\"\\udc00\"]", 1, "lone \\u surrogate"},
        {"[\"\\u12\"]", 1, "four hex digits"},
        {"[\"\xc3\x28\"]", 1, "not valid UTF-8"},
        {"[\"\xed\xa0\x80\"]", 1, "not valid UTF-8"},
        {"{\n\"a\": 1,\n\"a\": 2 }", 3, "duplicate key \"a\""},
        {"[1] [2]", 1, "after the end of the document"},
        {"", 1, "expected a value"},
        {"[1,\n/* never closed", 2, "comment is not closed"},
        {"[1 / 2]", 1, "unexpected '/'"},
        {"{\"a\"\n 1}", 2, "expected ':'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        JsonDoc doc;
        size_t offset = 0;
        std::string error;
        ASSERT_FALSE(doc.Parse(c.text, offset, error));
        EXPECT_EQ(LineOfOffset(c.text, offset), c.line);
        EXPECT_THAT(error, HasSubstr(c.what));
    }
}

TEST(JsonDocTest, DuplicateKeysAreFoundInBigObjectsToo) {
    std::string text = "{";
    for (int i = 0; i < 100; ++i)
        text += "\"k" + std::to_string(i) + "\": " + std::to_string(i) + ",";
    text += "\"k57\": 0}";
    JsonDoc doc;
    size_t offset = 0;
    std::string error;
    ASSERT_FALSE(doc.Parse(text, offset, error));
    EXPECT_THAT(error, HasSubstr("duplicate key \"k57\""));
    text.replace(text.rfind("k57"), 3, "k100");
    EXPECT_TRUE(doc.Parse(text, offset, error)) << error;
}

TEST(JsonDocTest, DepthIsLimited) {
    JsonDoc doc;
    size_t offset = 0;
    std::string error;
    const std::string deep(kMaxJsonDepth, '[');
    EXPECT_FALSE(doc.Parse(deep + "[]" + std::string(kMaxJsonDepth, ']'), offset, error));
    EXPECT_THAT(error, HasSubstr("nested deeper than"));
    EXPECT_EQ(offset, size_t(kMaxJsonDepth));
    EXPECT_TRUE(doc.Parse(deep + std::string(kMaxJsonDepth, ']'), offset, error)) << error;
}

TEST(JsonDocTest, PointersFindTheirNodesBothWays) {
    const std::string text = "{ \"objects\": [\n  {\"name\": \"a\"},\n  {\"na/me\": [1,\n 2]} ] }";
    JsonDoc doc;
    size_t offset = 0;
    std::string error;
    ASSERT_TRUE(doc.Parse(text, offset, error)) << error;
    const JsonNode& two = doc.Descend(doc.root(), "/objects/1/na~1me/1");
    EXPECT_EQ(two.kind, JsonKind::Unsigned);
    EXPECT_EQ(two.unsignedInteger, 2u);
    EXPECT_EQ(LineOfOffset(text, two.begin), 4);
    EXPECT_EQ(doc.PointerOf(two), "/objects/1/na~1me/1");
    // A pointer that goes further than the text stops at the deepest part found.
    const JsonNode& first = doc.Descend(doc.root(), "/objects/0/missing/3");
    EXPECT_EQ(doc.PointerOf(first), "/objects/0");
    EXPECT_EQ(doc.Source(first), "{\"name\": \"a\"}");
}

}  // namespace
}  // namespace siren
