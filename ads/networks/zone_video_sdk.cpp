/*
 * Simulates a video network organised in zones. Configure records the identifiers and starts a
 * load in each listed zone that is Empty; ShowVideo spends a Ready zone, and closing the ad
 * reports through Finished and then loads the zone again. The stage map links these steps, and
 * there is no retry after a failed fill until Configure is called again.
 */
#include "ads/networks/zone_video_sdk.h"

#include "platform/core/log.h"

namespace siren {

void TestModeZoneVideoSdk::Configure(const std::string& appVersion, const std::string& appId,
                                     const std::vector<std::string>& zoneIds) {
    configs_.push_back({appVersion, appId, zoneIds});
    for (const std::string& zone : zoneIds) {
        Stage& stage = zones_[zone];
        // A zone seen for the first time starts as Empty, the enum's zero value. Zones that are
        // Loading or Ready are left alone, so a zone listed twice in one call loads once.
        if (stage == Stage::Empty) Load(zone);
    }
}

void TestModeZoneVideoSdk::Load(const std::string& zone) {
    zones_[zone] = Stage::Loading;
    runtime_.After(runtime_.settings().zoneVideo.loadSeconds, [this, zone] {
        // An app without identifiers gets nothing, as the real network answers.
        const bool identified =
            !configs_.empty() && !configs_.back().appId.empty() && !zone.empty();
        // The identifiers are checked when the load ends, against the latest configuration. An
        // unidentified load does not consume a fill decision.
        const bool fills = identified && fill_.Next(runtime_.settings().zoneVideo.fill);
        zones_[zone] = fills ? Stage::Ready : Stage::Empty;
    });
}

void TestModeZoneVideoSdk::SetVideoFinishedCallback(FinishedCallback callback) {
    finished_ = std::move(callback);
    ++callbackRegistrations_;
}

bool TestModeZoneVideoSdk::IsVideoAvailable(std::string_view zoneId) const {
    auto it = zones_.find(zoneId);
    return it != zones_.end() && it->second == Stage::Ready;
}

void TestModeZoneVideoSdk::Finished(bool adWasShown) {
    // The callback in place at delivery is the one that hears it.
    runtime_.Post([this, adWasShown] {
        // Calls a copy, so the callback may itself replace finished_ while it runs.
        if (FinishedCallback cb = finished_) cb(adWasShown);
    });
}

void TestModeZoneVideoSdk::ShowVideo(std::string_view zoneId) {
    auto it = zones_.find(zoneId);
    if (it == zones_.end() || it->second != Stage::Ready) {
        Log::Warning("Test ads: no video in zone \"" + std::string(zoneId) +
                     "\"; ask IsVideoAvailable first.");
        Finished(false);
        return;
    }
    FullScreenAd ad;
    ad.network = "zone video";
    ad.format = "video";
    ad.adUnit = std::string(zoneId);
    ad.videoSeconds = runtime_.settings().videoSeconds;
    const std::string zone(zoneId);
    if (!runtime_.OpenFullScreen(std::move(ad), [this, zone](double, bool) {
            Finished(true);
            Load(zone);
        })) {
        Log::Warning("Test ads: another full-screen ad is showing; the zone video is not shown.");
        Finished(false);
        return;
    }
    // Reached only when the ad opened; a refused zone video stays Ready.
    it->second = Stage::Empty;
    ++shows_;
}

}  // namespace siren
