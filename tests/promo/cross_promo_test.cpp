/*
 * Drives the cross-promotion overlay end to end against a local feed server, from the feed request
 * through the choice of a game to the picture, the canvas and the opened link. A typical test puts
 * a feed, builds the overlay, steps frames until the downloads are quiet, then shows, closes or
 * re-requests and reads the title and picture back. The pick counter belongs to the world rather
 * than to one overlay, so tests that reuse a world either follow its value or reset it. Server hit
 * counts and the log reveal fetches and refusals that the screen does not show.
 */
#include "promo/cross_promo.h"

#include <gtest/gtest.h>

#include "ads/networks/ad_sdks.h"
#include "ads/zenta_sdk.h"
#include "platform/core/trace_events.h"
#include "promo/cross_promo_overlay.h"
#include "tests/promo/promo_fixture.h"
#include "tests/support/url_recorder.h"

namespace siren {
namespace {

using testing::PromoServer;
using testing::RedOf;
using testing::Settle;
using testing::TestGame;

// A feed entry with this link counts as the running game and is passed over. The links made by
// PromoServer::Game differ from it, so a test has to put it into an entry on purpose.
constexpr const char* kSelfLink = "https://apps.example.com/details?id=com.sirencity.police";

class CrossPromoTest : public ::testing::Test {
protected:
    // The feed address is set before a frame is stepped. The overlay starts its download only in a
    // later frame, so its first request already goes to the test server.
    CrossPromo& Overlay(GameObject* parent = nullptr, const std::string& feed = "/feed.xml") {
        GameObject& root = BuildCrossPromoOverlay(h.world, parent);
        auto* promo = root.GetComponentInChildren<CrossPromo>(true);
        promo->crossPromoXMLUrlWeb = server.Url(feed);
        return *promo;
    }
    // Canvas and CanvasGroup are checked together: an enabled canvas at partial or zero alpha
    // still counts as hidden.
    static bool Visible(const CrossPromo& p) {
        return p.thisCanv && p.thisCanv->enabled() && p.GetComponent<CanvasGroup>()->alpha == 1;
    }
    // Which game's picture the overlay shows (0 for none).
    int ShownGame() {
        // Looks the image up by name in the fixture's world, so it says nothing about an overlay
        // built in a test's own local harness.
        auto* image = h.world.Find("_promo512")->GetComponent<RawImage>();
        // Pictures carry ten times the game number as red, so game 3 gives 30 / 10 = 3. The
        // texture is tested first because no picture at all must read as 0.
        return image->texture ? RedOf(image->texture) / 10 : 0;
    }
    std::string Title() { return h.world.Find("_t8t_title")->GetComponent<Text>()->text; }
    // ASSERT_TRUE returns only from this helper. After a timeout the test is marked as failed but
    // carries on with its next line.
    void Settled() { ASSERT_TRUE(Settle(h)) << "downloads did not finish"; }

    // Declared before the harness and therefore destroyed after it: the world goes away while the
    // server it downloads from still exists.
    PromoServer server;
    testing::Harness h;
};

TEST_F(CrossPromoTest, RotatesThroughTheFeedAcrossClosesAndRequests) {
    server.PutGames("/feed.xml", 3, 3);
    int banners = 0;
    // The kit's registration outlives its world, so it gets a world that
    // lives as long as the test program.
    static auto* kitWorld = new testing::Harness;
    // An earlier test in the same program may already have registered a kit, so one is made only
    // when none exists. The listener below goes to the world of whichever instance is registered.
    if (!ZentaSdk::Instance()) kitWorld->Object("ZentaSdk").AddComponent<ZentaSdk>();
    World& kitIn = ZentaSdk::Instance()->world();
    // The callback holds a reference to the local counter, so it must be removed before this test
    // returns. Otherwise a later ad call in the long-lived kit world would write to a dead
    // variable.
    const int listening = kitIn.Service<TraceEvents>().Listen<AdCalled>(
        [&](const AdCalled& e) { banners += e.op == "ShowBanner"; });
    CrossPromo& promo = Overlay();
    Settled();
    EXPECT_TRUE(promo.network);
    EXPECT_EQ(Title(), "Game 1");
    EXPECT_FALSE(Visible(promo));

    promo.showZentaAds();
    EXPECT_TRUE(Visible(promo));
    EXPECT_EQ(ShownGame(), 1);

    // Game 1 is already up, so the four steps give 2, 3, then 1 again after the count of 3, then
    // 2. Even steps close and odd steps request, which shows that both move the same rotation by
    // one.
    const int expected[] = {2, 3, 1, 2};
    for (int step = 0; step < 4; ++step) {
        if (step % 2 == 0) {
            promo.closePromoGame();
            EXPECT_FALSE(Visible(promo)) << "a close hides the overlay at once";
        } else {
            promo.requestZentaAds();
        }
        Settled();
        EXPECT_EQ(Title(), "Game " + std::to_string(expected[step]));
        promo.showZentaAds();
        EXPECT_EQ(ShownGame(), expected[step]);
    }
    // The overlay was shown five times and the rotation moved four times, so a total of two means
    // that neither a show nor a rotation step as such asks for a banner.
    EXPECT_EQ(banners, 2);
    kitIn.Service<TraceEvents>().Unlisten(listening);
}

TEST_F(CrossPromoTest, RotationCarriesAcrossSceneLoads) {
    server.PutGames("/feed.xml", 3, 3);
    // The kit's overlay lives under the persistent kit object.
    GameObject& kit = h.Object("ZentaSdk");
    // The overlay is built as a child of this object, so it outlives the scene loads below along
    // with its parent.
    h.world.DontDestroyOnLoad(kit);
    CrossPromo& persistent = Overlay(&kit);
    Ref<CrossPromo> sceneOverlay;
    // The callback runs on each load and builds a fresh overlay, which makes its own pick. The
    // reference is replaced each time, so the checks below read the overlay of the latest load.
    h.world.AddScene({"Menu", [&](World&) {
                          GameObject& root = BuildCrossPromoOverlay(h.world);
                          root.SetName("MenuOverlay");
                          auto* p = root.GetComponentInChildren<CrossPromo>(true);
                          p->crossPromoXMLUrlWeb = server.Url("/feed.xml");
                          sceneOverlay = p;
                      }});
    Settled();
    EXPECT_EQ(persistent.link, PromoServer::Game(server, 1).link);

    // The persistent overlay took pick 1, so load 0 shows "Game 2" and load 1 shows "Game 3".
    for (int load = 0; load < 2; ++load) {
        h.world.LoadScene("Menu");
        Settled();
        ASSERT_TRUE(sceneOverlay);
        EXPECT_EQ(sceneOverlay->promoText, "Game " + std::to_string(load + 2));
    }
    EXPECT_EQ(persistent.promoText, "Game 1") << "the kit's overlay survives the loads untouched";
    persistent.closePromoGame();
    Settled();
    EXPECT_EQ(persistent.promoText, "Game 1") << "after 3 comes 1 again";
    // The title was "Game 1" before the close as well, so it cannot prove the wrap by itself. The
    // counter stood at 3 after the second load, and reading 1 here does.
    EXPECT_EQ(CrossPromo::pickGame(h.world), 1);
    testing::Harness next;
    EXPECT_EQ(CrossPromo::pickGame(next.world), 0) << "another world rotates on its own";
}

TEST_F(CrossPromoTest, EntryForThisVeryGameIsSkipped) {
    std::vector<TestGame> games;
    for (int i = 1; i <= 3; ++i) {
        games.push_back(PromoServer::Game(server, i));
        server.PutPicture("/pic/" + std::to_string(i) + ".png", i);
    }
    // The first entry becomes the running game while the count stays 3, so pick 1 lands on it and
    // pick 2 is the first usable one.
    games[0].link = kSelfLink;
    server.Put("/feed.xml", testing::FeedXml({"3"}, games));
    CrossPromo& promo = Overlay();
    Settled();
    EXPECT_EQ(h.log.Count("name matched intersitial"), 1);
    // Moving past the match costs a second download of the feed: one fetch for pick 1, one for
    // pick 2.
    EXPECT_EQ(server.Hits("/feed.xml"), 2);
    EXPECT_EQ(Title(), "Game 2");
    promo.showZentaAds();
    EXPECT_EQ(ShownGame(), 2);
}

// The running game alone in the feed: one full turn of the rotation, then
// the overlay stops fetching (it used to download for ever) and has nothing
// to show, rather than an ad for the game being played.
TEST_F(CrossPromoTest, FeedOfOnlyThisGameStopsAfterOneTurn) {
    for (int count : {1, 3}) {
        SCOPED_TRACE("count " + std::to_string(count));
        // Both passes share one world, and the first leaves the counter moved. Starting from 0
        // makes the turn begin at pick 1 again.
        CrossPromo::pickGame(h.world) = 0;
        std::vector<TestGame> games;
        for (int i = 1; i <= count; ++i) {
            TestGame g = PromoServer::Game(server, i);
            g.link = kSelfLink;
            games.push_back(g);
            server.PutPicture("/pic/" + std::to_string(i) + ".png", i);
        }
        // A path of its own for each pass keeps the hit counts apart, since the server never
        // resets them.
        const std::string feed = "/self" + std::to_string(count) + ".xml";
        server.Put(feed, testing::FeedXml({std::to_string(count)}, games));
        h.log.Clear();
        CrossPromo& promo = Overlay(nullptr, feed);
        Settled();
        // With a count of 3, picks 1, 2 and 3 all match, giving three fetches and three log lines
        // before the overlay gives up. With a count of 1 it is one of each.
        EXPECT_EQ(server.Hits(feed), count);
        EXPECT_EQ(h.log.Count("name matched intersitial"), count);
        EXPECT_TRUE(h.log.Contains(
            "Zenta Interstitial feed \"" + server.Url(feed) +
            "\" offers no game but this one over a whole turn of the rotation; not fetching it "
            "again until the next request."));
        promo.showZentaAds();
        EXPECT_TRUE(h.log.Contains("no ads available"));
        EXPECT_FALSE(Visible(promo));

        promo.requestZentaAds();
        Settled();
        EXPECT_EQ(server.Hits(feed), 2 * count) << "a new request gets one more turn, no more";
    }
}

TEST_F(CrossPromoTest, CountBeyondTheListedGamesKeepsThePreviousPick) {
    // The feed announces five games but lists three, so picks 4 and 5 point at no entry.
    server.PutGames("/feed.xml", 5, 3);
    CrossPromo& promo = Overlay();
    Settled();
    // The first fetch made pick 1, so the closes start at 2. Picks 2 to 6 show games 2, 3, 3, 3
    // and 1, while the counter itself runs on to 5 before it wraps.
    for (int pick = 2; pick <= 6; ++pick) {
        promo.closePromoGame();
        Settled();
        EXPECT_EQ(CrossPromo::pickGame(h.world), pick > 5 ? 1 : pick);
        promo.showZentaAds();
        const int shown = pick > 5 ? 1 : std::min(pick, 3);
        EXPECT_EQ(Title(), "Game " + std::to_string(shown)) << "pick " << pick;
        EXPECT_EQ(ShownGame(), shown) << "pick " << pick;
        EXPECT_TRUE(Visible(promo));
    }
    EXPECT_EQ(server.Hits("/pic/3.png"), 1) << "picks 4 and 5 request nothing";
}

TEST_F(CrossPromoTest, FeedWithoutGamesHasNoAd) {
    server.PutGames("/feed.xml", 3, 0);
    CrossPromo& promo = Overlay();
    Settled();
    EXPECT_TRUE(promo.network);
    // An empty feed is no error when it arrives. The message comes only once somebody asks to show
    // an ad.
    EXPECT_FALSE(h.log.Contains("no ads available"));
    promo.showZentaAds();
    EXPECT_EQ(h.log.Count("no ads available"), 1);
    EXPECT_FALSE(Visible(promo));
}

TEST_F(CrossPromoTest, ShowWaitsForTheFeedAndThePicture) {
    server.PutGames("/feed.xml", 3, 3);
    // Both paths are held before the overlay exists, so not even a fast first request can slip
    // through.
    server.Hold("/feed.xml");
    server.Hold("/pic/1.png");
    CrossPromo& promo = Overlay();
    // The server counts a hit before it waits on a hold, so this proves the request arrived while
    // its answer is still kept back.
    ASSERT_TRUE(testing::RunUntil(h, [&] { return server.Hits("/feed.xml") > 0; }));
    promo.showZentaAds();
    EXPECT_TRUE(h.log.lines().empty()) << "before the first feed: nothing shown, nothing logged";
    EXPECT_FALSE(Visible(promo));

    server.Release("/feed.xml");
    // Settle would not do here: the held picture stays in flight, so it would run into its
    // deadline.
    ASSERT_TRUE(testing::RunUntil(h, [&] { return promo.network; }));
    promo.showZentaAds();
    EXPECT_EQ(h.log.Count("no ads available"), 1) << "picture still on its way";
    EXPECT_FALSE(Visible(promo));

    server.Release("/pic/1.png");
    Settled();
    promo.showZentaAds();
    EXPECT_TRUE(Visible(promo));
    EXPECT_EQ(ShownGame(), 1);
}

// A failed picture used to count as ready and showed an empty overlay.
TEST_F(CrossPromoTest, FailedPictureIsNoAd) {
    TestGame game = PromoServer::Game(server, 1);
    // Nothing is put at this path, so the server answers 404 while the feed itself stays valid.
    game.thumbURL = server.Url("/pic/missing.png");
    server.Put("/feed.xml", testing::FeedXml({"1"}, {game}));
    CrossPromo& promo = Overlay();
    Settled();
    promo.showZentaAds();
    EXPECT_TRUE(h.log.Contains("no ads available"));
    EXPECT_FALSE(Visible(promo));
    EXPECT_EQ(ShownGame(), 0);
}

TEST_F(CrossPromoTest, OverlayIsRaisedAboveEveryCanvas) {
    h.Object("hud").AddComponent<Canvas>().sortingOrder = 100;
    GameObject& dialog = h.Object("dialog");
    auto& off = dialog.AddComponent<Canvas>();
    off.sortingOrder = 150;
    off.SetEnabled(false);  // a disabled canvas still counts
    GameObject& hidden = h.Object("hidden");
    hidden.AddComponent<Canvas>().sortingOrder = 900;
    hidden.SetActive(false);  // one on an inactive object does not
    server.PutGames("/feed.xml", 3, 3);
    CrossPromo& promo = Overlay();
    Settled();
    // The range pins both rules: 151 is one above the disabled canvas at 150, and staying below
    // 900 shows that the inactive object was left out.
    EXPECT_GE(promo.thisCanv->sortingOrder, 151);
    EXPECT_LT(promo.thisCanv->sortingOrder, 900);
    promo.showZentaAds();
    EXPECT_EQ(Canvas::AllSorted(h.world).back(), promo.thisCanv.get());
}

TEST_F(CrossPromoTest, TakingTheOfferOpensOnlyWebAndStoreLinks) {
    struct Case {
        std::string link;
        bool opened;
    };
    const Case cases[] = {
        {"https://apps.example.com/details?id=com.maker.chase", true},
        {"market://details?id=com.maker.chase", true},
        {"javascript:alert(document.cookie)", false},
        {"file:///etc/passwd", false},
        {"https://apps.example.com/a b", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.link);
        testing::UrlRecorder opener;
        CrossPromo::pickGame(h.world) = 0;
        TestGame game = PromoServer::Game(server, 1);
        game.link = c.link;
        server.PutPicture("/pic/1.png", 1);
        server.Put("/feed.xml", testing::FeedXml({"1"}, {game}));
        testing::Harness local;
        GameObject& root = BuildCrossPromoOverlay(local.world);
        auto* promo = root.GetComponentInChildren<CrossPromo>(true);
        promo->crossPromoXMLUrlWeb = server.Url("/feed.xml");
        ASSERT_TRUE(Settle(local));
        promo->showZentaAds();
        // The server is shared by the cases and its counts add up, so the number before the press
        // is the baseline for the one extra fetch expected below.
        const int fetched = server.Hits("/feed.xml");
        ASSERT_TRUE(PressButton(local.world, "btnPlay"));
        EXPECT_EQ(opener.opened(),
                  c.opened ? std::vector<std::string>{c.link} : std::vector<std::string>{});
        // Exactly one of the two happens for a link: it is opened, or a refusal is logged.
        EXPECT_EQ(testing::LogHas(local.log, "OpenUrl refused"), !c.opened);
        EXPECT_FALSE(Visible(*promo)) << "the overlay closes either way";
        ASSERT_TRUE(Settle(local));
        EXPECT_EQ(server.Hits("/feed.xml"), fetched + 1) << "and fetches the next game";
    }
}

// Up, the overlay holds the game as the networks' interstitials do, so the
// mission clock does not run under it; every way it closes lets the game go
// and brings the next game of the rotation.
TEST_F(CrossPromoTest, OverlayHoldsTheGameUntilItCloses) {
    struct Case {
        const char* how;
        std::function<void(testing::Harness&)> close;
    };
    const Case cases[] = {
        {"its close button",
         [](testing::Harness& w) { ASSERT_TRUE(PressButton(w.world, "btnClose")); }},
        {"the player's back key",
         [](testing::Harness& w) { ASSERT_TRUE(CloseFullScreenAd(w.world)); }},
        {"the kit's close time, headless",
         [](testing::Harness& w) {
             // The loop ends as soon as the ad is gone. The limit of 200 frames turns an overlay
             // that never closes into a failed check below instead of a hang.
             for (int i = 0; i < 200 && FullScreenAdShowing(w.world); ++i)
                 RunAppFrame(w.world, testing::Harness::kFrame);
         }},
        {"a new request",
         [](testing::Harness& w) { w.world.FindObjectOfType<CrossPromo>()->requestZentaAds(); }},
    };
    server.PutGames("/feed.xml", 3, 3);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        // A fresh world starts its own rotation, so each way of closing begins at game 1 and must
        // lead to "Game 2".
        testing::Harness local;
        auto* promo = BuildCrossPromoOverlay(local.world).GetComponentInChildren<CrossPromo>(true);
        promo->crossPromoXMLUrlWeb = server.Url("/feed.xml");
        ASSERT_TRUE(Settle(local));
        promo->showZentaAds();
        ASSERT_TRUE(Visible(*promo));
        EXPECT_TRUE(FullScreenAdShowing(local.world));
        // Taken while the overlay is up and compared exactly after 30 frames, since a stopped
        // clock must not gain even a fraction.
        const double gameTime = local.world.time().time;
        for (int i = 0; i < 30; ++i) RunAppFrame(local.world, testing::Harness::kFrame);
        EXPECT_EQ(local.world.time().time, gameTime) << "the game stood still under it";

        c.close(local);
        EXPECT_FALSE(Visible(*promo));
        EXPECT_FALSE(FullScreenAdShowing(local.world));
        RunAppFrame(local.world, testing::Harness::kFrame);
        EXPECT_GT(local.world.time().time, gameTime);
        ASSERT_TRUE(Settle(local));
        EXPECT_EQ(promo->promoText, "Game 2");
    }
}

TEST_F(CrossPromoTest, HiddenOverlayTakesNoTaps) {
    testing::UrlRecorder opener;
    server.PutGames("/feed.xml", 3, 3);
    Overlay();
    Settled();
    // The overlay has loaded its game but was never shown, so the press must find no button to
    // take it.
    EXPECT_FALSE(PressButton(h.world, "btnPlay"));
    EXPECT_TRUE(opener.opened().empty());
}

}  // namespace
}  // namespace siren
