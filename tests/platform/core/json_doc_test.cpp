/*
 * Holds JsonDoc to two references: nlohmann's parser for whole documents and `std::from_chars` for
 * floating-point numbers. Parse fills a table of nodes that point to each other by index, and
 * reports a refusal through its result, an offset into the text and a message. ToJson turns a node
 * back into a library value, which is how most results are compared. Many inputs are generated so
 * that the end of a string, blank run or number falls at different distances from the end of the
 * text. The later tests cover the element hook, which can drop parts of the table during the
 * parse, and then depth and pointers.
 */
#include "platform/core/json_doc.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstring>
#include <memory>
#include <nlohmann/json.hpp>
#include <random>

namespace siren {
namespace {

using ::testing::HasSubstr;

// Whatever the library accepts (comments on), the document reads the same.
TEST(JsonDocTest, ReadsWhatTheLibraryReads) {
    // Among these are the largest unsigned and the smallest signed 64-bit integers, an integer too
    // big for either, a surrogate pair written as escapes, raw UTF-8, and documents whose root is
    // a string or a number.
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
        // The last argument makes the library skip comments, which JsonDoc accepts without being
        // asked.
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
        {"[\"\\u+123\"]", 1, "four hex digits"},
        {"[\"\\u 123\"]", 1, "four hex digits"},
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

// Strings and blank runs are scanned in blocks: put what ends the run at every
// place in and around one, and near the end of the text.
TEST(JsonDocTest, RunsEndRightWhereverTheBlocksFall) {
    struct Case {
        std::string inside;  // goes into the run
        bool ok;
        std::string what;  // the error, when refused
    };
    // Each entry is put into a run of plain characters. Some need work in the middle of the run,
    // such as an escape or a character of two or four bytes; others must be refused there. 0x7F is
    // accepted, since JSON bans only the control characters below 0x20.
    const Case stringCases[] = {
        {"\"", true, ""},
        {"\\n", true, ""},
        {"\\u00e9", true, ""},
        {"\xc3\xa9", true, ""},
        {"\xf0\x9f\x9a\x93", true, ""},
        {"\x01", false, "control character"},
        {"\x7f", true, ""},
        {"\xc3", false, "not valid UTF-8"},
        {"\\q", false, "unknown escape"},
    };
    // Lengths from 0 to 34 lie on both sides of 8, 16 and 32 bytes, and the insertion point takes
    // every place in the run, both ends included.
    for (size_t length = 0; length <= 34; ++length) {
        for (size_t at = 0; at <= length; ++at) {
            for (const Case& c : stringCases) {
                std::string body(length, 'x');
                body.insert(at, c.inside);
                // In the array two bytes of text remain from the closing quote on; in the bare
                // form the quote is the very last byte.
                for (const std::string& text : {"[\"" + body + "\"]", "\"" + body + "\""}) {
                    SCOPED_TRACE(testing::PrintToString(text));
                    JsonDoc doc;
                    size_t offset = 0;
                    std::string error;
                    const bool parsed = doc.Parse(text, offset, error);
                    // A quote inside ends the string early: what follows is junk.
                    if (c.inside == "\"") {
                        EXPECT_FALSE(parsed);
                        // The error sits right behind the second quote. With `"x"x"` the string
                        // ends at offset 2 and the stray x at 3 is named.
                        EXPECT_EQ(offset, text.find('"', text.find('"') + 1) + 1) << error;
                        continue;
                    }
                    ASSERT_EQ(parsed, c.ok) << error;
                    if (parsed) {
                        EXPECT_EQ(doc.ToJson(doc.root()), Json::parse(text));
                    } else {
                        EXPECT_THAT(error, HasSubstr(c.what));
                        // For a refused escape or byte the offset is where the offending sequence
                        // begins, such as the backslash and not the letter after it.
                        EXPECT_EQ(offset, text.find(c.inside));
                    }
                }
                // Never closed: the error names the opening quote, not a byte past the end.
                std::string open = "\"" + body;
                // Entries that are wrong in themselves would be reported before the missing quote,
                // and an inserted quote would close the string, so both are left out. The offset
                // starts at 99 so that the 0 expected below has to be written by Parse.
                if (c.ok && c.inside != "\"") {
                    JsonDoc doc;
                    size_t offset = 99;
                    std::string error;
                    EXPECT_FALSE(doc.Parse(open, offset, error));
                    EXPECT_EQ(offset, 0u);
                    EXPECT_THAT(error, HasSubstr("not closed"));
                }
            }
            // A blank run ended by a value, a comment or the end of the text.
            std::string blanks(length, ' ');
            // Swaps one blank for another kind. `at` can equal `length`, so the remainder keeps
            // the index inside the run, and an empty run is skipped because it has no remainder.
            // With length 5 and at 5, index 0 becomes a tab.
            if (length) blanks[at % length] = "\n\t\r "[at % 4];
            for (const std::string& text :
                 {"[1," + blanks + "2]", blanks + "7" + blanks,
                  "[1," + blanks + "//c\n" + blanks + "2]", "{\"k\":" + blanks + "true}"}) {
                SCOPED_TRACE(testing::PrintToString(text));
                JsonDoc doc;
                size_t offset = 0;
                std::string error;
                ASSERT_TRUE(doc.Parse(text, offset, error)) << error;
                EXPECT_EQ(doc.ToJson(doc.root()), Json::parse(text, nullptr, true, true));
            }
            JsonDoc doc;
            size_t offset = 0;
            std::string error;
            EXPECT_FALSE(doc.Parse("[1," + blanks + "x]", offset, error));
            // Three bytes of "[1," and then the blanks come before the x, so any miscounted block
            // would shift this offset.
            EXPECT_EQ(offset, 3 + length);
        }
    }
}

// Short decimals skip from_chars; whatever path a number takes, its double is
// bit for bit what from_chars reads.
TEST(JsonDocTest, NumbersAreExactlyWhatFromCharsReads) {
    // These sit where a shortcut through exact doubles stops being exact. 1e22 is the largest
    // power of ten that a double holds exactly and 1e23 is not held; 9007199254740992 is 2^53, and
    // the next integer has no double of its own. The rest include more digits than 64 bits hold,
    // the largest double and the smallest ones. Each has a point or an exponent, so each must read
    // as Float.
    std::vector<std::string> numbers = {
        "12.5",
        "0.1",
        "-0.0",
        "-0e5",
        "0.30000000000000004",
        "1e22",
        "1e23",
        "-1e-22",
        "1e-23",
        "9007199254740992.0",
        "9007199254740993.0",
        "900719925474099.3",
        "1234567890123456789.5",
        "12345678901234567890.5",
        "99999999999999999999e-5",
        "0.0000000000000000000001",
        "1.7976931348623157e308",
        "4.9e-324",
        "2.2250738585072014e-308",
        "123456789.12345678",
        "-2.25e-3",
        "1E+2",
        "5e-1",
    };
    // The fixed seed gives the same numbers on every run, so a failure can be repeated.
    std::mt19937_64 rng(7);
    for (int i = 0; i < 3000; ++i) {
        // Mantissas of 1 to 20 digits, '.' anywhere, sometimes an exponent.
        const std::string digits = std::to_string(rng() >> (rng() % 64));
        // From 1 to the number of digits, so at least one digit stands before the point, as JSON
        // requires.
        const size_t point = rng() % digits.size() + 1;
        std::string n = rng() % 2 ? "-" : "";
        n.append(digits, 0, point).append(".");
        // With digits 1234, a point at 2 gives 12.34. A point at 4 would leave nothing behind it,
        // so a random number of up to three digits is put there.
        n.append(point < digits.size() ? digits.substr(point) : std::to_string(rng() % 1000));
        // One number in three gets an exponent, from -30 to 29.
        if (rng() % 3 == 0) n.append("e").append(std::to_string(int(rng() % 60) - 30));
        numbers.push_back(n);
    }
    for (const std::string& n : numbers) {
        SCOPED_TRACE(n);
        // The number ends the text, or is followed by one byte, or by several, so that a
        // read-ahead meets different amounts of text.
        for (const std::string& text : {n, "[" + n + "]", "[" + n + ", 1]"}) {
            JsonDoc doc;
            size_t offset = 0;
            std::string error;
            ASSERT_TRUE(doc.Parse(text, offset, error)) << error;
            const JsonNode& node = text[0] == '[' ? doc.at(doc.root().first) : doc.root();
            ASSERT_EQ(node.kind, JsonKind::Float);
            double expected = 0;
            ASSERT_EQ(std::from_chars(n.data(), n.data() + n.size(), expected).ec, std::errc());
            // Compared as bits because == would take -0.0 for 0.0.
            EXPECT_EQ(std::bit_cast<uint64_t>(node.number), std::bit_cast<uint64_t>(expected));
        }
    }
}

// Integers are read a word at a time when the text goes on far enough, and
// byte by byte near its end: both ways give the same value and kind.
// The text held in a buffer of its exact size, so that the sanitizer build
// catches a read past the last digit.
TEST(JsonDocTest, ANumberThatEndsTheTextReadsNothingPastIt) {
    // Seven, eight and nine digits, on both sides of one eight-byte word, with and without a sign.
    for (const char* n : {"1234567", "12345678", "-12345678", "99111616", "123456789"}) {
        SCOPED_TRACE(n);
        const size_t length = std::strlen(n);
        const auto exact = std::make_unique<char[]>(length);
        std::memcpy(exact.get(), n, length);
        JsonDoc doc;
        size_t offset = 0;
        std::string error;
        // The buffer has no terminator, so the view's length is the only mark of where the text
        // ends.
        ASSERT_TRUE(doc.Parse(std::string_view(exact.get(), length), offset, error)) << error;
        EXPECT_EQ(doc.ToJson(doc.root()), Json::parse(n));
    }
}

TEST(JsonDocTest, IntegersReadTheSameNearTheEndAndFarFromIt) {
    const char* good[] = {"0",
                          "-0",
                          "7",
                          "-7",
                          "1234567",
                          "-1234567",
                          "12345678",
                          "-12345678",
                          "123456789",
                          "9007199254740993",
                          "7e1",
                          "7E1",
                          "7.5",
                          "0.5",
                          "0e1",
                          "-0.0",
                          "18446744073709551615",
                          "-9223372036854775808"};
    // What follows the number decides how much text is left: the bracket alone, one blank, eight
    // blanks, or further elements. The blanks also test that a run of non-digits is not taken into
    // the number.
    const std::string pads[] = {"", " ", "        ", ",1,2,3,4,5,6,7,8"};
    for (const char* n : good) {
        for (const std::string& pad : pads) {
            const std::string text = std::string("[").append(n).append(pad).append("]");
            SCOPED_TRACE(text);
            JsonDoc doc;
            size_t offset = 0;
            std::string error;
            ASSERT_TRUE(doc.Parse(text, offset, error)) << error;
            const Json expected = Json::parse(text);
            EXPECT_EQ(doc.ToJson(doc.root()), expected);
            const JsonNode& first = doc.at(doc.root().first);
            // Unsigned is asked before the fallback because the library counts unsigned numbers as
            // integers too. So 7 is Unsigned, -7 is Integer and 7e1 is Float, although its value
            // is whole.
            const JsonKind kind = expected[0].is_number_float()      ? JsonKind::Float
                                  : expected[0].is_number_unsigned() ? JsonKind::Unsigned
                                                                     : JsonKind::Integer;
            EXPECT_EQ(int(first.kind), int(kind));
        }
    }
    const std::pair<const char*, const char*> bad[] = {
        {"01", "malformed number"},     {"-01", "malformed number"},     {"00", "malformed number"},
        {"-", "a number needs digits"}, {"-x", "a number needs digits"}, {"1.", "digits after '.'"},
        {"1e", "digits after 'e'"},     {"1.5.", "malformed number"},
    };
    for (const auto& [n, what] : bad) {
        for (const std::string& pad : pads) {
            const std::string text = std::string("[").append(n).append(pad).append("]");
            SCOPED_TRACE(text);
            JsonDoc doc;
            size_t offset = 99;
            std::string error;
            ASSERT_FALSE(doc.Parse(text, offset, error));
            EXPECT_THAT(error, HasSubstr(what));
            // The error points at the number's first character, just after the bracket, even where
            // the trouble comes later, as in "1.5.".
            EXPECT_EQ(offset, 1u);
        }
    }
}

TEST(JsonDocTest, DuplicateKeysAreFoundInBigObjectsToo) {
    std::string text = "{";
    for (int i = 0; i < 100; ++i)
        text += "\"k" + std::to_string(i) + "\": " + std::to_string(i) + ",";
    // The repeated key comes after a hundred different ones, far from its first use, so comparing
    // neighbours would not find it.
    text += "\"k57\": 0}";
    JsonDoc doc;
    size_t offset = 0;
    std::string error;
    ASSERT_FALSE(doc.Parse(text, offset, error));
    EXPECT_THAT(error, HasSubstr("duplicate key \"k57\""));
    // rfind picks the repeated key and leaves the original k57, and k100 is new. The same JsonDoc
    // is used again, so a failed parse must leave nothing behind that spoils the next.
    text.replace(text.rfind("k57"), 3, "k100");
    EXPECT_TRUE(doc.Parse(text, offset, error)) << error;
}

// Counts one for each value, containers included, and nothing for keys, as the document's table
// does. {"id": 1, "parts": [1, {"p": 2}]} gives 6.
size_t NodesIn(const Json& j) {
    size_t n = 1;
    if (j.is_structured())
        for (const Json& c : j) n += NodesIn(c);
    return n;
}

// A reader takes each top object as soon as it is whole and linked in (or a
// run of them at a time); what it drops leaves an empty node in its place and
// gives its table space back.
TEST(JsonDocTest, HookedElementsAreSeenWholeAndDroppedOnRequest) {
    // The six elements cover objects, arrays, an empty object, a string and a number, with escapes
    // in a value and in a key. "after" follows so that the table is seen to go on properly behind
    // dropped elements.
    const std::string text = R"({"name": "s", "objects": [{"id": 1, "parts": [1, {"p": 2}]},
        [3, {"a": "\u00e9"}], "x", {}, 5, {"k\u0041": [[]]}], "after": [{"id": 9}]})";
    const Json parsed = Json::parse(text);
    const std::vector<bool> patterns[] = {
        {true, true, true, true, true, true},
        {false, false, false, false, false, false},
        {false, true, false, true, false, true},
    };
    // Each element alone; runs of two or three; all in one run.
    for (const uint32_t batchNodes : {0u, 4u, 1000u}) {
        for (const std::vector<bool>& keep : patterns) {
            SCOPED_TRACE(testing::PrintToString(keep) + " in runs of " +
                         std::to_string(batchNodes) + " nodes");
            JsonDoc doc;
            size_t seen = 0;
            // The hook applies to the elements under the named key. The callback gets a node
            // index, and its result says whether to keep the element.
            const JsonElementHook hook{
                "objects",
                [&](uint32_t element) {
                    const size_t i = seen++;
                    // The path can be built only once the element is linked to its parent, and the
                    // comparison after it fails if any part is still to come. Together with the
                    // counter they also prove the order of the calls.
                    EXPECT_EQ(doc.PointerOf(doc.at(element)), "/objects/" + std::to_string(i));
                    EXPECT_EQ(doc.ToJson(doc.at(element)), parsed["objects"][i]);
                    return bool(keep[i]);
                },
                batchNodes};
            size_t offset = 0;
            std::string error;
            ASSERT_TRUE(doc.Parse(text, offset, error, &hook)) << error;
            EXPECT_EQ(seen, keep.size());
            const Json got = doc.ToJson(doc.root());
            Json dropped = parsed;      // every element the reader dropped, emptied
            Json seenDropped = parsed;  // those of them that the document shows emptied
            const bool anyKept = std::find(keep.begin(), keep.end(), true) != keep.end();
            for (size_t i = 0; i < keep.size(); ++i) {
                Json& e = dropped["objects"][i];
                // A dropped string or number has no children to give back and keeps its value, so
                // only arrays and objects are expected to change.
                if (keep[i] || !e.is_structured()) continue;
                e = e.is_array() ? Json::array() : Json::object();
                // Which elements a run emptied is taken from the result, but each must be either
                // whole or empty: one that is half dropped matches neither and fails the
                // comparison below.
                if (got["objects"][i] == e) seenDropped["objects"][i] = e;
            }
            // When nothing is kept, no run has a reason to stay, so the outcome is the same for
            // every run size.
            if (batchNodes == 0 || !anyKept) {
                EXPECT_EQ(got, dropped);
            } else if (batchNodes == 1000) {
                EXPECT_EQ(got, parsed);  // one run, and it keeps something
            } else {
                // A run keeps its dropped elements whole while it keeps any of them.
                EXPECT_EQ(got, seenDropped);
                // The first element's six nodes are a run of their own.
                EXPECT_EQ(got["objects"][0], keep[0] ? parsed["objects"][0] : Json::object());
            }
            // The text's last value is the table's last node: nothing dropped is left in
            // between.
            EXPECT_EQ(doc.IndexOf(doc.Descend(doc.root(), "/after/0/id")), NodesIn(got) - 1);
        }
    }
}

// Objects with many keys keep a set of them; a dropped element's index comes
// back for a later object, which must not see the old keys.
TEST(JsonDocTest, DroppedElementsLeaveNoKeysBehind) {
    std::string big = "{";
    for (int i = 0; i < 30; ++i) big += "\"k" + std::to_string(i) + "\": 0, ";
    // The extra "x" puts the inner object one node further along than in `second`, so the reused
    // indexes do not line up with the same objects.
    const std::string first = "{\"x\": 0, \"big\": " + big + "\"z\": 0}}";
    const std::string second = "{\"big\": " + big + "\"z\": 0}}";
    const std::string twice = "{\"big\": " + big + "\"k7\": 0}}";
    const JsonElementHook dropAll{"objects", [](uint32_t) { return false; }};
    struct Case {
        std::string objects;
        const char* duplicate;  // nullptr: parses
    };
    // The first case repeats the same keys in separate objects, which is allowed; the second
    // repeats k7 within one object, which must still be found after an earlier object was dropped.
    const Case cases[] = {
        {first + ", " + second + ", " + second, nullptr},
        {first + ", " + twice, "duplicate key \"k7\""},
    };
    for (const Case& c : cases) {
        const std::string text = "{\"objects\": [" + c.objects + "]}";
        // The cast gives both entries one type, which the braced list needs. Without a hook
        // nothing is dropped, and the result must be the same.
        for (const JsonElementHook* hook :
             {&dropAll, static_cast<const JsonElementHook*>(nullptr)}) {
            SCOPED_TRACE(hook ? "dropping" : "keeping");
            JsonDoc doc;
            size_t offset = 0;
            std::string error;
            const bool ok = doc.Parse(text, offset, error, hook);
            if (!c.duplicate) {
                EXPECT_TRUE(ok) << error;
            } else {
                EXPECT_FALSE(ok);
                EXPECT_THAT(error, HasSubstr(c.duplicate));
                // The error names the second k7, the last one in the text, at its opening quote.
                EXPECT_EQ(offset, text.rfind("\"k7\""));
            }
        }
    }
}

TEST(JsonDocTest, DepthIsLimited) {
    JsonDoc doc;
    size_t offset = 0;
    std::string error;
    // As many brackets as the limit allows. One more pair goes past it, and the offset is that of
    // the first bracket too many; the limit itself must parse, with the same document object after
    // the failure.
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
    // A slash inside a key is written ~1 in a pointer, so that it is not taken for a separator.
    // PointerOf has to put the escape back.
    const JsonNode& two = doc.Descend(doc.root(), "/objects/1/na~1me/1");
    EXPECT_EQ(two.kind, JsonKind::Unsigned);
    EXPECT_EQ(two.unsignedInteger, 2u);
    EXPECT_EQ(LineOfOffset(text, two.begin), 4);
    EXPECT_EQ(doc.PointerOf(two), "/objects/1/na~1me/1");
    // A pointer that goes further than the text stops at the deepest part found.
    const JsonNode& first = doc.Descend(doc.root(), "/objects/0/missing/3");
    EXPECT_EQ(doc.PointerOf(first), "/objects/0");
    // The slice is the original text of the node, from brace to brace with its spacing, not a
    // fresh rendering of the values.
    EXPECT_EQ(doc.Source(first), "{\"name\": \"a\"}");
}

}  // namespace
}  // namespace siren
