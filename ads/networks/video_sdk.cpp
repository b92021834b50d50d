/*
 * Simulates a video network whose placements reload themselves. Begin starts a load for each
 * placement; Load waits, asks the fill decider, and either marks the placement Ready or schedules
 * another try. Show spends a Ready placement, and closing the ad queues the result and calls Load
 * again, which completes the cycle. The stage kept per placement decides what IsReady and Show
 * answer.
 */
#include "ads/networks/video_sdk.h"

#include <algorithm>

#include "platform/core/log.h"

namespace siren {

// Creates both placements up front, still Empty. Lookups elsewhere use find, so an unknown name is
// not ready and counts 0 instead of adding an entry.
TestModeVideoSdk::TestModeVideoSdk(AdRuntime& runtime) : runtime_(runtime) {
    for (std::string_view name : {kDefaultPlacement, kRewardedPlacement})
        placements_[std::string(name)];
}

void TestModeVideoSdk::Begin() {
    if (begun_) return;
    begun_ = true;
    for (auto& [name, placement] : placements_) Load(name);
}

const AdFormatBehaviour& TestModeVideoSdk::BehaviourOf(std::string_view placement) const {
    return placement == kRewardedPlacement ? runtime_.settings().rewardedVideo
                                           : runtime_.settings().video;
}

void TestModeVideoSdk::Load(const std::string& name) {
    Placement& p = placements_[name];
    p.stage = Stage::Loading;
    ++p.loads;
    runtime_.After(BehaviourOf(name).loadSeconds, [this, name] {
        Placement& loading = placements_[name];
        if (loading.fill.Next(BehaviourOf(name).fill)) {
            loading.stage = Stage::Ready;
            return;
        }
        // No fill: the network tries again by itself, at least a second later.
        loading.stage = Stage::Empty;
        // A load time of 0.2 s gives a retry after 1 s, and one of 3 s a retry after 3 s. The
        // floor keeps a zero load time from retrying without a pause.
        runtime_.After(std::max(1.0, BehaviourOf(name).loadSeconds), [this, name] {
            if (placements_[name].stage == Stage::Empty) Load(name);
        });
    });
}

bool TestModeVideoSdk::IsReady(std::string_view placement) const {
    auto it = placements_.find(placement);
    return it != placements_.end() && it->second.stage == Stage::Ready;
}

void TestModeVideoSdk::Show(std::string_view placement, ResultCallback onResult) {
    auto it = placements_.find(placement);
    // Queued rather than called directly, so the caller's callback does not run inside Show. The
    // queued function holds its own copy, because onResult is gone once Show returns.
    auto fail = [this, &onResult] {
        if (onResult) runtime_.Post([onResult] { onResult(VideoShowResult::Failed); });
    };
    if (it == placements_.end() || it->second.stage != Stage::Ready) {
        Log::Warning("Test ads: video placement \"" + std::string(placement) +
                     "\" is not ready; ask IsReady first.");
        fail();
        return;
    }
    FullScreenAd ad;
    ad.network = "video";
    ad.format = placement == kRewardedPlacement ? "rewarded video" : "video";
    ad.adUnit = std::string(placement);
    ad.videoSeconds = runtime_.settings().videoSeconds;
    const std::string name(placement);
    const double length = ad.videoSeconds;
    const bool opened = runtime_.OpenFullScreen(
        std::move(ad), [this, name, length, onResult](double shownFor, bool) {
            // With a 15 s video, closing at 9 s gives Skipped and closing at 15 s or later gives
            // Finished.
            const VideoShowResult result =
                shownFor >= length ? VideoShowResult::Finished : VideoShowResult::Skipped;
            if (onResult) runtime_.Post([onResult, result] { onResult(result); });
            Load(name);
        });
    if (!opened) {
        Log::Warning("Test ads: another full-screen ad is showing; the video is not shown.");
        fail();
        return;
    }
    // Spent only after a successful opening; a refused show leaves the placement Ready.
    it->second.stage = Stage::Empty;
    ++it->second.shows;
}

int TestModeVideoSdk::shows(std::string_view placement) const {
    auto it = placements_.find(placement);
    return it == placements_.end() ? 0 : it->second.shows;
}

int TestModeVideoSdk::loadsRequested(std::string_view placement) const {
    auto it = placements_.find(placement);
    return it == placements_.end() ? 0 : it->second.loads;
}

}  // namespace siren
