/*
 * Simulates a preloading interstitial network in test mode. PreloadInterstitial settles the fill
 * after the configured delay, ShowPreloadedInterstitial spends what was filled, and both report
 * through Send, which queues event strings for the object named as receiver. Initialize has to
 * come before a preload, or the request is dropped with a warning.
 */
#include "ads/networks/preload_sdk.h"

#include "platform/core/log.h"
#include "platform/core/world.h"

namespace siren {

void TestModePreloadSdk::Initialize() {
    initialized_ = true;
    ++initializations_;
}

void TestModePreloadSdk::Send(std::string event) {
    runtime_.Post([this, event = std::move(event)] {
        // Recorded at delivery, so eventsSent() does not show an event until the queue has run it.
        sent_.push_back(event);
        // Found by name when delivered, like any by-name message.
        if (GameObject* target = runtime_.world().Find(receiver_))
            target->SendMessage(kEventOp, Arg(event), false);
    });
}

void TestModePreloadSdk::PreloadInterstitial() {
    if (!initialized_) {
        Log::Warning("Test ads: preload before Initialize; the preloading network ignores it.");
        return;
    }
    ++preloads_;
    runtime_.After(runtime_.settings().preloadInterstitial.loadSeconds, [this] {
        if (fill_.Next(runtime_.settings().preloadInterstitial.fill)) {
            preloaded_ = true;
            Send("LOADEDINTER");
        } else {
            Send("LOADINTERFAILED");
        }
    });
}

void TestModePreloadSdk::ShowPreloadedInterstitial() {
    if (!preloaded_) {
        Log::Warning("Test ads: no preloaded interstitial to show; ask first.");
        return;
    }
    FullScreenAd ad;
    ad.network = "preload";
    ad.format = "interstitial";
    if (!runtime_.OpenFullScreen(std::move(ad), [this](double, bool) { Send("HIDDENINTER"); })) {
        Log::Warning("Test ads: another full-screen ad is showing; the interstitial is not shown.");
        return;
    }
    // Cleared once the ad has opened: when OpenFullScreen refuses, the interstitial stays
    // preloaded for a later show.
    preloaded_ = false;
    Send("DISPLAYEDINTER");
}

}  // namespace siren
