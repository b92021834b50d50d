/*
 * Tests the small promo icons, which fetch a feed, show one game's picture and open its link on a
 * tap, using a local server and real button presses. Unlike the overlay, an icon appears by itself
 * once its picture has arrived, so most tests build icons, wait until the downloads are quiet and
 * read the picture back. Each icon class keeps its own pick counter per world, which is why two
 * icons can share a feed without disturbing each other. The last tests cover the choice of feed
 * address by platform and the panel that drives the overlay.
 */
#include "promo/promo_icon.h"

#include <gtest/gtest.h>

#include <memory>

#include "platform/core/app_context.h"
#include "promo/cross_promo.h"
#include "promo/cross_promo_overlay.h"
#include "promo/test_promo.h"
#include "tests/promo/promo_fixture.h"
#include "tests/support/url_recorder.h"

namespace siren {
namespace {

using testing::PromoServer;
using testing::RedOf;
using testing::TestGame;

// Puts the icon, its image, its CanvasGroup and its button on one object, so pressing the button
// by the object's name reaches the icon. The feed address is set before a frame runs, in time for
// the first download.
template <class Icon>
Icon& MakeIcon(testing::Harness& h, const std::string& name, const std::string& feed) {
    GameObject& object = h.Object(name);
    object.AddComponent<CanvasGroup>();
    auto& icon = object.AddComponent<Icon>();
    icon.promoImage = &object.AddComponent<RawImage>();
    icon.crossPromoXMLUrlWeb = feed;
    // The button finds its handler by method name on this same object, so the text must match the
    // name the icon answers to.
    object.AddComponent<Button>().onClick.push_back({&object, "goPromoGame", {}});
    return icon;
}

template <class Icon>
bool Shown(const Icon& icon) {
    // The word "template" is needed because the icon's type is itself a template parameter.
    // Without it the compiler would read the angle bracket as a comparison.
    return icon.template GetComponent<CanvasGroup>()->alpha == 1;
}

// Which game's picture the icon shows (0 for none).
template <class Icon>
int ShownGame(const Icon& icon) {
    // A hidden icon reads as 0 whatever texture it still holds. A shown one without a picture
    // gives -1 / 10, which integer division also makes 0.
    return Shown(icon) ? RedOf(icon.promoImage->texture) / 10 : 0;
}

class PromoIconTest : public ::testing::Test {
protected:
    void Settled() { ASSERT_TRUE(testing::Settle(h)) << "downloads did not finish"; }

    // The server comes first so that it is destroyed last, after the world that downloads from it.
    PromoServer server;
    testing::Harness h;
};

TEST_F(PromoIconTest, EachTapOpensTheGameAndMovesOn) {
    testing::UrlRecorder opener;
    server.PutGames("/icon1.xml", 2, 2);
    auto& icon = MakeIcon<PromoIcon1>(h, "icon1", server.Url("/icon1.xml"));
    EXPECT_FALSE(Shown(icon));
    Settled();
    EXPECT_EQ(ShownGame(icon), 1);

    // The feed counts two games, so the first tap brings game 2 and the second wraps to game 1.
    for (int next : {2, 1}) {
        ASSERT_TRUE(PressButton(h.world, "icon1"));
        EXPECT_FALSE(Shown(icon)) << "a tap hides the icon at once";
        Settled();
        EXPECT_EQ(ShownGame(icon), next);
    }
    // A tap opens the game that was on show when it landed, not the one it moves on to: first 1,
    // then 2.
    EXPECT_EQ(opener.opened(), (std::vector<std::string>{PromoServer::Game(server, 1).link,
                                                         PromoServer::Game(server, 2).link}));
}

TEST_F(PromoIconTest, EachFreshIconAdvancesTheRotation) {
    server.PutGames("/icon1.xml", 3, 3);
    Ref<PromoIcon1> icon;
    // Each load runs this callback and creates a new icon, so nothing but the world's counter can
    // carry the rotation forward.
    h.world.AddScene({"Menu", [&](World&) {
                          icon = &MakeIcon<PromoIcon1>(h, "icon1", server.Url("/icon1.xml"));
                      }});
    for (int load = 1; load <= 4; ++load) {
        h.world.LoadScene("Menu");
        Settled();
        ASSERT_TRUE(icon);
        // Loads 1 to 4 show games 1, 2, 3 and 1; for the fourth, (4 - 1) % 3 + 1 = 1.
        EXPECT_EQ(ShownGame(*icon), (load - 1) % 3 + 1) << "load " << load;
    }
}

TEST_F(PromoIconTest, SelfMatchLogsTheIconsLineAndFetchesAgain) {
    std::vector<TestGame> games;
    for (int i = 1; i <= 3; ++i) {
        games.push_back(PromoServer::Game(server, i));
        server.PutPicture("/pic/" + std::to_string(i) + ".png", i);
    }
    games[0].link = "https://apps.example.com/details?id=com.sirencity.police";
    server.Put("/icons.xml", testing::FeedXml({"3"}, games));
    auto& one = MakeIcon<PromoIcon1>(h, "icon1", server.Url("/icons.xml"));
    auto& two = MakeIcon<PromoIcon2>(h, "icon2", server.Url("/icons.xml"));
    Settled();
    // The two classes log different wording, and neither text contains the other, so each count
    // belongs to one icon.
    EXPECT_EQ(h.log.Count("zenta icon1 name matched"), 1);
    EXPECT_EQ(h.log.Count("zenta icon name matched"), 1);
    EXPECT_EQ(ShownGame(one), 2);
    EXPECT_EQ(ShownGame(two), 2);
    // Each icon fetches once for the match and once for the next pick, and both use this one feed:
    // 2 x 2 = 4.
    EXPECT_EQ(server.Hits("/icons.xml"), 4);
}

TEST_F(PromoIconTest, FeedOfOnlyThisGameLeavesTheIconHiddenAfterOneTurn) {
    TestGame self = PromoServer::Game(server, 1);
    self.link = "https://apps.example.com/details?id=com.sirencity.police";
    server.PutPicture("/pic/1.png", 1);
    server.Put("/self.xml", testing::FeedXml({"1"}, {self}));
    auto& icon = MakeIcon<PromoIcon1>(h, "icon1", server.Url("/self.xml"));
    Settled();
    // With a count of 1 a single match is already a whole turn, so no second fetch follows.
    EXPECT_EQ(server.Hits("/self.xml"), 1);
    EXPECT_FALSE(Shown(icon));
}

TEST_F(PromoIconTest, TwoIconsFollowTheirOwnFeedsAndRotations) {
    server.PutGames("/one.xml", 3, 3);
    std::vector<TestGame> others;
    for (int i = 1; i <= 2; ++i) {
        TestGame g = PromoServer::Game(server, i);
        g.thumbURL = server.Url("/other/" + std::to_string(i) + ".png");
        // Pictures numbered 11 and 12 have red 110 and 120, so this feed's games cannot be taken
        // for games 1 to 3 of the other feed.
        server.PutPicture("/other/" + std::to_string(i) + ".png", 10 + i);
        others.push_back(g);
    }
    server.Put("/two.xml", testing::FeedXml({"2"}, others));
    auto& one = MakeIcon<PromoIcon1>(h, "icon1", server.Url("/one.xml"));
    auto& two = MakeIcon<PromoIcon2>(h, "icon2", server.Url("/two.xml"));
    Settled();
    EXPECT_EQ(ShownGame(one), 1);
    EXPECT_EQ(ShownGame(two), 11);

    ASSERT_TRUE(PressButton(h.world, "icon1"));
    Settled();
    ASSERT_TRUE(PressButton(h.world, "icon1"));
    Settled();
    EXPECT_EQ(ShownGame(one), 3);
    EXPECT_EQ(ShownGame(two), 11) << "the other icon's rotation did not move";
    // The counter is kept per icon class: two taps took the first icon to pick 3 while this one
    // stayed at 1.
    EXPECT_EQ(PromoIcon2::pickGame(h.world), 1);
    ASSERT_TRUE(PressButton(h.world, "icon2"));
    Settled();
    EXPECT_EQ(ShownGame(two), 12);
    EXPECT_EQ(PromoIcon1::pickGame(h.world), 3);
}

TEST_F(PromoIconTest, FailuresKeepTheIconHidden) {
    TestGame noPicture = PromoServer::Game(server, 1);
    noPicture.thumbURL = server.Url("/pic/missing.png");
    server.Put("/nopic.xml", testing::FeedXml({"1"}, {noPicture}));
    // Nothing is put at this path, so this icon fails at the feed, while the other gets its feed
    // and fails at the picture.
    auto& unreachable = MakeIcon<PromoIcon1>(h, "icon1", server.Url("/absent.xml"));
    auto& pictureless = MakeIcon<PromoIcon2>(h, "icon2", server.Url("/nopic.xml"));
    Settled();
    EXPECT_FALSE(Shown(unreachable));
    EXPECT_FALSE(Shown(pictureless));
    // Exactly one line is expected from two failures, and the check after it shows that it is the
    // one about the feed.
    ASSERT_EQ(h.log.lines().size(), 1u) << "a missing picture logs nothing";
    EXPECT_EQ(h.log.lines()[0].text, "Zenta icon ERROR: download of \"" +
                                         server.Url("/absent.xml") +
                                         "\" failed: the server answered HTTP 404");
    EXPECT_FALSE(PressButton(h.world, "icon1")) << "a hidden icon takes no taps";
}

TEST_F(PromoIconTest, PictureRequestedBeforeAFaultStillShows) {
    server.PutPicture("/pic/1.png", 1);
    const std::string feed = testing::FeedXml({"2"}, {PromoServer::Game(server, 1)});
    // The last 9 characters are the closing games tag and its line break. They are cut off to slip
    // in an entry without an id after the good one, so the fault comes up once the picture of pick
    // 1 has been asked for.
    server.Put("/icon.xml", feed.substr(0, feed.size() - 9) + "<game/></games>\n");
    auto& icon = MakeIcon<PromoIcon1>(h, "icon1", server.Url("/icon.xml"));
    Settled();
    EXPECT_TRUE(testing::LogHas(h.log, "<game> has no \"id\" attribute"));
    EXPECT_EQ(ShownGame(icon), 1);
}

TEST_F(PromoIconTest, AFeedRepeatingOneGameOpensOnePictureDownload) {
    server.PutPicture("/pic/1.png", 1);
    // Holding the picture keeps its download in flight, so the pending count below can be read at
    // leisure.
    server.Hold("/pic/1.png");
    server.Put("/icon.xml",
               testing::FeedXml({"1"}, std::vector<TestGame>(300, PromoServer::Game(server, 1))));
    auto& icon = MakeIcon<PromoIcon1>(h, "icon1", server.Url("/icon.xml"));
    auto& downloads = h.world.Service<DownloadService>();
    ASSERT_TRUE(testing::RunUntil(h, [&] { return server.Hits("/pic/1.png") > 0; }));
    // Ten more frames give further downloads a chance to turn up before the count is taken.
    for (int frame = 0; frame < 10; ++frame) h.Step();
    EXPECT_EQ(downloads.PendingCount(), 1u) << "the newest pick cancels the ones before";
    server.Release("/pic/1.png");
    Settled();
    EXPECT_EQ(ShownGame(icon), 1);
}

TEST_F(PromoIconTest, FeedAddressFollowsThePlatform) {
    auto app = std::make_unique<AppContext>();  // the settings go with it
    SetPromoSettings(PromoSettings::OnServer("promo.example.com"));
    auto& one = h.Object("icon1").AddComponent<PromoIcon1>();
    auto& two = h.Object("icon2").AddComponent<PromoIcon2>();
    auto* overlay = BuildCrossPromoOverlay(h.world).GetComponentInChildren<CrossPromo>(true);
    // The settings are gone before an address is read, so the checks below pass only if the
    // components took over what they need when they were created.
    app.reset();

    struct Case {
        const char* platform;
        std::string icon1, icon2, overlay;
    };
    const std::string host = "https://promo.example.com";
    // On a platform that is neither Android nor iOS the icons fall back to the Android feeds,
    // while the overlay has a web feed of its own.
    const Case cases[] = {
        {"android", host + "/zentastudioads/zs_android_icon1.xml",
         host + "/zentastudioads/zs_android_icon2.xml", host + "/CrossPromoAndroid.xml"},
        {"iphone", host + "/zentastudioads/zs_ios_icon1.xml",
         host + "/zentastudioads/zs_ios_icon2.xml", host + "/CrossPromoiOS.xml"},
        {"ios", host + "/zentastudioads/zs_ios_icon1.xml",
         host + "/zentastudioads/zs_ios_icon2.xml", host + "/CrossPromoiOS.xml"},
        {"linux", host + "/zentastudioads/zs_android_icon1.xml",
         host + "/zentastudioads/zs_android_icon2.xml", host + "/CrossPromoWeb.xml"},
    };
    for (const Case& c : cases) {
        // The components exist already when the platform changes, so the address has to be worked
        // out at each call and not fixed at creation.
        h.world.application().platform = c.platform;
        EXPECT_EQ(one.FeedAddress(), c.icon1) << c.platform;
        EXPECT_EQ(two.FeedAddress(), c.icon2) << c.platform;
        EXPECT_EQ(overlay->FeedAddress(), c.overlay) << c.platform;
    }
    // The trailing slash is dropped, so paths that begin with a slash can be appended directly. A
    // bare host name, as used above, gets https instead.
    EXPECT_EQ(PromoSettings::OnServer("http://127.0.0.1:8080/").promoServer,
              "http://127.0.0.1:8080")
        << "an origin with its scheme is kept";
}

TEST_F(PromoIconTest, TestPanelReachesTheOverlayOrDoesNothing) {
    GameObject& panel = h.Object("TestPanel");
    auto& test = panel.AddComponent<TestPromo>();
    // No overlay exists yet, so both buttons must pass without a log line or a download.
    test.btnZentaShowAds();
    test.btnZentaRequestAds();
    h.Step(3);
    EXPECT_TRUE(h.log.lines().empty());
    EXPECT_EQ(h.world.Service<DownloadService>().PendingCount(), 0u);

    server.PutGames("/feed.xml", 3, 3);
    auto* overlay = BuildCrossPromoOverlay(h.world).GetComponentInChildren<CrossPromo>(true);
    overlay->crossPromoXMLUrlWeb = server.Url("/feed.xml");
    Settled();
    test.btnZentaRequestAds();
    Settled();
    // One fetch came from the overlay's own start and one from the panel's request, which also
    // moved the pick from 1 to 2.
    EXPECT_EQ(server.Hits("/feed.xml"), 2);
    test.btnZentaShowAds();
    EXPECT_EQ(overlay->GetComponent<CanvasGroup>()->alpha, 1);
    EXPECT_EQ(overlay->promoText, "Game 2");
}

}  // namespace
}  // namespace siren
