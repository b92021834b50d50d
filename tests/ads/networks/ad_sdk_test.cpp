// The test-mode ad networks: fill rules, settings text, the SDK clock and
// its delivery queue, one-time ads and the full-screen slot.
#include <gtest/gtest.h>

#include <fstream>

#include "ads/networks/ad_sdks.h"
#include "platform/audio/audio.h"
#include "tests/support/harness.h"
#include "tests/support/temp_dir.h"

namespace siren {

// Receives the preloading network's event messages.
class PreloadEventRecorder : public Component {
public:
    // Keeps the messages in arrival order, so a test can compare the whole sequence and catch a
    // missing, extra or swapped event.
    void onAppLovinEventReceived(const std::string& ev) { events.push_back(ev); }
    std::vector<std::string> events;
};
// The preloading network addresses its receiver by object name and message name, so the string
// bound here has to match the message it sends. With another string the recorder's list would stay
// empty.
SIREN_COMPONENT(PreloadEventRecorder) {
    c.op("onAppLovinEventReceived", &PreloadEventRecorder::onAppLovinEventReceived);
}

namespace {

using Lines = std::vector<std::string>;

// Asks one decider for all the requests, because a rule such as every:3 depends on how many came
// before. Each call of Decide starts a new decider, so two runs with equal rules can be compared
// from the same starting state.
std::vector<bool> Decide(const AdFill& fill, int requests) {
    FillDecider d;
    std::vector<bool> out;
    for (int i = 0; i < requests; ++i) out.push_back(d.Next(fill));
    return out;
}

TEST(AdFillTest, RulesAnswerSuccessiveRequests) {
    const std::vector<bool> T6(6, true), F6(6, false);
    EXPECT_EQ(Decide(AdFill::Always(), 6), T6);
    EXPECT_EQ(Decide(AdFill::Never(), 6), F6);
    EXPECT_EQ(Decide(AdFill::EveryNth(3), 6),
              (std::vector<bool>{false, false, true, false, false, true}));
    // The two ends of the range must hold exactly, whatever the seed: a share of 0 fills none of
    // the requests and a share of 1 fills all of them.
    EXPECT_EQ(Decide(AdFill::Rate(0, 4), 6), F6);
    EXPECT_EQ(Decide(AdFill::Rate(1, 4), 6), T6);

    // A seeded rate gives the same answers every run, and about its share.
    const std::vector<bool> run = Decide(AdFill::Rate(0.3, 42), 1000);
    EXPECT_EQ(run, Decide(AdFill::Rate(0.3, 42), 1000));
    EXPECT_NE(run, Decide(AdFill::Rate(0.3, 43), 1000));
    // A share of 0.3 over 1000 requests should fill about 300, and the bounds leave 60 either way.
    // The fixed seed makes the count the same on each run, so this cannot fail now and then by
    // chance.
    const long filled = std::count(run.begin(), run.end(), true);
    EXPECT_GT(filled, 240);
    EXPECT_LT(filled, 360);
}

TEST(AdFillTest, ChangedRuleCountsAfresh) {
    FillDecider d;
    EXPECT_FALSE(d.Next(AdFill::EveryNth(2)));
    EXPECT_TRUE(d.Next(AdFill::EveryNth(2)));
    // Two requests have gone by under every:2. Had the count carried over, this would be request 3
    // and every:3 would fill it at once; starting afresh, the fill comes on the third request
    // under the new rule.
    EXPECT_FALSE(d.Next(AdFill::EveryNth(3)));
    EXPECT_FALSE(d.Next(AdFill::EveryNth(3)));
    EXPECT_TRUE(d.Next(AdFill::EveryNth(3)));
}

TEST(AdFillTest, ParsesItsTextAndNamesWhatIsWrong) {
    struct Good {
        const char* text;
        AdFill fill;
    };
    // The seed is optional in the text: "rate:0.25" must equal a Rate built without one, and
    // "rate:0.25:9" must carry the 9 into the comparison.
    for (const Good& g :
         {Good{"always", AdFill::Always()}, Good{"never", AdFill::Never()},
          Good{"every:3", AdFill::EveryNth(3)}, Good{"rate:0.25", AdFill::Rate(0.25)},
          Good{"rate:0.25:9", AdFill::Rate(0.25, 9)}}) {
        std::string error;
        const std::optional<AdFill> fill = ParseAdFill(g.text, error);
        ASSERT_TRUE(fill) << g.text;
        EXPECT_EQ(*fill, g.fill) << g.text;
    }
    // Covers a count of zero, text where a number belongs, a share on either side of 0 to 1, a
    // malformed seed and unknown words.
    for (const char* bad :
         {"every:0", "every:x", "rate:2", "rate:-1", "rate:0.5:x", "sometimes", ""}) {
        std::string error;
        EXPECT_FALSE(ParseAdFill(bad, error)) << bad;
        // The message has to quote the refused text whole, so "rate:0.5:x" appears in full and not
        // just its faulty seed.
        EXPECT_NE(error.find("\"" + std::string(bad) + "\""), std::string::npos) << error;
    }
}

TEST(AdSdkSettingsTest, ParsesKeyValueListsAllOrNothing) {
    AdSdkSettings s;
    std::string error;
    // A bare fill or load applies to all formats, and a later entry with a format's name overrides
    // it for that one. Here banner keeps never while interstitial ends on every:2, and zoneVideo
    // loads in 2 s where the others take 0.5.
    ASSERT_TRUE(ParseAdSdkSettings(
        "fill=never,interstitial.fill=every:2,load=0.5,zoneVideo.load=2,close=-1,video=4,"
        "gameId=abc",
        s, error))
        << error;
    EXPECT_EQ(s.banner.fill, AdFill::Never());
    EXPECT_EQ(s.interstitial.fill, AdFill::EveryNth(2));
    EXPECT_EQ(s.preloadInterstitial.loadSeconds, 0.5);
    EXPECT_EQ(s.zoneVideo.loadSeconds, 2);
    // A negative closing time is accepted, unlike a negative load time, which the table below
    // expects to be refused. It means that an ad does not close by itself.
    EXPECT_EQ(s.closeAfterSeconds, -1);
    EXPECT_EQ(s.videoSeconds, 4);
    EXPECT_EQ(s.videoGameId, "abc");

    struct Bad {
        const char* text;
        const char* says;
    };
    // Pairs each faulty text with a fragment its message must contain, so rewording the rest of a
    // message does not break the test.
    for (const Bad& b :
         {Bad{"load=1,foo=1", "unknown ad setting \"foo\""},
          Bad{"banner.size=3", "expected FORMAT.fill or FORMAT.load"},
          Bad{"poster.fill=never", "unknown ad format \"poster\""}, Bad{"nonsense", "has no '='"},
          Bad{"load=-1", "0 or more"}, Bad{"close=soon", "expected seconds"},
          Bad{"video.fill=every:0", "every:N"}}) {
        AdSdkSettings untouched;
        std::string why;
        EXPECT_FALSE(ParseAdSdkSettings(b.text, untouched, why)) << b.text;
        EXPECT_NE(why.find(b.says), std::string::npos) << why;
        EXPECT_EQ(untouched.banner.loadSeconds, 1) << b.text;
    }
}

TEST(AdSdkSettingsTest, FileLinesApplyInOrderAndAFaultSaysWhere) {
    testing::TempDir dir;
    const std::filesystem::path file = dir / "ads.conf";
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before it is loaded. The text mixes full-line, trailing and indented comments, a blank
    // line, spaces around separators, a '#' right after a value and a last line without a newline.
    std::ofstream(file) << "# the test networks\n"
                           "\n"
                           "fill=never, load=0.25  # all of them\n"
                           "interstitial.fill=rate:0.5:7#half\n"
                           "  # indented, and the last line has no end\n"
                           "video.fill = always";
    AdSdkSettings s;
    std::string error;
    ASSERT_TRUE(LoadAdSdkSettingsFile(file, s, error)) << error;
    EXPECT_EQ(s.banner.fill, AdFill::Never());
    EXPECT_EQ(s.interstitial.fill, AdFill::Rate(0.5, 7));
    EXPECT_EQ(s.video.loadSeconds, 0.25);
    // The first setting line turned all formats to never; this later line overrides that for video
    // alone, while video's load time of 0.25 still comes from the earlier one.
    EXPECT_EQ(s.video.fill, AdFill::Always());

    // Opening the file again truncates it, so these two lines replace the earlier text. The fault
    // is on the second line, and line numbers in messages count from 1.
    std::ofstream(file) << "fill=always\n"
                           "interstitial.fill=sometimes\n";
    AdSdkSettings untouched;
    EXPECT_FALSE(LoadAdSdkSettingsFile(file, untouched, error));
    EXPECT_NE(error.find("ads.conf:2: "), std::string::npos) << error;
    EXPECT_NE(error.find("sometimes"), std::string::npos) << error;
    EXPECT_EQ(untouched.banner.fill, AdFill::Always()) << "nothing of a refused file applies";
    EXPECT_EQ(untouched.banner.loadSeconds, 1);

    AdSdkSettings none;
    EXPECT_TRUE(LoadAdSdkSettingsFile(dir / "missing.conf", none, error)) << "no file, no change";
}

TEST(AdRuntimeTest, TimersRunInDueOrderAndNeverInsideTheCall) {
    testing::Harness h;
    // This runtime is separate from the one the world holds as a service, so its clock moves only
    // through the Advance calls below.
    AdRuntime r(h.world);
    Lines ran;
    r.After(2, [&] { ran.push_back("b"); });
    r.After(1, [&] { ran.push_back("a"); });
    // Even a delay of zero waits for the next Advance. Code that sets a timer can therefore finish
    // its own work before the callback runs.
    r.After(0, [&] { ran.push_back("now"); });
    r.After(1, [&] { ran.push_back("a2"); });
    EXPECT_TRUE(ran.empty());
    // A timer due exactly at the new time runs, so both 1 s timers go now, in the order they were
    // added. The 2 s timer was added first but waits, since due time comes before order of adding.
    r.Advance(1);
    EXPECT_EQ(ran, (Lines{"now", "a", "a2"}));
    r.Advance(5);
    EXPECT_EQ(ran, (Lines{"now", "a", "a2", "b"}));
    EXPECT_EQ(r.pendingTimers(), 0u);
}

TEST(AdRuntimeTest, FlushDeliversOnlyWhatWasQueuedWhenItBegan) {
    testing::Harness h;
    AdRuntime r(h.world);
    Lines got;
    r.Post([&] {
        got.push_back("first");
        // Posting from inside a delivery leaves the new entry for the next Flush. Otherwise a
        // callback that keeps posting could hold a single Flush for ever.
        r.Post([&] { got.push_back("queued by a delivery"); });
    });
    r.Post([&] { got.push_back("second"); });
    // Flush returns how many deliveries it made: two here, then one for the entry queued
    // meanwhile.
    EXPECT_EQ(r.Flush(), 2u);
    EXPECT_EQ(got, (Lines{"first", "second"}));
    EXPECT_EQ(r.Flush(), 1u);
    EXPECT_EQ(got.back(), "queued by a delivery");
}

class TestModeSdkTest : public ::testing::Test {
protected:
    // Gives all formats a 0.5 s load and both videos and other ads a 2 s showing, so in these
    // tests advancing 1 s covers a load and 2.1 s covers a show.
    TestModeSdkTest() {
        AdSdkSettings& s = sdks.settings();
        for (AdFormatBehaviour* f : {&s.banner, &s.native, &s.interstitial, &s.video,
                                     &s.rewardedVideo, &s.zoneVideo, &s.preloadInterstitial})
            f->loadSeconds = 0.5;
        s.closeAfterSeconds = 2;
        s.videoSeconds = 2;
    }
    // Members are initialised in the order they are declared, and both references below come from
    // this harness. It has to stay first.
    testing::Harness h;
    AdSdks& sdks = h.world.Service<AdSdks>();
    TestModeBannerSdk& banner = sdks.testBanner();
};

TEST_F(TestModeSdkTest, ViewEventsComeInTheFrameLoopAndNotForDestroyedViews) {
    Lines heard;
    auto record = [&](const char* what) {
        // The label is captured by value because record's parameter is gone by the time the
        // callback runs; heard outlives the callbacks and is captured by reference.
        return [&heard, what](AdViewId, const AdEventArgs& a) {
            heard.push_back(what + (a.message.empty() ? "" : ": " + a.message));
        };
    };
    const AdViewId kept = banner.CreateBannerView("unit", kAdSizeBanner, AdPosition::Bottom);
    const AdViewId dropped = banner.CreateBannerView("unit", kAdSizeBanner, AdPosition::Top);
    const AdViewId nameless = banner.CreateNativeExpressView("", {360, 250}, AdPosition::Top);
    for (AdViewId v : {kept, dropped, nameless}) {
        banner.Subscribe(v, {record("loaded"), record("failed"), nullptr, nullptr, nullptr});
        banner.LoadAd(v, {});
    }
    // Still short of the 0.5 s load time, so no load has landed yet.
    h.Advance(0.45);
    EXPECT_TRUE(heard.empty());
    sdks.runtime().Advance(0.1);  // loads land on the SDK clock...
    EXPECT_TRUE(banner.Find(kept)->loaded);
    EXPECT_TRUE(heard.empty());  // ...and are heard in the next frame
    // This view has loaded too and its event is waiting for the frame. Destroying it must silence
    // that event, which is why a single "loaded" is heard below and not two.
    banner.Destroy(dropped);
    h.Step();
    EXPECT_EQ(heard, (Lines{"loaded", "failed: No ad unit id"}));

    // The destroyed view and the one that failed to load are not shown. The position tells that
    // the one left is the view that was kept.
    ASSERT_EQ(sdks.ShownViews().size(), 1u);
    EXPECT_EQ(sdks.ShownViews()[0].position, AdPosition::Bottom);
    banner.Hide(kept);
    EXPECT_TRUE(sdks.ShownViews().empty());
}

TEST_F(TestModeSdkTest, InterstitialsLoadOnceAndShowOnce) {
    sdks.settings().interstitial.fill = AdFill::EveryNth(2);
    const InterstitialId first = banner.CreateInterstitial("unit");
    banner.LoadAd(first, {});
    h.Advance(1);
    EXPECT_FALSE(banner.IsLoaded(first));  // request 1 of every:2
    EXPECT_EQ(banner.Find(first)->stage, TestModeBannerSdk::Stage::Failed);

    const InterstitialId second = banner.CreateInterstitial("unit");
    banner.LoadAd(second, {});
    banner.LoadAd(second, {});  // already loading: refused
    // One request for the first ad and one for the second. A refused LoadAd must not count, or it
    // would also shift which requests every:2 fills.
    EXPECT_EQ(banner.interstitialLoadsRequested(), 2);
    h.Advance(1);
    ASSERT_TRUE(banner.IsLoaded(second));
    banner.Show(second);
    // The ad is spent as soon as it goes on screen, not when it closes.
    EXPECT_FALSE(banner.IsLoaded(second));
    ASSERT_NE(sdks.fullScreen(), nullptr);
    EXPECT_TRUE(CloseFullScreenAd(h.world));
    banner.Show(second);  // spent
    EXPECT_EQ(sdks.fullScreen(), nullptr);
    EXPECT_EQ(sdks.runtime().fullScreenShows(), 1);
}

TEST_F(TestModeSdkTest, OneFullScreenAdAtATimeClosedByTimeOrByThePlayer) {
    const InterstitialId a = banner.CreateInterstitial("a");
    const InterstitialId b = banner.CreateInterstitial("b");
    banner.LoadAd(a, {});
    banner.LoadAd(b, {});
    h.Advance(1);
    banner.Show(a);
    // A refused Show must not use up the ad, since b is shown later without another load.
    banner.Show(b);  // refused while a shows; b stays ready
    EXPECT_EQ(sdks.fullScreen()->adUnit, "a");
    EXPECT_TRUE(banner.IsLoaded(b));
    // Just short of the 2 s closing time; the next 0.2 s bring the clock to 2.1 and past it.
    AdvanceAdClock(h.world, 1.9);
    EXPECT_TRUE(FullScreenAdShowing(h.world));
    AdvanceAdClock(h.world, 0.2);
    EXPECT_FALSE(FullScreenAdShowing(h.world));

    // b was loaded before this change, so its staying open shows that the closing time is read
    // when an ad is shown, not when it loads.
    sdks.settings().closeAfterSeconds = -1;
    banner.Show(b);
    EXPECT_EQ(sdks.fullScreen()->closesAt, -1);
    AdvanceAdClock(h.world, 600);
    EXPECT_TRUE(FullScreenAdShowing(h.world));
    EXPECT_TRUE(CloseFullScreenAd(h.world));
    // The result tells whether there was an ad to close; the slot is already empty here.
    EXPECT_FALSE(CloseFullScreenAd(h.world));
}

TEST_F(TestModeSdkTest, VideoResultsFollowHowLongItWasWatched) {
    TestModeVideoSdk& video = sdks.testVideo();
    std::vector<VideoShowResult> results;
    auto record = [&](VideoShowResult r) { results.push_back(r); };
    video.Show(TestModeVideoSdk::kRewardedPlacement, record);  // before the first frame
    h.Step();
    EXPECT_EQ(results, std::vector<VideoShowResult>{VideoShowResult::Failed});

    h.Advance(1);
    ASSERT_TRUE(video.IsReady(TestModeVideoSdk::kRewardedPlacement));
    video.Show(TestModeVideoSdk::kRewardedPlacement, record);
    // Closing a 2 s video after 1 s makes the result Skipped. The earlier Failed is still the one
    // entry until a frame delivers the new result.
    AdvanceAdClock(h.world, 1);
    CloseFullScreenAd(h.world);
    EXPECT_EQ(results.size(), 1u);  // heard in the frame loop
    h.Step();
    EXPECT_EQ(results.back(), VideoShowResult::Skipped);

    h.Advance(1);  // a new video loads after each show
    ASSERT_TRUE(video.IsReady(TestModeVideoSdk::kRewardedPlacement));
    video.Show(TestModeVideoSdk::kRewardedPlacement, record);
    h.Advance(2.1);  // closes by itself at the video's end
    EXPECT_EQ(results.back(), VideoShowResult::Finished);
    // The first Show failed and does not count as a show. Loads come to three: the initial one and
    // one after each of the two shows.
    EXPECT_EQ(video.shows(TestModeVideoSdk::kRewardedPlacement), 2);
    EXPECT_EQ(video.loadsRequested(TestModeVideoSdk::kRewardedPlacement), 3);
    EXPECT_FALSE(video.IsReady("unknownPlacement"));
}

TEST_F(TestModeSdkTest, ZonesLoadWhenConfiguredAndOnlyWithAnAppId) {
    TestModeZoneVideoSdk& zones = sdks.testZoneVideo();
    std::vector<bool> finished;
    zones.SetVideoFinishedCallback([&](bool shown) { finished.push_back(shown); });
    zones.Configure("version:1,store:google", "", {"z1"});
    h.Advance(1);
    EXPECT_FALSE(zones.IsVideoAvailable("z1"));  // no app id: nothing comes

    zones.Configure("version:1,store:google", "app", {"z1", "z2"});
    zones.Configure("version:1,store:google", "app", {"z1", "z2"});  // loads under way: none more
    h.Advance(1);
    EXPECT_TRUE(zones.IsVideoAvailable("z1"));
    EXPECT_TRUE(zones.IsVideoAvailable("z2"));
    // Configurations are recorded even when they start no load, so the one without an app id and
    // the repeated one both count.
    EXPECT_EQ(zones.configurations().size(), 3u);

    zones.ShowVideo("z3");  // nothing there
    zones.ShowVideo("z1");
    EXPECT_FALSE(zones.IsVideoAvailable("z1"));
    h.Advance(2.1);
    // The unknown zone reports false and z1 reports true once its video has ended. Showing a zone
    // without a video therefore still calls back.
    EXPECT_EQ(finished, (std::vector<bool>{false, true}));
    h.Advance(1);
    EXPECT_TRUE(zones.IsVideoAvailable("z1"));  // the next one loaded after the show
}

TEST_F(TestModeSdkTest, PreloadEventsGoByMessageToTheNamedObject) {
    TestModePreloadSdk& preload = sdks.testPreload();
    auto& receiver = h.Object("Kit").AddComponent<PreloadEventRecorder>();
    auto& bystander = h.Object("Other").AddComponent<PreloadEventRecorder>();
    preload.PreloadInterstitial();  // before Initialize: ignored
    EXPECT_EQ(preload.preloadsRequested(), 0);

    preload.Initialize();
    preload.SetEventReceiver("Kit");
    // The two requests below are numbers 1 and 2 of this rule, giving one failure and then one
    // load. The call made before Initialize must not have been counted.
    sdks.settings().preloadInterstitial.fill = AdFill::EveryNth(2);
    preload.PreloadInterstitial();
    preload.PreloadInterstitial();
    h.Advance(1);
    EXPECT_EQ(receiver.events, (Lines{"LOADINTERFAILED", "LOADEDINTER"}));
    ASSERT_TRUE(preload.HasPreloadedInterstitial());

    preload.ShowPreloadedInterstitial();
    EXPECT_FALSE(preload.HasPreloadedInterstitial());
    h.Advance(2.1);
    EXPECT_EQ(receiver.events,
              (Lines{"LOADINTERFAILED", "LOADEDINTER", "DISPLAYEDINTER", "HIDDENINTER"}));
    EXPECT_TRUE(bystander.events.empty());

    preload.SetEventReceiver("Nobody");
    preload.PreloadInterstitial();
    h.Advance(1);
    EXPECT_EQ(receiver.events.size(), 4u);
    // This is request 3 of every:2, so it fails. The event is still recorded as sent although no
    // object has that name, and the former receiver hears nothing more.
    EXPECT_EQ(preload.eventsSent().back(), "LOADINTERFAILED");
}

TEST_F(TestModeSdkTest, AppLoopHoldsFramesOnlyWhileAFullScreenAdShows) {
    RunAppFrame(h.world, testing::Harness::kFrame);
    EXPECT_EQ(h.world.time().frameCount, 1);
    const InterstitialId i = banner.CreateInterstitial("unit");
    banner.LoadAd(i, {});
    h.Advance(1);
    banner.Show(i);
    const int64_t frame = h.world.time().frameCount;
    // The cast is unchecked and relies on the harness world running with NullAudioBackend, whose
    // listenerPaused field is read after the passes below.
    const auto& sound = static_cast<const NullAudioBackend&>(h.world.Service<Audio>().backend());
    for (int k = 0; k < 60; ++k) RunAppFrame(h.world, testing::Harness::kFrame);
    EXPECT_EQ(h.world.time().frameCount, frame);
    EXPECT_TRUE(FullScreenAdShowing(h.world));
    EXPECT_TRUE(sound.listenerPaused) << "the game's sounds play on under the ad";
    // The first 60 passes covered about half of the ad's 2 s. These 61 take it just past the end,
    // so the last of them can run game frames again and the sound resumes.
    for (int k = 0; k < 61; ++k) RunAppFrame(h.world, testing::Harness::kFrame);
    EXPECT_FALSE(FullScreenAdShowing(h.world));
    EXPECT_GT(h.world.time().frameCount, frame);
    EXPECT_FALSE(sound.listenerPaused);
}

}  // namespace
}  // namespace siren
