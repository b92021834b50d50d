// The four ad network SDKs of one game world, in test mode, and the hooks
// the app loop needs for them.
//
// The service advances the SDK clock by the frame's unscaled time and then
// delivers the networks' queued events, in the frame's update phase. The ad
// kit reaches the networks only through the four interfaces.
//
// Full-screen ads pause the game as on a phone: while one shows, the app
// loop runs no World::Frame at all, holds the game's sounds and only moves
// the SDK clock on:
//
//   for (;;) RunAppFrame(world, dt);   // = FullScreenAdShowing(world)
//                                      //   ? AdvanceAdClock(world, dt)
//                                      //   : world.Frame(dt)
//
// Headless runs close a full-screen ad after settings().closeAfterSeconds;
// with a negative value only the player's close button (CloseFullScreenAd)
// does. The events that a close causes reach game code in the first frame
// after it.
#pragma once

#include <string>
#include <vector>

#include "ads/networks/ad_runtime.h"
#include "ads/networks/banner_sdk.h"
#include "ads/networks/preload_sdk.h"
#include "ads/networks/video_sdk.h"
#include "ads/networks/zone_video_sdk.h"
#include "platform/core/world.h"

namespace siren {

class AdSdks : public WorldService {
public:
    static constexpr int kOrder = ServiceOrder::kAdSdks;
    explicit AdSdks(World& world);

    [[nodiscard]] BannerAdSdk& banner() { return banner_; }
    [[nodiscard]] VideoAdSdk& video() { return video_; }
    [[nodiscard]] ZoneVideoSdk& zoneVideo() { return zoneVideo_; }
    [[nodiscard]] PreloadAdSdk& preload() { return preload_; }

    // The test-mode networks, for tests and the desktop renderer.
    [[nodiscard]] TestModeBannerSdk& testBanner() { return banner_; }
    [[nodiscard]] TestModeVideoSdk& testVideo() { return video_; }
    [[nodiscard]] TestModeZoneVideoSdk& testZoneVideo() { return zoneVideo_; }
    [[nodiscard]] TestModePreloadSdk& testPreload() { return preload_; }

    [[nodiscard]] AdRuntime& runtime() { return runtime_; }
    [[nodiscard]] const AdRuntime& runtime() const { return runtime_; }
    [[nodiscard]] AdSdkSettings& settings() { return runtime_.settings(); }

    // A banner or native view on screen now.
    struct ShownView {
        TestModeBannerSdk::ViewKind kind;
        std::string adUnit;
        AdSize size;
        AdPosition position;
    };
    [[nodiscard]] std::vector<ShownView> ShownViews() const;
    [[nodiscard]] const FullScreenAd* fullScreen() const { return runtime_.fullScreen(); }

    void Update() override;

private:
    World& world_;
    AdRuntime runtime_;
    TestModeBannerSdk banner_;
    TestModeVideoSdk video_;
    TestModeZoneVideoSdk zoneVideo_;
    TestModePreloadSdk preload_;
};

// ---- The app loop's hooks.

// True while a full-screen ad is up: the app must not run World::Frame.
[[nodiscard]] bool FullScreenAdShowing(const World& world);
// Moves the SDK clock on while frames are held; delivers nothing.
void AdvanceAdClock(World& world, double seconds);
// The player's close button; false when nothing is showing.
bool CloseFullScreenAd(World& world);
// One pass of the app loop: a frame, or only the SDK clock while an ad shows.
void RunAppFrame(World& world, float unscaledDelta);

}  // namespace siren
