// What goes wrong on the way in: malformed feeds, servers that stall or
// send too much, redirects to local files, and the feed helpers' rules.
#include "promo/promo_feed.h"

#include <gtest/gtest.h>

#include "promo/cross_promo.h"
#include "promo/cross_promo_overlay.h"
#include "promo/promo_icon.h"
#include "tests/promo/promo_fixture.h"

namespace siren {
namespace {

using testing::LogHas;
using testing::PromoServer;
using testing::TestGame;

// Must be called before frames are stepped, or the first fetch goes to the address the overlay was
// built with.
CrossPromo& OverlayReading(testing::Harness& h, const std::string& url) {
    auto* promo = BuildCrossPromoOverlay(h.world).GetComponentInChildren<CrossPromo>(true);
    promo->crossPromoXMLUrlWeb = url;
    return *promo;
}

// Looks at error lines alone, so the same text logged at a lower level does not satisfy a test.
// LogHas accepts any level.
bool HasError(const LogCapture& log, std::string_view fragment) {
    for (const LogLine& line : log.lines())
        if (line.level == LogLevel::Error && line.text.find(fragment) != std::string::npos)
            return true;
    return false;
}

// Processing of a faulty feed stops at the faulty node, with an error that
// says where; what was applied before stays, and the feed does not count.
TEST(PromoFeedTest, MalformedFeedsStopAtTheFaultWithALocatedError) {
    PromoServer server;
    server.PutPicture("/pic/1.png", 1);
    TestGame one = PromoServer::Game(server, 1);
    TestGame two = PromoServer::Game(server, 2);
    TestGame noId = two;
    // The empty id gives withoutIdAttribute an exact text to find and strip.
    noId.id = "";
    TestGame noLink = one;
    noLink.withLink = false;
    TestGame localPicture = one;
    localPicture.thumbURL = "file:///etc/hostname";
    TestGame twoWithoutLink = two;
    twoWithoutLink.withLink = false;
    struct Case {
        const char* name;
        std::string feed;
        std::string error;  // empty: the feed is fine
        // Where the count could not be read this is 3, the value the overlay had before. Where it
        // could, the new count stays even if a later node is at fault.
        int countAfter;
        bool firstGameApplied;
    };
    // Works on its own copy of the text. The tag must be present: with find returning npos,
    // replace throws std::out_of_range.
    auto withoutIdAttribute = [](std::string xml) {
        const std::string from = "<game id=\"\">";
        xml.replace(xml.find(from), from.size(), "<game>");
        return xml;
    };
    const Case cases[] = {
        {"not XML", "<games><count id=\"3\"></games>", "is not XML", 3, false},
        {"game without id", withoutIdAttribute(testing::FeedXml({"2"}, {one, noId})),
         "at line 8, column 4: <game> has no \"id\" attribute", 2, true},
        {"count id out of range", testing::FeedXml({"40000"}, {one}),
         "<count> id \"40000\" is not a whole number from -32768 to 32767", 3, false},
        {"id with junk", testing::FeedXml({"2"}, {TestGame{"1x", "", "", ""}}),
         "<game> id \"1x\" is not a whole number", 2, false},
        {"picked game without Link", testing::FeedXml({"1"}, {noLink}),
         "<game> has no <Link> element", 1, false},
        {"picture from a local file", testing::FeedXml({"1"}, {localPicture}),
         "may not name a local file", 1, false},
        {"other game without Link, signed ids", testing::FeedXml({" +2 "}, {one, twoWithoutLink}),
         "", 2, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.Put("/feed.xml", c.feed);
        // A new world for each case makes the pick 1 and the log empty, so no row depends on the
        // one before.
        testing::Harness h;
        CrossPromo& promo = OverlayReading(h, server.Url("/feed.xml"));
        ASSERT_TRUE(testing::Settle(h));
        if (c.error.empty()) {
            EXPECT_FALSE(HasError(h.log, "feed")) << h.log.Texts().back();
        } else {
            EXPECT_TRUE(HasError(h.log, c.error))
                << (h.log.lines().empty() ? "" : h.log.lines().back().text);
            EXPECT_TRUE(HasError(h.log, server.Url("/feed.xml"))) << "the error names the feed";
        }
        EXPECT_EQ(promo.network, c.error.empty());
        // The last row's id " +2 " gives 2: blanks around the number and a plus sign are accepted.
        EXPECT_EQ(promo.countAds, c.countAfter);
        EXPECT_EQ(promo.promoText, c.firstGameApplied ? "Game 1" : "");
    }
}

// The downloader's limits, seen through the overlay and an icon: each ends
// in the component's own error line, and nothing is shown.
TEST(PromoFeedTest, HostileServersEndInTheErrorLine) {
    PromoServer server;
    // The limits are set low to keep the test quick: the stalling server stays silent for up to 20
    // seconds after its first bytes, far beyond one second, and 4097 bytes are just one more than
    // allowed.
    DownloadSettings settings;
    settings.stallTimeout = std::chrono::seconds(1);
    settings.maxTextBytes = 4096;
    struct Case {
        std::string path;
        std::string error;
    };
    const Case cases[] = {
        {"/absent.xml", "the server answered HTTP 404"},
        {"/stall", "no data arrived for 1 s (stalled)"},
        {"/chunked/4097", "the body is larger than the limit of 4096 bytes"},
        {"/redirect-to-file", "a redirect was refused, only http and https redirects are allowed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        testing::Harness h;
        // Each world has its own download service, so the limits are set anew, and before the
        // first frame starts a download.
        h.world.Service<DownloadService>().Configure(settings);
        // Overlay and icon read the same address, so one failure shows that both components report
        // it, each with its own prefix.
        CrossPromo& promo = OverlayReading(h, server.Url(c.path));
        GameObject& iconObject = h.Object("icon");
        iconObject.AddComponent<CanvasGroup>();
        auto& icon = iconObject.AddComponent<PromoIcon1>();
        icon.crossPromoXMLUrlWeb = server.Url(c.path);
        ASSERT_TRUE(testing::Settle(h));
        EXPECT_TRUE(LogHas(h.log, "Zenta Interstitial ERROR: download of \"" + server.Url(c.path) +
                                      "\" failed: " + c.error));
        EXPECT_TRUE(LogHas(h.log, "Zenta icon ERROR: download of \"" + server.Url(c.path) +
                                      "\" failed: " + c.error));
        EXPECT_FALSE(promo.network);
        promo.showZentaAds();
        EXPECT_FALSE(LogHas(h.log, "no ads available")) << "no feed yet: nothing at all";
        // The icon's failed feed leaves it fully transparent.
        EXPECT_EQ(iconObject.GetComponent<CanvasGroup>()->alpha, 0);
    }
}

TEST(PromoFeedTest, SmallRules) {
    // The arguments are the last pick and the feed's count. The result is one more than the last
    // pick, or 1 once that pick has reached the count. A count of zero or less also gives 1, so 0
    // stays free to mean that nothing was picked.
    EXPECT_EQ(NextPick(0, 3), 1);
    EXPECT_EQ(NextPick(2, 3), 3);
    EXPECT_EQ(NextPick(3, 3), 1);
    EXPECT_EQ(NextPick(4, 2), 1) << "a count that shrank starts again";
    EXPECT_EQ(NextPick(0, 0), 1);
    EXPECT_EQ(NextPick(1, -5), 1);

    EXPECT_TRUE(AdvertisesApp("https://x/details?id=com.sirencity.police", "com.sirencity.police"));
    EXPECT_FALSE(AdvertisesApp("https://x/details?id=com.maker.chase", "com.sirencity.police"));
    // An empty text is contained in every link, so this case needs a rule of its own.
    EXPECT_FALSE(AdvertisesApp("https://x/details?id=com.maker.chase", ""))
        << "with no bundle identifier nothing is a self-match";

    struct Resolve {
        const char* base;
        const char* ref;
        const char* expected;
    };
    // A relative name replaces what follows the last slash of the base path, once a query has been
    // dropped. A leading slash starts from the root and a double slash keeps just the scheme. An
    // empty reference stays empty and does not become the feed's folder.
    const Resolve resolves[] = {
        {"https://a.example/feeds/web.xml", "https://b.example/p.png", "https://b.example/p.png"},
        {"https://a.example/feeds/web.xml", "pics/p.png", "https://a.example/feeds/pics/p.png"},
        {"https://a.example/feeds/web.xml?v=2", "p.png", "https://a.example/feeds/p.png"},
        {"https://a.example/feeds/web.xml", "/p.png", "https://a.example/p.png"},
        {"https://a.example", "p.png", "https://a.example/p.png"},
        {"https://a.example/feeds/web.xml", "//c.example/p.png", "https://c.example/p.png"},
        {"file:///opt/game/promo/web.xml", "pictures/p.png",
         "file:///opt/game/promo/pictures/p.png"},
        {"file:///opt/game/promo/web.xml", "/p.png", "file:///p.png"},
        {"https://a.example/web.xml", "", ""},
    };
    for (const Resolve& r : resolves) {
        EXPECT_EQ(ResolveUrl(r.base, r.ref), r.expected) << r.base << " + " << r.ref;
    }
}

TEST(PromoFeedTest, RelativePictureIsFetchedBesideTheFeed) {
    PromoServer server;
    // Picture 2 is stored under game 1's entry on purpose: a red of 20 at the end can come from
    // this file alone.
    server.PutPicture("/feeds/pic/2.png", 2);
    server.Put("/feeds/web.xml",
               testing::FeedXml({"1"}, {TestGame{"1", "Near", "pic/2.png", "https://x"}}));
    testing::Harness h;
    CrossPromo& promo = OverlayReading(h, server.Url("/feeds/web.xml"));
    ASSERT_TRUE(testing::Settle(h));
    // The field holds the full address after resolving, not the text written in the feed.
    EXPECT_EQ(promo.thumbURL, server.Url("/feeds/pic/2.png"));
    promo.showZentaAds();
    EXPECT_EQ(testing::RedOf(h.world.Find("_promo512")->GetComponent<RawImage>()->texture), 20);
}

}  // namespace
}  // namespace siren
