// The banner, native and interstitial adapter and the kit's wrappers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>

#include "tests/ads/kit_fixture.h"

namespace siren::testing {
namespace {

using Kind = TestModeBannerSdk::ViewKind;
using Lines = std::vector<std::string>;

// The helpers read the banner network of the fixture's own world h. Tests that create a local
// Harness have to ask that world's network directly.
class AdMobTest : public KitTest {
protected:
    // The pointers refer to the network's own view records, so a test can hold on to one and read
    // its state again after later calls.
    [[nodiscard]] std::vector<const TestModeBannerSdk::View*> Views(Kind kind) {
        std::vector<const TestModeBannerSdk::View*> out;
        for (const auto* v : sdks().testBanner().views())
            if (v->kind == kind) out.push_back(v);
        return out;
    }
    // Returns null both for no view and for several, so a non-null result also proves that there
    // is no second view of that kind.
    [[nodiscard]] const TestModeBannerSdk::View* Only(Kind kind) {
        auto views = Views(kind);
        return views.size() == 1 ? views[0] : nullptr;
    }
};

// Makes a sequence from the given networks with skipFirst off. A kit configured with one has
// requested the interstitials it names by the time the build returns.
AdSequence Naming(std::vector<AdNetwork> list) {
    AdSequence s;
    s.adSequence = std::move(list);
    s.skipFirst = false;
    return s;
}

// The configuration leaves admobBanner off. Repeated show and hide calls must not create the view
// late, unlike ShowNative, which does make the first request for a native ad.
TEST_F(AdMobTest, BannerOffMeansNoBannerForTheWholeRun) {
    ZentaSdk& kit = BuildKit();
    for (int i = 0; i < 3; ++i) {
        kit.ShowBanner();
        h.Step();
        kit.HideBanner();
        h.Step();
    }
    EXPECT_TRUE(Views(Kind::Banner).empty());
    EXPECT_FALSE(kit.adMob.bannerView);
}

TEST_F(AdMobTest, BannerOnIsRequestedOnceInItsStandardSizeAndOnlyShownAndHidden) {
    struct Case {
        BannerSize size;
        AdSize expected;
    };
    for (const Case& c :
         {Case{BannerSize::Banner, {320, 50}}, Case{BannerSize::MediumRectangle, {300, 250}},
          Case{BannerSize::IABBanner, {468, 60}}, Case{BannerSize::Leaderboard, {728, 90}},
          Case{BannerSize::SmartBanner, {-1, 50, true}}}) {
        SCOPED_TRACE(int(c.size));
        Harness run;
        // The fixture sets instant loading only in its own world, so this local one needs it too;
        // otherwise the single Step below might not be enough for the load event.
        run.world.Service<AdSdks>().settings().banner.loadSeconds = 0;
        ZentaSdk& kit = BuildKitIn(run.world, [&](ZentaSdk& k) {
            k.admobBanner = true;
            k.admobBannerSize = c.size;
            k.admobBannerPosition = AdPosition::Bottom;
        });
        run.Step();
        TestModeBannerSdk& network = run.world.Service<AdSdks>().testBanner();
        const TestModeBannerSdk::View* banner = network.Find(kit.adMob.bannerView);
        ASSERT_NE(banner, nullptr);
        EXPECT_EQ(banner->adUnit, "gp-banner");
        EXPECT_EQ(banner->size, c.expected);
        EXPECT_EQ(banner->position, AdPosition::Bottom);
        EXPECT_TRUE(banner->onScreen());
        EXPECT_EQ(run.log.Count("OnAdLoaded event received."), 1);

        kit.HideBanner();
        EXPECT_FALSE(banner->onScreen());
        kit.ShowBanner();
        EXPECT_TRUE(banner->onScreen());
        // A second initialisation must not ask again: the network still holds one view, and that
        // view has had one load request.
        kit.initializeAdmobBanner();
        run.Step();
        EXPECT_EQ(network.views().size(), 1u);
        EXPECT_EQ(banner->loadsRequested, 1);
    }
}

TEST_F(AdMobTest, BannerSizeOutsideTheTableRequestsNothingButCountsAsDone) {
    ZentaSdk& kit = BuildKit([](ZentaSdk& k) {
        k.admobBanner = true;
        // The cast gives a value that matches none of the five sizes in the test above. Neither
        // the repeated initialisation nor ShowBanner may then fall back to some other size.
        k.admobBannerSize = BannerSize(9);
    });
    kit.initializeAdmobBanner();
    kit.ShowBanner();
    h.Step();
    EXPECT_TRUE(Views(Kind::Banner).empty());
}

TEST_F(AdMobTest, NativeOffIsRequestedByTheFirstShowNativeAndOnlyShownAfterwards) {
    // admobNative stays off here, so the build itself requests nothing and the first ShowNative
    // has to create the view.
    ZentaSdk& kit = BuildKit([](ZentaSdk& k) { k.admobNativePosition = AdPosition::BottomRight; });
    kit.HideNative();  // the menu, before any native view exists
    EXPECT_TRUE(Views(Kind::NativeExpress).empty());

    kit.ShowNative();  // the loading screen
    h.Step();
    const TestModeBannerSdk::View* native = Only(Kind::NativeExpress);
    ASSERT_NE(native, nullptr);
    EXPECT_EQ(native->adUnit, "gp-native");
    EXPECT_EQ(native->size, (AdSize{360, 250}));
    EXPECT_EQ(native->position, AdPosition::BottomRight);
    EXPECT_TRUE(native->onScreen());

    kit.HideNative();
    EXPECT_FALSE(native->onScreen());
    kit.ShowNative();
    h.Step();
    EXPECT_TRUE(native->onScreen());
    // The same pointer and a single load request show that the second ShowNative reused the view
    // instead of building another.
    EXPECT_EQ(Only(Kind::NativeExpress), native);
    EXPECT_EQ(native->loadsRequested, 1);
}

TEST_F(AdMobTest, HideNativeOnStartHidesTheNativeAdWhenItLoadsEvenAfterShowNative) {
    ZentaSdk& kit = BuildKit([](ZentaSdk& k) { k.hideNativeOnStart = true; });
    EXPECT_TRUE(kit.adMob.hideNative);
    kit.ShowNative();
    const TestModeBannerSdk::View* native = Only(Kind::NativeExpress);
    ASSERT_NE(native, nullptr);
    // ShowNative makes the view visible while its load is still pending. The load event arrives in
    // the following Step, and handling it hides the view because hideNative is set, so the later
    // event wins over the earlier call.
    EXPECT_TRUE(native->visible);
    h.Step();
    EXPECT_TRUE(native->loaded);
    EXPECT_FALSE(native->visible);
    EXPECT_EQ(LogTexts(), Lines{"OnAdLoaded event received."});
}

TEST_F(AdMobTest, NativeOnAtInitialisationIsRequestedOnce) {
    ZentaSdk& kit = BuildKit([](ZentaSdk& k) { k.admobNative = true; });
    // The view is already there before any ShowNative call, so the two calls below have nothing
    // left to request.
    ASSERT_NE(Only(Kind::NativeExpress), nullptr);
    kit.ShowNative();
    kit.ShowNative();
    // Counted on the network: a second request would replace the first view.
    EXPECT_EQ(sdks().testBanner().viewLoadsRequested(Kind::NativeExpress), 1);
    EXPECT_EQ(Views(Kind::NativeExpress).size(), 1u);
}

TEST_F(AdMobTest, EveryShowAttemptReplacesTheInterstitial) {
    // Member pointers let one body test both kinds: show is the kit's method, and slot is the
    // AdMob field that holds the current interstitial's id.
    struct Case {
        const char* name;
        AdNetwork network;
        bool (ZentaSdk::*show)();
        InterstitialId AdMob::*slot;
        const char* adUnit;
    };
    for (const Case& c :
         {Case{"regular", AdNetwork::ADMOBINTERSTITIAL, &ZentaSdk::ShowAdmobInterstitial,
               &AdMob::interstitial, "gp-inter"},
          Case{"house", AdNetwork::ADMOBHOUSEINTERSTITIAL, &ZentaSdk::ShowAdmobHouseInterstitial,
               &AdMob::houseInterstitial, "gp-house"}}) {
        SCOPED_TRACE(c.name);
        Harness run;
        AdSdks& sdk = run.world.Service<AdSdks>();
        sdk.settings().interstitial.loadSeconds = 0;
        ZentaSdk& kit =
            BuildKitIn(run.world, [&](ZentaSdk& k) { k.adSequences = {Naming({c.network})}; });
        TestModeBannerSdk& network = sdk.testBanner();
        const InterstitialId first = kit.adMob.*c.slot;
        run.Step();
        ASSERT_TRUE(network.IsLoaded(first));

        // Each show call leaves a new id in the slot, whatever it returns. The first shows the
        // loaded ad and requests the second. No frame runs in between, so the second is still
        // loading when the next call comes: that call returns false, yet still swaps it for a
        // third.
        EXPECT_TRUE((kit.*c.show)());
        EXPECT_EQ(sdk.fullScreen()->adUnit, c.adUnit);
        const InterstitialId second = kit.adMob.*c.slot;
        EXPECT_NE(second, first);
        EXPECT_EQ(network.Find(first), nullptr);  // the shown one is dropped
        EXPECT_FALSE(network.IsLoaded(second));   // the fresh one is still loading

        EXPECT_FALSE((kit.*c.show)());
        const InterstitialId third = kit.adMob.*c.slot;
        EXPECT_NE(third, second);
        EXPECT_EQ(network.Find(second), nullptr);
        // One interstitial comes from the build and one from each of the two show calls, which
        // makes three.
        EXPECT_EQ(network.interstitialsCreated(), 3);
        ASSERT_NE(network.Find(third), nullptr);
        EXPECT_EQ(network.Find(third)->adUnit, c.adUnit);
    }
}

// True when the string has exactly the given length and consists of decimal digits and letters A
// to F in the one case asked for. The lambda takes unsigned char because std::isdigit is undefined
// for negative values.
bool Hex(const std::string& s, size_t length, bool upper) {
    return s.size() == length && std::all_of(s.begin(), s.end(), [upper](unsigned char ch) {
               return std::isdigit(ch) ||
                      (upper ? (ch >= 'A' && ch <= 'F') : (ch >= 'a' && ch <= 'f'));
           });
}

TEST_F(AdMobTest, DevelopmentBuildsMarkTheSixTestDevicesOnEveryRequest) {
    for (bool development : {true, false}) {
        SCOPED_TRACE(development ? "development" : "release");
        Harness run;
        // The flag has to be set before the build, because the kit sends its requests while being
        // built and the device list travels with each of them.
        run.world.application().isDevelopmentBuild = development;
        ZentaSdk& kit = BuildKitIn(run.world, [](ZentaSdk& k) {
            k.admobBanner = true;
            k.admobNative = true;
            k.adSequences = {
                Naming({AdNetwork::ADMOBINTERSTITIAL, AdNetwork::ADMOBHOUSEINTERSTITIAL})};
        });
        const AdMob& m = kit.adMob;
        // The lists are compared as vectors, so the order of the devices counts as well. A release
        // build must send an empty list.
        const Lines devices =
            development ? Lines{m.note5, m.lgg2, m.s6, m.tab, m.lgg3, m.lgg3b} : Lines{};
        TestModeBannerSdk& network = run.world.Service<AdSdks>().testBanner();
        EXPECT_EQ(network.Find(m.bannerView)->lastRequest.testDevices, devices);
        EXPECT_EQ(network.Find(m.nativeExpressAdView)->lastRequest.testDevices, devices);
        EXPECT_EQ(network.Find(m.interstitial)->lastRequest.testDevices, devices);
        EXPECT_EQ(network.Find(m.houseInterstitial)->lastRequest.testDevices, devices);
    }
    const AdMob m;
    for (const std::string* id : {&m.note5, &m.lgg2, &m.tab, &m.lgg3, &m.lgg3b})
        EXPECT_TRUE(Hex(*id, 32, true)) << *id;
    EXPECT_TRUE(Hex(m.s6, 33, false)) << m.s6;
}

TEST_F(AdMobTest, ViewEventsWriteTheirLines) {
    // The fill is set before the build because the banner request goes out during it; the failure
    // is then reported in the next frame.
    settings().banner.fill = AdFill::Never();
    ZentaSdk& kit = BuildKit([](ZentaSdk& k) { k.admobBanner = true; });
    h.Step();
    EXPECT_EQ(LogTexts(), Lines{"Interstitial Failed to load: No fill"});
    h.Step(10);
    EXPECT_EQ(h.log.Count("Interstitial Failed to load: No fill"), 1);  // nothing retries

    // Clearing the log removes the failure line, so the comparisons below see only what the click
    // causes.
    h.log.Clear();
    sdks().testBanner().Click(kit.adMob.bannerView);
    EXPECT_TRUE(LogTexts().empty());  // not inside the tap: in the next frame
    h.Step();
    // Comparing the whole log fixes the order too: opened, left the application, closed, all
    // within one frame.
    EXPECT_EQ(LogTexts(),
              (Lines{"HandleAdOpened event received", "HandleAdLeftApplication event received",
                     "HandleAdClosed event received"}));
}

TEST_F(AdMobTest, CopyOfTheKitObjectLeavesTheKitsViewsAlone) {
    ZentaSdk& kit = BuildKit([](ZentaSdk& k) { k.admobBanner = true; });
    h.Step();
    // The copy starts out from a kit that already has a banner. When it goes away, it must not
    // take that banner with it or request one of its own, so the network has to end with the same
    // single view still on screen.
    h.world.Instantiate(kit.gameObject());  // a duplicate: it destroys itself
    h.Step(2);
    EXPECT_EQ(h.world.FindObjectsOfType<ZentaSdk>().size(), 1u);
    const TestModeBannerSdk::View* banner = sdks().testBanner().Find(kit.adMob.bannerView);
    ASSERT_NE(banner, nullptr);
    EXPECT_TRUE(banner->onScreen());
    EXPECT_EQ(sdks().testBanner().views().size(), 1u);
}

}  // namespace
}  // namespace siren::testing
