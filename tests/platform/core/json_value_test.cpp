/*
 * Loads the same JSON text by two routes, as a Json value and as a JsonValue over a parsed
 * JsonDoc, and requires the same result from both. Outcome turns a load into one string, either
 * the record saved again or the error with its pointer, so successes and failures compare alike.
 * Later tests call FieldCodec directly to compare float bits and to check which colour strings are
 * refused.
 */
#include "platform/core/json_value.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/core/input.h"
#include "platform/core/reflect.h"

namespace siren {
namespace {

// One record with a field of each codec, read both from Json and from a
// parsed document's nodes.
struct Everything {
    // Most texts name only a few of these fields. Both records start from the same defaults, so a
    // difference between them can only come from loading.
    int count = 0;
    uint8_t small = 0;
    float speed = 0;
    bool on = false;
    std::string label;
    Vec3 offset{0};
    Quat turn{1, 0, 0, 0};
    Color tint;
    KeyCode key = KeyCode::None;
    Arg argument;
    std::vector<int> laps;
    // A nested record, so that error pointers have to grow by a level, as in "/inner/wait".
    struct Inner {
        float wait = 1;
        int stops = 0;
        static void Describe(Fields<Inner>& f) {
            f.field("wait", &Inner::wait);
            f.field("stops", &Inner::stops);
        }
    } inner;
    static void Describe(Fields<Everything>& f) {
        f.field("count", &Everything::count);
        f.field("small", &Everything::small);
        f.field("speed", &Everything::speed);
        f.field("on", &Everything::on);
        f.field("label", &Everything::label);
        f.field("offset", &Everything::offset);
        f.field("turn", &Everything::turn);
        f.field("tint", &Everything::tint);
        f.field("key", &Everything::key);
        f.field("argument", &Everything::argument);
        f.field("laps", &Everything::laps);
        f.field("inner", &Everything::inner);
    }
};

// Loading asks for a FieldReader, but Everything declares no ObjectRef or Ref field, so empty
// answers are enough.
struct NoReferences final : FieldReader {
    ObjectRef ReadObject(const Json&) override { return {}; }
    Component* ReadComponent(const Json&, const ClassInfo&) override { return nullptr; }
};

// The saved form of what was read, or the error with its place.
std::string Outcome(Everything& e, auto&& load) {
    // Only FieldError becomes text. Any other exception, such as a parse error thrown inside load,
    // leaves this function and fails the test.
    try {
        load();
        Json out;
        SaveFields(&e, RecordFields<Everything>(), out);
        return out.dump();
    } catch (const FieldError& err) {
        // The pointer goes last so that a test can match it with ends_with.
        return std::string("error: ") + err.what() + " at " + err.pointer;
    }
}

TEST(JsonValueTest, CodecsReadParsedNodesExactlyAsJson) {
    // Nothing here says which texts should load, only that both routes must agree. Several sit on
    // a limit: 255 and 256 for uint8_t, 2147483647 and 2147483648 for int, and 4294967296, which
    // would turn into 0 if cut to 32 bits.
    const char* texts[] = {
        R"({"count": -3, "small": 255, "speed": 2, "on": true, "label": "unit \"7\"",
            "offset": [1, 2.5, -3], "turn": [0, 90, 0], "tint": "#ff8000",
            "key": "Space", "argument": 4, "laps": [1, 2, 3], "inner": {"stops": 2}})",
        R"({"tint": [0.5, 0.25, 1], "argument": "go", "key": 3, "speed": 1e-3})",
        R"({"argument": 2.5})",
        R"({"argument": null, "laps": []})",
        R"({"count": 1.5})",
        R"({"count": 3000000000})",
        R"({"small": 256})",
        R"({"small": -1})",
        R"({"speed": "fast"})",
        R"({"on": 1})",
        R"({"label": ["a"]})",
        R"({"offset": [1, 2]})",
        R"({"offset": [1, "2", 3]})",
        R"({"offset": [1, 2, 3, 4]})",
        R"({"offset": []})",
        R"({"laps": [2147483647, -2147483648], "count": 2147483648})",
        R"({"tint": "#zz0000"})",
        R"({"tint": [1, 0]})",
        R"({"key": "Spacebar"})",
        R"({"argument": 4294967296})",
        R"({"argument": [1]})",
        R"({"laps": [1, "two"]})",
        R"({"inner": {"stops": 1, "when": 2}})",
        R"({"inner": 5})",
        R"({"colour": "#ffffff"})",
    };
    NoReferences refs;
    const std::vector<FieldInfo>& fields = RecordFields<Everything>();
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        Everything fromJson, fromNodes;
        const std::string viaJson =
            Outcome(fromJson, [&] { LoadFields(&fromJson, fields, Json::parse(text), refs, "x"); });
        // Parsing stays outside Outcome, so a text the document parser rejects stops the test here
        // instead of passing for a field error.
        JsonDoc doc;
        size_t offset = 0;
        std::string error;
        ASSERT_TRUE(doc.Parse(text, offset, error)) << error;
        const std::string viaNodes = Outcome(fromNodes, [&] {
            LoadFields(&fromNodes, fields, JsonValue(doc, doc.root()), refs, "x");
        });
        // For a refused text this compares the message and the pointer as well.
        EXPECT_EQ(viaNodes, viaJson);
    }
}

// Codecs read parsed numbers straight from their nodes; what they make must
// be what the same number as Json makes, to the last bit.
TEST(JsonValueTest, NumbersFromNodesRoundAsFromJson) {
    // 16777217 is 2^24 + 1, the first whole number a float cannot hold. For the last entry, floats
    // near 2^60 lie 2^37 apart, so 2^36 + 1 is just over half a step and rounds up. A double drops
    // the 1 first, which leaves an exact tie that rounds down to 2^60.
    const char* numbers[] = {
        "0",
        "-0",
        "7",
        "-7",
        "2.5",
        "1e-45",
        "3.4e38",
        "16777217",
        "-9223372036854775808",
        "18446744073709551615",
        "1152921573326323713",  // 2^60 + 2^36 + 1: rounds one way via a double, the other not
    };
    NoReferences refs;
    for (const char* number : numbers) {
        SCOPED_TRACE(number);
        // The number stands first and last, so x and z show whether its place in the array
        // matters.
        const std::string array = std::string("[") + number + ", 0, " + number + "]";
        JsonDoc one, three;
        size_t offset = 0;
        std::string error;
        ASSERT_TRUE(one.Parse(number, offset, error)) << error;
        ASSERT_TRUE(three.Parse(array, offset, error)) << error;
        // The two start values differ, so loads that wrote nothing would not compare equal.
        float fromNode = 1, fromJson = 2;
        FieldCodec<float>::Load(fromNode, JsonValue(one, one.root()), refs);
        FieldCodec<float>::Load(fromJson, Json::parse(number), refs);
        // Bits are compared because 0 and -0 are equal as floats, which would hide a lost sign.
        EXPECT_EQ(std::bit_cast<uint32_t>(fromNode), std::bit_cast<uint32_t>(fromJson));
        Vec3 vecNode{1}, vecJson{2};
        FieldCodec<Vec3>::Load(vecNode, JsonValue(three, three.root()), refs);
        FieldCodec<Vec3>::Load(vecJson, Json::parse(array), refs);
        EXPECT_EQ(std::bit_cast<uint32_t>(vecNode.x), std::bit_cast<uint32_t>(vecJson.x));
        EXPECT_EQ(std::bit_cast<uint32_t>(vecNode.z), std::bit_cast<uint32_t>(vecJson.z));
    }
}

// A number a float cannot hold would load as infinity (and a rotation of it
// as a NaN quaternion); an enum number outside its table would index past
// the tables that code keeps per value. Both are refused where they stand.
TEST(JsonValueTest, NumbersBeyondTheFieldAndEnumNumbersOutsideTheTableAreRefused) {
    struct Case {
        const char* text;
        const char* error;  // part of the message
        const char* at;     // the pointer of the bad value
    };
    // The largest float is about 3.4028e38, so 1e39 and -3.5e38 are too big although a double
    // holds them. For 4294967296 the message must show the whole number, not what is left after
    // cutting it to 32 bits.
    const Case cases[] = {
        {R"({"speed": 1e39})", "out of range", "/speed"},
        {R"({"speed": -3.5e38})", "out of range", "/speed"},
        {R"({"offset": [1, 1e39, 3]})", "out of range", "/offset/1"},
        {R"({"turn": [0, 0, -1e300]})", "out of range", "/turn/2"},
        {R"({"tint": [1, 1e39, 0]})", "out of range", "/tint/1"},
        {R"({"argument": 1e39})", "out of range", "/argument"},
        {R"({"inner": {"wait": 1e39}})", "out of range", "/inner/wait"},
        {R"({"key": 99})", "unknown value 99", "/key"},
        {R"({"key": -1})", "unknown value -1", "/key"},
        {R"({"key": 4294967296})", "unknown value 4294967296", "/key"},
    };
    NoReferences refs;
    const std::vector<FieldInfo>& fields = RecordFields<Everything>();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        JsonDoc doc;
        size_t offset = 0;
        std::string error;
        ASSERT_TRUE(doc.Parse(c.text, offset, error)) << error;
        // Each route gets a fresh record, so nothing carries over from the one before.
        for (bool viaNodes : {false, true}) {
            Everything e;
            const std::string outcome = Outcome(e, [&] {
                if (viaNodes)
                    LoadFields(&e, fields, JsonValue(doc, doc.root()), refs, "x");
                else
                    LoadFields(&e, fields, Json::parse(c.text), refs, "x");
            });
            EXPECT_NE(outcome.find(c.error), std::string::npos) << outcome;
            // The leading " at " pins the start of the pointer: "/inner/speed" would not pass for
            // "/speed".
            EXPECT_TRUE(outcome.ends_with(std::string(" at ") + c.at)) << outcome;
        }
    }
    // The edges of the range still load.
    Everything e;
    // 3.4e38 is just inside the float limit on either side of zero. A saved record has no key
    // containing "error", so that word can only come from a failed load.
    const std::string edge = Outcome(e, [&] {
        LoadFields(&e, fields, Json::parse(R"({"speed": 3.4e38, "offset": [-3.4e38, 0, 1e-30]})"),
                   refs, "x");
    });
    EXPECT_EQ(edge.find("error"), std::string::npos) << edge;
}

// Colour text is "#" and six or eight hex digits, nothing that a looser
// number reader would also take.
TEST(JsonValueTest, ColourTextIsExactlyHexDigits) {
    NoReferences refs;
    Color c;
    // Hex 80 is 128 and ff is 255, so the eight digits give 1, 128/255, 0 and 128/255.
    FieldCodec<Color>::Load(c, Json("#ff800080"), refs);
    EXPECT_FLOAT_EQ(c.r, 1.0f);
    EXPECT_FLOAT_EQ(c.g, 128 / 255.0f);
    EXPECT_FLOAT_EQ(c.b, 0.0f);
    EXPECT_FLOAT_EQ(c.a, 128 / 255.0f);
    // The same colour is loaded again: with six digits alpha must return to 1, not keep 128/255
    // from the load above. The mixed case shows that both kinds of letter count as digits.
    FieldCodec<Color>::Load(c, Json("#0A0b0C"), refs);
    EXPECT_FLOAT_EQ(c.g, 11 / 255.0f);
    EXPECT_FLOAT_EQ(c.a, 1.0f);
    // The signs, the space and the "0x" come in strings of the right length, so only a check of
    // each character can refuse them. The others have seven digits, four digits or no "#".
    for (const char* bad :
         {"#+f8000", "# f8000", "#-18000", "#ff80000", "#ff80", "ff8000", "#0x8000"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(FieldCodec<Color>::Load(c, Json(bad), refs), FieldError);
    }
}

}  // namespace
}  // namespace siren
