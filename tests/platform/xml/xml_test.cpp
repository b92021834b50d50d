/*
 * Parses small documents and checks path queries, child and attribute lookup, text, error
 * positions and strict integer reading. Most query tests share one feed, which ParseOk turns into
 * a document before nodes are selected from it. Lookups that find nothing give null nodes or empty
 * results that can be queried further, so callers can chain calls and test at the end.
 */
#include "platform/xml/xml.h"

#include <gtest/gtest.h>

namespace siren {
namespace {

// Holds near misses on purpose: link beside Link, a repeated Link, a game nested under other, an
// id with spaces and a game without one. The text starts right after the opening bracket because
// an XML declaration must come first in a document.
constexpr const char* kFeed = R"(<?xml version="1.0" encoding="utf-8"?>
<games>
  <count id="3"/>
  <game id="1" extra="ignored">
    <promoText>Chase <b>the</b> <![CDATA[robbers & co]]></promoText>
    <thumbURL>http://example.invalid/1.png</thumbURL>
    <link>lower-case, not the one</link>
    <Link>http://example.invalid/store?id=one</Link>
    <Link>second Link, never read</Link>
  </game>
  <other><game id="99"/></other>
  <game id=" 2 "><promoText>Two</promoText></game>
  <game><promoText>no id</promoText></game>
</games>)";

// Uses EXPECT because ASSERT can't be used in a function that returns a value. After a failed
// parse the test therefore goes on with whatever document the result holds.
XmlDocument ParseOk(std::string_view text) {
    XmlParseResult result = XmlDocument::Parse(text);
    EXPECT_TRUE(result.ok()) << result.error;
    return std::move(result.document);
}

TEST(XmlTest, PathQueriesFindFeedNodesInDocumentOrder) {
    const XmlDocument doc = ParseOk(kFeed);
    const std::vector<XmlNode> games = doc.SelectNodes("games/game");
    ASSERT_EQ(games.size(), 3u);  // the one under <other> is not a child of <games>
    EXPECT_EQ(games[0].Attribute("id"), "1");
    // Attribute values keep their spaces; trimming is left to ParseInt16, which reads " 12 " as
    // 12.
    EXPECT_EQ(games[1].Attribute("id"), " 2 ");
    // An absent attribute is nullopt, which keeps it apart from one that is present but empty.
    EXPECT_EQ(games[2].Attribute("id"), std::nullopt);

    const XmlNode count = doc.SelectNode("games/count");
    ASSERT_TRUE(count);
    EXPECT_EQ(count.Name(), "count");
    EXPECT_EQ(count.Attribute("id"), "3");
    EXPECT_EQ(doc.SelectNodes("games/other/game").size(), 1u);
}

TEST(XmlTest, PathsThatMatchNothingGiveNothing) {
    const XmlDocument doc = ParseOk(kFeed);
    // A path must begin with the root's own name, match case and have no empty segment. So "game"
    // fails because the root is games, and "games//game" fails on its empty middle part.
    for (const char* path : {"game", "count", "Games/game", "games/nothing", "", "games//game",
                             "games/game/", "/games/game", "feed/game"}) {
        SCOPED_TRACE(path);
        EXPECT_TRUE(doc.SelectNodes(path).empty());
        EXPECT_TRUE(doc.SelectNode(path).IsNull());
    }
    EXPECT_TRUE(XmlNode().SelectNodes("games").empty());
}

TEST(XmlTest, ChildrenAndAttributesByExactName) {
    const XmlDocument doc = ParseOk(kFeed);
    const XmlNode game = doc.SelectNode("games/game");
    // Two children are called Link; the first in document order wins.
    EXPECT_EQ(game.Child("Link").Text(), "http://example.invalid/store?id=one");
    EXPECT_EQ(game.Child("link").Text(), "lower-case, not the one");
    EXPECT_EQ(game.Child("thumbURL").Text(), "http://example.invalid/1.png");
    // Text joins all nested pieces in order: "Chase ", "the" from the inner element, a space, then
    // the CDATA content with its bare ampersand.
    EXPECT_EQ(game.Child("promoText").Text(), "Chase the robbers & co");
    EXPECT_TRUE(game.Child("LINK").IsNull());
    EXPECT_EQ(game.Attribute("ID"), std::nullopt);
    EXPECT_EQ(game.Attribute("extra"), "ignored");
    // A missing child reads as a null node with no text and no attributes.
    const XmlNode missing = doc.SelectNodes("games/game")[1].Child("thumbURL");
    EXPECT_TRUE(missing.IsNull());
    EXPECT_EQ(missing.Text(), "");
    EXPECT_EQ(missing.Attribute("id"), std::nullopt);
}

TEST(XmlTest, EntitiesAreDecoded) {
    const XmlDocument doc =
        ParseOk(R"(<games><game id="1"><Link>a?x=1&amp;y=&quot;2&quot;</Link></game></games>)");
    EXPECT_EQ(doc.SelectNode("games/game").Child("Link").Text(), "a?x=1&y=\"2\"");
}

TEST(XmlTest, BadXmlSaysWhereAndWhat) {
    struct Case {
        const char* text;
        const char* where;
    };
    const Case cases[] = {
        {"<games>\n  <game id=\"1\">\n</games>", "line 3"},
        {"", "line 1, column 1"},
        {"not xml at all", "line 1"},
        {"<games><count id=3/></games>", "line 1"},
        {"<games>\n<count", "line 2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const XmlParseResult result = XmlDocument::Parse(c.text);
        EXPECT_FALSE(result.ok());
        EXPECT_NE(result.error.find(std::string("XML error at ") + c.where), std::string::npos)
            << result.error;
        EXPECT_GE(result.offset, 0);
        // A failed parse still leaves a document that can be queried and holds no games.
        EXPECT_TRUE(result.document.SelectNodes("games").empty());
    }
}

TEST(XmlTest, WhereGivesLineAndColumnOfANode) {
    const XmlDocument doc = ParseOk("<games>\n  <count id=\"3\"/>\n</games>");
    // Columns count from 1 and point at the element's name: two spaces, the bracket in column 3,
    // then "count" in column 4.
    EXPECT_EQ(doc.Where(doc.SelectNode("games/count")), "line 2, column 4");
    EXPECT_EQ(doc.Where(XmlNode()), "an unknown position");
}

TEST(XmlTest, ParseInt16) {
    struct Case {
        const char* text;
        std::optional<int16_t> expected;
    };
    // Outer whitespace, one sign and leading zeros are accepted. Values one past either limit,
    // such as 32768, give nullopt instead of wrapping round or being clamped, and so does anything
    // left over after the digits.
    const Case cases[] = {
        {" 12 ", 12},
        {"\t7\r\n", 7},
        {"-32768", -32768},
        {"32767", 32767},
        {"+5", 5},
        {"0012", 12},
        {"-0", 0},
        {"32768", std::nullopt},
        {"-32769", std::nullopt},
        {"99999999999999999999", std::nullopt},
        {"1x", std::nullopt},
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"+", std::nullopt},
        {"-", std::nullopt},
        {"+-1", std::nullopt},
        {"1 2", std::nullopt},
        {"- 5", std::nullopt},
        {"0x10", std::nullopt},
        {"1.0", std::nullopt},
        {"\xd9\xa3", std::nullopt},
    };
    for (const Case& c : cases) {
        // The quotes make blank and space-only inputs visible in a failure message.
        SCOPED_TRACE(std::string("\"") + c.text + "\"");
        EXPECT_EQ(ParseInt16(c.text), c.expected);
    }
}

}  // namespace
}  // namespace siren
