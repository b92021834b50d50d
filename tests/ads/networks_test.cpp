// The video, rewarded, zone-video and preloading networks as the kit uses
// them, and their callbacks.
#include <gtest/gtest.h>

#include "tests/ads/kit_fixture.h"

namespace siren::testing {
namespace {

using Lines = std::vector<std::string>;

// Builds a sequence from the given networks with skipFirst off. The tests here pass a single
// network, so the outcome of an attempt rests on that network alone.
AdSequence Naming(std::vector<AdNetwork> list) {
    AdSequence s;
    s.adSequence = std::move(list);
    s.skipFirst = false;
    return s;
}

class NetworksTest : public KitTest {
protected:
    // The object's name matters: rewards go to "Game Manager", and a recorder on an object with
    // another name receives nothing.
    RewardRecorder& AddGameManager() {
        return h.Object("Game Manager").AddComponent<RewardRecorder>();
    }
};

TEST_F(NetworksTest, VideoNotReadyStillLogsTheGameIdAndReportsFalse) {
    // Has to be set before the kit is built and the frames run, so that the network's first load
    // already goes unfilled.
    settings().video.fill = AdFill::Never();
    settings().videoGameId = "1234567";
    ZentaSdk& kit = BuildKit();
    h.Step(2);
    EXPECT_FALSE(kit.ShowVideoAd());
    EXPECT_EQ(LogTexts(), Lines{"Video ads game id: 1234567"});
    EXPECT_EQ(sdks().fullScreen(), nullptr);

    // The new rule takes effect at the network's next load, with no call from the kit in between.
    settings().video.fill = AdFill::Always();
    h.Advance(1.1);  // the network retries by itself
    h.log.Clear();
    EXPECT_TRUE(kit.ShowVideoAd());
    EXPECT_EQ(LogTexts(), Lines{"Video ads game id: 1234567"});
    ASSERT_NE(sdks().fullScreen(), nullptr);
    EXPECT_EQ(sdks().fullScreen()->format, "video");
}

TEST_F(NetworksTest, RewardedResultsAreLoggedAndReportedToTheGameManager) {
    struct Case {
        VideoShowResult result;
        Lines lines;
        LogLevel level;
        Lines messages;
    };
    // The last case is a value outside the three named results. It must fall through without a log
    // line or a message, and not be taken for a success or a failure.
    for (const Case& c : {Case{VideoShowResult::Finished,
                               {"The ad was successfully shown."},
                               LogLevel::Info,
                               {"RewardDone"}},
                          Case{VideoShowResult::Skipped,
                               {"The ad was skipped before reaching the end."},
                               LogLevel::Info,
                               {}},
                          Case{VideoShowResult::Failed,
                               {"The ad failed to be shown."},
                               LogLevel::Error,
                               {"RewardFailed"}},
                          Case{VideoShowResult(7), {}, LogLevel::Info, {}}}) {
        SCOPED_TRACE(int(c.result));
        // Each case gets a world of its own, so the log and the manager's messages hold nothing
        // from the case before. That world needs its own Observe call for the trace to be
        // recorded.
        Harness run;
        ZentaSdk& kit = BuildKitIn(run.world);
        Observe(run.world);
        RewardRecorder& manager = run.Object("Game Manager").AddComponent<RewardRecorder>();
        run.log.Clear();
        // This list belongs to the fixture and outlives the loop's harness, so without clearing it
        // would carry "RewardDone" into the next case.
        calls.clear();
        kit.HandleShowResult(c.result);
        EXPECT_EQ(run.log.Texts(), c.lines);
        // The unknown result logs nothing, so there is no first line whose level could be read.
        if (!c.lines.empty()) {
            EXPECT_EQ(run.log.lines()[0].level, c.level);
        }
        EXPECT_EQ(manager.received, c.messages);
        EXPECT_EQ(calls, c.messages) << "the trace shows the message sent";
    }
}

TEST_F(NetworksTest, RewardFinishedWithoutAGameManagerOnlyLogs) {
    ZentaSdk& kit = BuildKit();
    // A recorder under another name is present, so the missing message is due to the name and not
    // to a lack of handlers.
    h.Object("Other").AddComponent<RewardRecorder>();
    h.log.Clear();
    calls.clear();
    kit.HandleShowResult(VideoShowResult::Finished);
    EXPECT_EQ(LogTexts(), Lines{"The ad was successfully shown."});
    EXPECT_TRUE(calls.empty()) << "nothing was sent";
}

TEST_F(NetworksTest, RewardedVideoSkippedByThePlayerCountsAsShownAndGrantsNothing) {
    settings().closeAfterSeconds = -1;  // only the player closes it
    settings().videoSeconds = 5;
    RewardRecorder& manager = AddGameManager();
    ZentaSdk& kit = BuildKit([](ZentaSdk& k) {
        k.adSequences = {Naming({AdNetwork::REWARDEDVIDEOADS})};
        // The fail-over must stay unused. A skipped video still counts as shown, so the attempts
        // below hold one successful entry and no second network.
        k.adSequences[0].failOver = AdNetwork::ZENTAINTERSTITIAL;
    });
    EXPECT_FALSE(kit.isRewardedVideoAvailable());
    h.Step();
    EXPECT_TRUE(kit.isRewardedVideoAvailable());
    h.log.Clear();

    kit.ShowSequence(0);
    EXPECT_EQ(attempts, Lines{"rotation REWARDEDVIDEOADS true"});
    ASSERT_NE(sdks().fullScreen(), nullptr);
    EXPECT_EQ(sdks().fullScreen()->format, "rewarded video");
    // Two seconds into a 5 s video, so the player's closing it comes before the end.
    h.Advance(2);
    EXPECT_TRUE(CloseFullScreenAd(h.world));
    h.Step();
    EXPECT_TRUE(h.log.Contains("The ad was skipped before reaching the end."));
    EXPECT_FALSE(h.log.Contains("The ad was successfully shown."));
    EXPECT_TRUE(manager.received.empty());
    EXPECT_EQ(Overlays(), Lines{"ZentaCrossPromo:0"});
}

TEST_F(NetworksTest, RewardedVideoWatchedToTheEndSendsRewardDone) {
    RewardRecorder& manager = AddGameManager();
    ZentaSdk& kit = BuildKit();
    h.Step();
    ASSERT_TRUE(kit.ShowRewardedVideoAd());
    h.Advance(1.5);  // closes by itself after a second, the video's length
    EXPECT_EQ(sdks().fullScreen(), nullptr);
    EXPECT_EQ(manager.received, Lines{"RewardDone"});
}

TEST_F(NetworksTest, RewardedVideoNotReadyReturnsFalseSilently) {
    settings().rewardedVideo.fill = AdFill::Never();
    ZentaSdk& kit = BuildKit();
    h.Step();
    // Drops what building the kit logged, so the empty log speaks for the attempt alone.
    // ShowVideoAd differs here: it logs its game id even when no video is ready.
    h.log.Clear();
    EXPECT_FALSE(kit.ShowRewardedVideoAd());
    EXPECT_TRUE(LogTexts().empty());
}

TEST_F(NetworksTest, ZoneWithoutVideoIsConfiguredAgainOnEveryAttempt) {
    settings().zoneVideo.fill = AdFill::Never();
    ZentaSdk& kit = BuildKit([](ZentaSdk& k) { k.adSequences = {Naming({AdNetwork::ADCOLONY})}; });
    h.Step();
    h.log.Clear();
    for (int i = 0; i < 3; ++i) {
        // An attempt without a video configures the zones and registers the callback again before
        // it reports false, which gives two log lines per attempt.
        EXPECT_FALSE(kit.ShowAdColonyInterstitial());
        h.Step();
    }
    EXPECT_EQ(LogTexts(), (Lines{"AdColony Configured", "AdColony: Video Not Available",
                                 "AdColony Configured", "AdColony: Video Not Available",
                                 "AdColony Configured", "AdColony: Video Not Available"}));
    const TestModeZoneVideoSdk& zones = sdks().testZoneVideo();
    // One configuration from initialisation and three from the attempts make 4, and the callback
    // registrations keep step with them.
    EXPECT_EQ(zones.configurations().size(), 4u);  // one at initialisation
    EXPECT_EQ(zones.callbackRegistrations(), 4);
}

TEST_F(NetworksTest, ZoneVideoPlaysAndItsFinishedCallbackArrivesAfterItCloses) {
    ZentaSdk& kit = BuildKit([](ZentaSdk& k) { k.adSequences = {Naming({AdNetwork::ADCOLONY})}; });
    h.Step();
    h.log.Clear();
    EXPECT_TRUE(kit.ShowAdColonyInterstitial());
    // With a video ready, the attempt goes straight to playing: no "AdColony Configured" line
    // appears.
    EXPECT_EQ(LogTexts(), Lines{"Play AdColony Video"});
    EXPECT_EQ(sdks().fullScreen()->adUnit, "gp-zone");
    h.Advance(1.5);
    EXPECT_EQ(LogTexts(), (Lines{"Play AdColony Video", "AdColony: On Video Finished"}));
}

TEST_F(NetworksTest, PreloadingNetworkEventsChooseTheirAction) {
    struct Case {
        std::string event;
        Lines lines;
        int newPreloads;
    };
    for (const Case& c : {
             // Some events are recognised inside longer text: "xHIDDENINTERy" still counts as
             // HIDDENINTER. LOADINTERFAILED must match exactly, so a trailing 2 makes it unknown.
             // When two names are present DISPLAYEDINTER wins, and the preload that HIDDENINTER
             // would start does not happen. The log gets the recognised name, not the text
             // received.
             Case{"DISPLAYEDINTER", {"DISPLAYEDINTER"}, 0},
             Case{"xHIDDENINTERy", {"HIDDENINTER", "Initializeaplovin"}, 1},
             Case{"LOADEDINTER:1", {"LOADEDINTER"}, 0},
             Case{"LOADINTERFAILED", {"LOADINTERFAILED"}, 0},
             Case{"LOADINTERFAILED2", {}, 0},
             Case{"DISPLAYEDINTER HIDDENINTER", {"DISPLAYEDINTER"}, 0},
             Case{"SOMETHINGELSE", {}, 0},
         }) {
        SCOPED_TRACE(c.event);
        Harness run;
        ZentaSdk& kit = BuildKitIn(run.world);
        // Counts from here because building the kit may already have asked for a preload; the case
        // is about the requests its event adds.
        const int before = run.world.Service<AdSdks>().testPreload().preloadsRequested();
        run.log.Clear();
        kit.onAppLovinEventReceived(c.event);
        EXPECT_EQ(run.log.Texts(), c.lines);
        EXPECT_EQ(run.world.Service<AdSdks>().testPreload().preloadsRequested() - before,
                  c.newPreloads);
    }
}

TEST_F(NetworksTest, PreloadedInterstitialShowsAndIsReplacedOnceHidden) {
    ZentaSdk& kit = BuildKit([](ZentaSdk& k) { k.adSequences = {Naming({AdNetwork::APPLOVIN})}; });
    EXPECT_FALSE(kit.ShowApplovin());  // the preload has not landed yet
    h.Step();
    EXPECT_TRUE(h.log.Contains("LOADEDINTER"));  // by message, to the kit's object
    h.log.Clear();

    EXPECT_TRUE(kit.ShowApplovin());
    EXPECT_EQ(LogTexts(), Lines{"showApplovin"});
    // A refused show does not ask for a replacement. That comes from HIDDENINTER, so the request
    // count stays at 1 until the ad on screen has closed.
    EXPECT_FALSE(kit.ShowApplovin());  // spent, and no new preload asked for here
    EXPECT_EQ(sdks().testPreload().preloadsRequested(), 1);

    // Long enough for the whole chain: the ad closes, HIDDENINTER makes the kit preload again, and
    // the new ad lands and can be shown.
    h.Advance(1.5);
    EXPECT_EQ(LogTexts(), (Lines{"showApplovin", "DISPLAYEDINTER", "HIDDENINTER",
                                 "Initializeaplovin", "LOADEDINTER"}));
    EXPECT_EQ(sdks().testPreload().preloadsRequested(), 2);
    EXPECT_TRUE(kit.ShowApplovin());
}

TEST_F(NetworksTest, FailedPreloadIsOnlyLogged) {
    settings().preloadInterstitial.fill = AdFill::Never();
    ZentaSdk& kit = BuildKit([](ZentaSdk& k) { k.adSequences = {Naming({AdNetwork::APPLOVIN})}; });
    h.Advance(1);
    EXPECT_EQ(LogTexts(), (Lines{"Initializeaplovin", "LOADINTERFAILED"}));
    // A failure must not start another preload the way HIDDENINTER does, or an unfilled network
    // would be asked again without end.
    EXPECT_EQ(sdks().testPreload().preloadsRequested(), 1);
    EXPECT_FALSE(kit.ShowApplovin());
}

TEST_F(NetworksTest, FullScreenAdHoldsTheAppLoopUntilItCloses) {
    settings().closeAfterSeconds = 0.5;
    ZentaSdk& kit = BuildKit([](ZentaSdk& k) { k.adSequences = {Naming({AdNetwork::APPLOVIN})}; });
    h.Step();
    ASSERT_TRUE(kit.ShowApplovin());
    const int64_t frame = h.world.time().frameCount;
    int heldPasses = 0;
    // The limit of 100 passes keeps the test from hanging if the ad never closes; about 30 are
    // expected.
    while (FullScreenAdShowing(h.world) && heldPasses < 100) {
        RunAppFrame(h.world, Harness::kFrame);
        ++heldPasses;
    }
    EXPECT_EQ(h.world.time().frameCount, frame);     // no frame ran while it showed
    // Half a second at 60 passes a second is 30. The margin of one allows for rounding in the
    // summed frame times.
    EXPECT_NEAR(heldPasses, 30, 1);                  // half a second of passes
    EXPECT_FALSE(h.log.Contains("DISPLAYEDINTER"));  // game code heard nothing meanwhile
    // The first pass after the ad closes runs a game frame again, and both events that waited
    // during the show are delivered in it.
    RunAppFrame(h.world, Harness::kFrame);
    EXPECT_EQ(h.world.time().frameCount, frame + 1);
    EXPECT_TRUE(h.log.Contains("DISPLAYEDINTER"));
    EXPECT_TRUE(h.log.Contains("HIDDENINTER"));
}

}  // namespace
}  // namespace siren::testing
