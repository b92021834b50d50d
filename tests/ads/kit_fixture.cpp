/*
 * Builds the ad kit in code and turns what it does into text that tests can compare. The KitTest
 * constructor listens to the world's trace events and makes the test networks load at once.
 * BuildKitIn then assembles the objects between BeginBuild and EndBuild, and calls and attempts
 * fill up as the kit is used.
 */
#include "tests/ads/kit_fixture.h"

#include "platform/core/trace_events.h"

namespace siren::testing {

SIREN_COMPONENT(TestOverlay) {
    c.op("showZentaAds", &TestOverlay::showZentaAds);
}

SIREN_COMPONENT(RewardRecorder) {
    c.op("RewardDone", &RewardRecorder::RewardDone);
    c.op("RewardFailed", &RewardRecorder::RewardFailed);
}

std::string AttemptText(const AdAttempt& a) {
    return std::string(AdAttemptStepName(a.step)) + " " + AdNetworkName(a.network) + " " +
           (a.shown ? "true" : "false");
}

KitTest::KitTest() {
    // Listening starts before any kit exists, so calls made during a build are recorded as well.
    Observe(h.world);
    AdSdkSettings& s = settings();
    for (AdFormatBehaviour* f : {&s.banner, &s.native, &s.interstitial, &s.video, &s.rewardedVideo,
                                 &s.zoneVideo, &s.preloadInterstitial})
        f->loadSeconds = 0;
    s.closeAfterSeconds = 1;
    s.videoSeconds = 1;
}

KitTest::~KitTest() {
    // The listeners write to calls and attempts, which are destroyed before h because they are
    // declared after it. Clearing here keeps an event raised during the world's teardown from
    // reaching them.
    h.world.Service<TraceEvents>().Clear();
}

void KitTest::Observe(World& w) {
    TraceEvents& events = w.Service<TraceEvents>();
    events.Listen<AdCalled>([this](const AdCalled& e) {
        calls.push_back(std::string(e.op) + (HasArg(e.arg) ? "(" + ArgToString(e.arg) + ")" : ""));
    });
    events.Listen<AdAttempt>([this](const AdAttempt& a) { attempts.push_back(AttemptText(a)); });
}

ZentaSdk& KitTest::BuildKitIn(World& w, const Configure& configure) {
    w.BeginBuild();
    GameObject& kitObject = w.CreateObject("ZentaSdk");
    AnalyticsClient& analytics =
        w.CreateObject("Analytics", &kitObject).AddComponent<AnalyticsClient>();
    GameObject& overlayTemplate = w.CreateObject("ZentaCrossPromo", &kitObject);
    overlayTemplate.SetActive(false);
    w.CreateObject("CrossPromo", &overlayTemplate).AddComponent<TestOverlay>();

    ZentaSdk& kit = kitObject.AddComponent<ZentaSdk>();
    kit.googleAnalytics = &analytics;
    kit.ZentaCrossPromo = &overlayTemplate;
    kit.bundleIdentifier = "com.example.siren";
    kit.supportEmail = "help@example.com";
    kit.gpMoreFunURL = "https://example.com/more";
    kit.gpAdmobBannerID = "gp-banner";
    kit.gpAdmobInterstitialID = "gp-inter";
    kit.gpAdmobNativeID = "gp-native";
    kit.gpAdmobHouseInterstitialID = "gp-house";
    kit.gpAdColonyAppID = "gp-app";
    kit.gpAdColonyZoneID = "gp-zone";
    kit.amAdmobBannerID = "am-banner";
    kit.amAdmobInterstitialID = "am-inter";
    kit.amAdmobNativeID = "am-native";
    kit.amAdmobHouseInterstitialID = "am-house";
    kit.amAdColonyAppID = "am-app";
    kit.amAdColonyZoneID = "am-zone";
    kit.gPAnalyticsTrackingCode = "UA-GP";
    kit.aSAnalyticsTrackingCode = "UA-AS";
    // Running this after the defaults lets a test override any of them, and running it before
    // EndBuild means Awake sees the result. The check is needed because calling an empty
    // std::function throws.
    if (configure) configure(kit);
    w.EndBuild();
    return kit;
}

ZentaSdk& KitTest::BuildKit(const Configure& configure) {
    return BuildKitIn(h.world, configure);
}

// The first two frames let pending loads arrive, and the three after closing let the kit react to
// the close.
void KitTest::Settle() {
    h.Step(2);
    CloseFullScreenAd(h.world);
    h.Step(3);
}

// The component sits on a child object, so the entry names the parent: a copy shown once reads as
// the parent's name followed by ":1".
std::vector<std::string> KitTest::Overlays() const {
    std::vector<std::string> out;
    for (TestOverlay* o : h.world.FindObjectsOfType<TestOverlay>())
        out.push_back(o->gameObject().parent()->name() + ":" + std::to_string(o->shows));
    return out;
}

}  // namespace siren::testing
