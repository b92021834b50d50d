// The kit's single instance, its initialisation and store choice, the
// per-network initialisers and the analytics pass-through.
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>

#include "tests/ads/kit_fixture.h"

namespace siren::testing {

// Asks for the kit from its Awake, before a later object's kit has woken.
class KitProbe : public Component {
public:
    // Runs while the scene is still waking its objects, so both answers are stored here; read
    // after the load, they would show an initialised kit whatever had happened during Awake.
    void Awake() override {
        found = ZentaSdk::Instance();
        // The null test comes first so that a scene without a kit gives false and not a crash.
        initializedThen = found && found->isInitialized();
    }
    ZentaSdk* found = nullptr;
    bool initializedThen = false;
};
// The body is empty because the test reads the probe's fields directly and calls none of its
// operations by name.
SIREN_COMPONENT(KitProbe) {}

namespace {

using Lines = std::vector<std::string>;

// Turns skipFirst off, because the tests below expect the very first ShowSequence call to make an
// attempt. A fail-over left at EMPTY names no further network.
AdSequence Sequence(std::vector<AdNetwork> list, AdNetwork failOver = AdNetwork::EMPTY,
                    AdNetwork failOver2 = AdNetwork::EMPTY) {
    AdSequence s;
    s.adSequence = std::move(list);
    s.failOver = failOver;
    s.failOver2 = failOver2;
    s.skipFirst = false;
    return s;
}

// Counts over the whole world and not one scene, so a copy that failed to remove itself beside the
// surviving kit would give 2.
size_t KitCount(const World& w) {
    return w.FindObjectsOfType<ZentaSdk>().size();
}

class InitializationTest : public KitTest {};

// The two scenes carry differently configured kits so that a takeover would be visible. The
// GamePlay kit chooses Amazon and names APPLOVIN, so if it won or merely initialised, the store
// would read "amazon" or a preload would have been requested.
TEST_F(InitializationTest, SecondSceneCopyDestroysItselfAndTheFirstKeepsItsState) {
    h.world.AddScene(
        {"Splash", [](World& w) {
             BuildKitIn(w, [](ZentaSdk& k) {
                 // EMPTY entries let ShowSequence advance the counter without putting up an ad
                 // that would interfere with the scene loads.
                 k.adSequences = {Sequence({AdNetwork::EMPTY, AdNetwork::EMPTY, AdNetwork::EMPTY})};
             });
         }});
    h.world.AddScene({"GamePlay", [](World& w) {
                          BuildKitIn(w, [](ZentaSdk& k) {
                              k.androidStore = AndroidStore::Amazon;
                              k.adSequences = {Sequence({AdNetwork::APPLOVIN})};
                          });
                      }});
    h.world.LoadScene("Splash");
    h.Step();
    ZentaSdk* first = ZentaSdk::Instance();
    ASSERT_NE(first, nullptr);
    // Two calls move the counter from 0 to 2. That value marks this particular kit's state, since
    // a freshly built one would start again at 0.
    first->ShowSequence(0);
    first->ShowSequence(0);
    ASSERT_EQ(first->adSequences[0].Count(), 2);

    // Splash is loaded again as well, so the kit must also win against a copy from the scene it
    // came from itself.
    for (const char* scene : {"GamePlay", "Splash", "GamePlay"}) {
        SCOPED_TRACE(scene);
        h.world.LoadScene(scene);
        h.Step(2);
        EXPECT_EQ(ZentaSdk::Instance(), first);
        EXPECT_EQ(KitCount(h.world), 1u);
        EXPECT_EQ(first->adSequences[0].Count(), 2);
        EXPECT_EQ(first->activeConfig().store, "google");
        // A single entry means that the discarded kit left no overlay copy of its own behind. The
        // inactive template also holds a TestOverlay, but it is not listed.
        EXPECT_EQ(Overlays(), (Lines{"ZentaCrossPromo:0"}));
        EXPECT_EQ(sdks().testPreload().initializations(), 1);
        EXPECT_EQ(sdks().testPreload().preloadsRequested(), 0);
    }
}

// The kit is built here with no sequences and no earlier scene, so entering the game at GamePlay
// must be enough to initialise it.
TEST_F(InitializationTest, GameplaySceneAloneBringsTheKit) {
    h.world.AddScene({"GamePlay", [](World& w) { BuildKitIn(w); }});
    h.world.LoadScene("GamePlay");
    h.Step();
    ASSERT_NE(ZentaSdk::Instance(), nullptr);
    EXPECT_TRUE(ZentaSdk::Instance()->isInitialized());
}

// Instance() has to find a kit whose Awake has not run and initialise it on demand. When that
// Awake comes later it must see the work done; a second pass would show as two initialisations or
// two overlay copies.
TEST_F(InitializationTest, InstanceBeforeTheKitWakesFindsItAndItsOwnAwakeDoesNothing) {
    KitProbe* probe = nullptr;
    h.world.AddScene({"Splash", [&probe](World& w) {
                          // The probe is created before the kit so that its Awake comes first.
                          // Swapping these two lines would leave the early lookup untested.
                          probe = &w.CreateObject("Probe").AddComponent<KitProbe>();
                          BuildKitIn(w);
                      }});
    // This scene has no kit of its own, so finding one after the load proves that the first kit
    // outlives the scene that built it.
    h.world.AddScene({"MainMenu", [](World& w) { w.CreateObject("Menu"); }});
    h.world.LoadScene("Splash");
    h.Step();
    ASSERT_NE(probe->found, nullptr);
    EXPECT_TRUE(probe->initializedThen);
    // The pointer is taken out of the probe before the next load, because the probe belongs to the
    // Splash scene.
    ZentaSdk* kit = probe->found;
    EXPECT_EQ(ZentaSdk::Instance(), kit);
    EXPECT_EQ(sdks().testPreload().initializations(), 1);
    EXPECT_EQ(Overlays(), (Lines{"ZentaCrossPromo:0"}));

    h.world.LoadScene("MainMenu");
    h.Step();
    EXPECT_EQ(ZentaSdk::Instance(), kit);
    EXPECT_EQ(KitCount(h.world), 1u);
}

// Instance() only looks for a kit that a scene supplied. It does not create one, so callers must
// be ready for null.
TEST_F(InitializationTest, NoKitObjectMeansNoInstance) {
    h.Object("Menu");
    h.Step();
    EXPECT_EQ(ZentaSdk::Instance(), nullptr);
}

// Both kits hold the gp and am values side by side, and only androidStore differs. With Amazon the
// banner must therefore read "am-banner", and the more-games link is the rating link plus
// "&showAll=1", while Google uses the configured gpMoreFunURL.
TEST_F(InitializationTest, StoreChoosesLinksIdentifiersAndTheZoneVersionString) {
    struct Case {
        AndroidStore store;
        std::string name, rateUs, moreFun, prefix;
    };
    const std::string rateGoogle =
        "https://play.google.com/store/apps/details?id=com.example.siren";
    const std::string rateAmazon = "http://www.amazon.com/gp/mas/dl/android?p=com.example.siren";
    for (const Case& c :
         {Case{AndroidStore::Google, "google", rateGoogle, "https://example.com/more", "gp"},
          Case{AndroidStore::Amazon, "amazon", rateAmazon, rateAmazon + "&showAll=1", "am"}}) {
        SCOPED_TRACE(c.name);
        // Each case gets its own world, because a second kit in the same world would give way to
        // the first.
        Harness run;
        ZentaSdk& kit = BuildKitIn(run.world, [&](ZentaSdk& k) {
            k.androidStore = c.store;
            k.adSequences = {Sequence({AdNetwork::ADCOLONY})};
        });
        EXPECT_EQ(kit.RateUsURL(), c.rateUs);
        EXPECT_EQ(kit.MoreFunURL(), c.moreFun);
        EXPECT_EQ(kit.SupportEmail(), "help@example.com");
        const ZentaSdk::ActiveConfig a = kit.activeConfig();
        EXPECT_EQ(a.store, c.name);
        EXPECT_EQ(Lines({a.admobBannerID, a.admobNativeID, a.admobInterstitialID,
                         a.admobHouseInterstitialID, a.adColonyAppID, a.adColonyZoneID}),
                  Lines({c.prefix + "-banner", c.prefix + "-native", c.prefix + "-inter",
                         c.prefix + "-house", c.prefix + "-app", c.prefix + "-zone"}));
        const auto& configs = run.world.Service<AdSdks>().testZoneVideo().configurations();
        ASSERT_EQ(configs.size(), 1u);
        // The zone network receives version and store in one string; version 2.5 on Amazon would
        // give "version:2.5,store:amazon".
        EXPECT_EQ(configs[0].appVersion,
                  "version:" + run.world.application().version + ",store:" + c.name);
        EXPECT_EQ(configs[0].appId, c.prefix + "-app");
        EXPECT_EQ(configs[0].zoneIds, Lines{c.prefix + "-zone"});
    }
}

// Fail-over slots count as appearances just like list entries. The zone network is configured and
// the preloading one asked for an ad at each appearance, so two list entries and one fail-over
// give 3. An interstitial is created once per kind: three regular entries give 1, while house and
// regular together give 2.
TEST_F(InitializationTest, NetworksAreInitialisedOncePerAppearanceOrOncePerRun) {
    struct Case {
        const char* name;
        std::vector<AdSequence> sequences;
        size_t zoneConfigurations;
        int interstitials;
        int preloads;
    };
    using N = AdNetwork;
    const Case cases[] = {
        {"zone network three times",
         {Sequence({N::ADCOLONY, N::ADCOLONY}), Sequence({N::EMPTY}, N::ADCOLONY)},
         3,
         0,
         0},
        {"interstitial three times",
         {Sequence({N::ADMOBINTERSTITIAL, N::ADMOBINTERSTITIAL}, N::ADMOBINTERSTITIAL)},
         0,
         1,
         0},
        {"house and regular interstitials",
         {Sequence({N::ADMOBHOUSEINTERSTITIAL}, N::ADMOBINTERSTITIAL, N::ADMOBHOUSEINTERSTITIAL)},
         0,
         2,
         0},
        {"preloading network in two sequences",
         {Sequence({N::APPLOVIN}), Sequence({N::EMPTY}, N::EMPTY, N::APPLOVIN)},
         0,
         0,
         2},
        {"networks without initialisers",
         {Sequence({N::VIDEOADS, N::REWARDEDVIDEOADS, N::ZENTAINTERSTITIAL, N::EMPTY})},
         0,
         0,
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Harness run;
        BuildKitIn(run.world, [&](ZentaSdk& k) { k.adSequences = c.sequences; });
        AdSdks& s = run.world.Service<AdSdks>();
        EXPECT_EQ(s.testZoneVideo().configurations().size(), c.zoneConfigurations);
        EXPECT_EQ(run.log.Count("AdColony Configured"), int(c.zoneConfigurations));
        EXPECT_EQ(s.testBanner().interstitialsCreated(), c.interstitials);
        EXPECT_EQ(s.testPreload().preloadsRequested(), c.preloads);
        // This line is logged for each preload request, not for the network's initialisation,
        // which happens once even when the count here is 0. The spelling has to match the kit's
        // log text exactly.
        EXPECT_EQ(run.log.Count("Initializeaplovin"), c.preloads);
        // The preloading network is initialised whatever the sequences name.
        EXPECT_EQ(s.testPreload().initializations(), 1);
        // The network sends its events by message to the object with this name, so it must equal
        // the name of the kit's object.
        EXPECT_EQ(s.testPreload().receiver(), "ZentaSdk");
    }
}

// A kit without its references can still be found, but stays uninitialised and warns once. After
// the references are set, the next Instance() call completes the initialisation without a new
// scene load.
TEST_F(InitializationTest, MissingReferencesKeepTheKitUninitialisedUntilTheyAreSet) {
    struct Case {
        bool analytics, overlay;
        std::string error;
    };
    const std::string head = "ZentaSdk on \"ZentaSdk\" cannot initialise: ";
    const std::string tail = " not set. Set them on the kit's component in the scene file.";
    for (const Case& c :
         {Case{false, true, head + "the analytics client (googleAnalytics) is" + tail},
          Case{true, false, head + "the cross-promotion template (ZentaCrossPromo) is" + tail},
          Case{false, false,
               head +
                   "the analytics client (googleAnalytics) and the cross-promotion template "
                   "(ZentaCrossPromo) are" +
                   tail}}) {
        SCOPED_TRACE(c.error);
        Harness run;
        Ref<AnalyticsClient> analytics;
        ObjectRef overlay;
        ZentaSdk& kit = BuildKitIn(run.world, [&](ZentaSdk& k) {
            k.adSequences = {Sequence({AdNetwork::APPLOVIN})};
            // The fixture has filled both references before this callback runs, so they can be
            // saved here, ahead of the clearing, and put back later.
            analytics = k.googleAnalytics;
            overlay = k.ZentaCrossPromo;
            if (!c.analytics) k.googleAnalytics = nullptr;
            if (!c.overlay) k.ZentaCrossPromo = nullptr;
        });
        // Awake and these three calls all meet the missing reference, yet the log checked below
        // must hold one line only.
        for (int i = 0; i < 3; ++i) EXPECT_EQ(ZentaSdk::Instance(), &kit);
        EXPECT_FALSE(kit.isInitialized());
        EXPECT_EQ(run.log.Texts(), Lines{c.error});
        EXPECT_EQ(run.log.lines()[0].level, LogLevel::Warning);
        // No store has been chosen before initialisation, so the link is empty and not half built.
        EXPECT_EQ(kit.RateUsURL(), "");
        EXPECT_EQ(run.world.Service<AdSdks>().testPreload().initializations(), 0);

        kit.googleAnalytics = analytics;
        kit.ZentaCrossPromo = overlay;
        // This lookup does the retry. It must come before the checks below, as no frame is run to
        // do it otherwise.
        ASSERT_EQ(ZentaSdk::Instance(), &kit);
        EXPECT_TRUE(kit.isInitialized());
        EXPECT_EQ(run.world.Service<AdSdks>().testPreload().preloadsRequested(), 1);
    }
}

// The kit and the template are moved off the origin on purpose. A copy that inherited either
// offset would not end up at world position zero.
TEST_F(InitializationTest, OverlayCopyHangsUnderTheKitAtTheOriginAndAsksForTheKitSafely) {
    ZentaSdk& kit = BuildKit([](ZentaSdk& k) {
        k.transform().SetPosition({5, 0, 2});
        k.ZentaCrossPromo->transform().SetLocalPosition({1, 1, 1});
    });
    Component* overlay = kit.crossPromoComponent();
    ASSERT_NE(overlay, nullptr);
    // The overlay component sits on a child of the template, so its parent is the root of the
    // copy.
    GameObject& copy = *overlay->gameObject().parent();
    EXPECT_EQ(copy.parent(), &kit.gameObject());
    EXPECT_NE(&copy, kit.ZentaCrossPromo.get());
    // The template is inactive, so the copy has to be activated separately for its overlay to
    // wake.
    EXPECT_TRUE(copy.activeInHierarchy());
    EXPECT_EQ(copy.transform().position(), Vec3(0));
    // The overlay asks for the kit from its Awake while the kit is still initialising. It must get
    // the kit back without starting a second initialisation, which the single overlay entry below
    // confirms.
    EXPECT_TRUE(static_cast<TestOverlay*>(overlay)->sawKit);
    EXPECT_EQ(Overlays(), (Lines{"ZentaCrossPromo:0"}));
}

// A template that lacks an overlay is not fatal, unlike a missing template. The kit initialises
// and logs the problem, and the house interstitial then reports false so that the sequence moves
// on to its fail-over.
TEST_F(InitializationTest, TemplateWithoutOverlayMakesTheHouseInterstitialFallOver) {
    ZentaSdk& kit = BuildKit([](ZentaSdk& k) {
        GameObject& bare = k.world().CreateObject("PlainTemplate", &k.gameObject());
        bare.SetActive(false);
        k.ZentaCrossPromo = &bare;
        k.adSequences = {Sequence({AdNetwork::ZENTAINTERSTITIAL}, AdNetwork::APPLOVIN)};
    });
    EXPECT_TRUE(kit.isInitialized());
    EXPECT_EQ(kit.crossPromoComponent(), nullptr);
    EXPECT_TRUE(h.log.Contains(
        "ZentaSdk: the cross-promotion copy \"PlainTemplate\" has no CrossPromo (no component "
        "answers showZentaAds); the house interstitial cannot be shown."));
    // APPLOVIN's preload has to land first; otherwise the fail-over would report false as well.
    Settle();
    kit.ShowSequence(0);
    EXPECT_EQ(attempts, (Lines{"rotation ZENTAINTERSTITIAL false", "failOver APPLOVIN true"}));
}

TEST_F(InitializationTest, AnalyticsGetsTheIdentityAndThePassThroughsInOrder) {
    // The version must be set before the kit is built, because the client receives its identity
    // during initialisation.
    h.world.application().version = "2.5";
    ZentaSdk& kit = BuildKit();
    AnalyticsClient& a = *kit.googleAnalytics;
    // The Google Play code serves both Android and the "other" platforms, and only iOS gets the
    // App Store code.
    EXPECT_EQ(Lines({a.otherTrackingCode, a.androidTrackingCode, a.IOSTrackingCode, a.productName,
                     a.bundleVersion, a.bundleIdentifier}),
              Lines({"UA-GP", "UA-GP", "UA-AS", h.world.application().productName, "2.5",
                     "com.example.siren"}));

    std::vector<Json> records;
    AnalyticsClient::SetObserver(kit.world(), [&](const Json& r) { records.push_back(r); });
    kit.LogScreen("Main Menu");
    kit.LogEvent("ads", "second", "third", 7);
    // The observer writes to a local vector, so it is removed as soon as the two hits have been
    // recorded.
    AnalyticsClient::SetObserver(kit.world(), nullptr);

    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0]["hit"], "screenview");
    EXPECT_EQ(records[0]["screen"], "Main Menu");
    EXPECT_EQ(records[0]["trackingCode"], "UA-GP");
    EXPECT_EQ(records[1]["category"], "ads");
    EXPECT_EQ(records[1]["action"], "second");  // the kit's second argument
    EXPECT_EQ(records[1]["label"], "third");
    EXPECT_EQ(records[1]["value"], 7);
    std::ifstream file(tmp / "analytics.jsonl");
    std::string line;
    int lines = 0;
    while (std::getline(file, line)) ++lines;
    EXPECT_EQ(lines, 2);

    kit.googleAnalytics = nullptr;
    kit.LogScreen("Nowhere");  // no client: nothing at all
    // Reading to the end left the stream in a failed state in which every later read fails.
    // Clearing it lets the next getline detect a line added since, so the check can really fail.
    file.clear();
    EXPECT_FALSE(std::getline(file, line));
}

// The kit does work of its own while initialising, even with banner and native switched on, and
// none of it may be reported as a game call. Arguments appear in the order they were passed,
// joined by slashes.
TEST_F(InitializationTest, EveryGameCallReachesTheObserverAndInitialisationDoesNot) {
    ZentaSdk& kit = BuildKit([](ZentaSdk& k) {
        k.admobBanner = true;
        k.admobNative = true;
        k.adSequences = {Sequence({AdNetwork::EMPTY})};
    });
    EXPECT_TRUE(calls.empty());
    kit.ShowBanner();
    kit.HideBanner();
    kit.ShowNative();
    kit.HideNative();
    kit.ShowSequence(0);
    (void)kit.MoreFunURL();
    (void)kit.RateUsURL();
    (void)kit.SupportEmail();
    kit.LogScreen("Menu");
    kit.LogEvent("c", "l", "a", 3);
    EXPECT_EQ(calls, (Lines{"ShowBanner", "HideBanner", "ShowNative", "HideNative",
                            "ShowSequence(0)", "MoreFunURL", "RateUsURL", "SupportEmail",
                            "LogScreen(Menu)", "LogEvent(c/l/a/3)"}));
    // EMPTY counts as shown, so the sequence stops there and tries no fail-over.
    EXPECT_EQ(attempts, (Lines{"rotation EMPTY true"}));
}

}  // namespace
}  // namespace siren::testing
