#include "ads/networks/ad_sdks.h"

#include "platform/audio/audio.h"

namespace siren {

AdSdks::AdSdks(World& world)
    : world_(world),
      runtime_(world),
      banner_(runtime_),
      video_(runtime_),
      zoneVideo_(runtime_),
      preload_(runtime_) {
    order = 100;  // after the engine's own services: ad events land last in the phase
}

void AdSdks::Update() {
    video_.Begin();
    runtime_.Advance(world_.time().unscaledDeltaTime);
    runtime_.Flush();
}

std::vector<AdSdks::ShownView> AdSdks::ShownViews() const {
    std::vector<ShownView> out;
    for (const TestModeBannerSdk::View* v : banner_.views())
        if (v->onScreen()) out.push_back({v->kind, v->adUnit, v->size, v->position});
    return out;
}

bool FullScreenAdShowing(const World& world) {
    const AdSdks* sdks = world.FindService<AdSdks>();
    return sdks && sdks->fullScreen();
}

void AdvanceAdClock(World& world, double seconds) {
    if (AdSdks* sdks = world.FindService<AdSdks>()) sdks->runtime().Advance(seconds);
}

bool CloseFullScreenAd(World& world) {
    AdSdks* sdks = world.FindService<AdSdks>();
    if (!sdks || !sdks->fullScreen()) return false;
    // Recorded like a press: a playback closes it at the same point, and
    // what the close's handlers press repeats by itself.
    world.input().BeginClose(InputPress::Act::CloseAd);
    const bool closed = sdks->runtime().CloseFullScreen(true);
    world.input().EndPress();
    return closed;
}

void RunAppFrame(World& world, float unscaledDelta) {
    const bool ad = FullScreenAdShowing(world);
    if (Audio* audio = world.FindService<Audio>(); audio && audio->held() != ad) audio->SetHeld(ad);
    if (ad) {
        world.input().PassFrame(unscaledDelta);
        AdvanceAdClock(world, unscaledDelta);
    } else {
        world.Frame(unscaledDelta);
    }
}

}  // namespace siren
