/*
 * Wraps a banner ad SDK behind handles that this object owns. Bind supplies the world and the SDK
 * and has to come before any request. A request destroys the ad held in its slot, creates a new
 * one and starts loading it; the show and hide calls then act on whatever handle the slot holds.
 * Banner and native views report back through handlers bound to this object, while interstitials
 * are polled for readiness at the moment they are shown.
 */
#include "ads/ad_mob.h"

#include "platform/core/log.h"
#include "platform/core/world.h"

namespace siren {

// The handles, world_ and sdk_ keep their empty defaults. A copied handle would let two adapters
// destroy the same ad, so a copy has to be bound and make its own requests.
AdMob::AdMob(const AdMob& other)
    : hideNative(other.hideNative),
      note5(other.note5),
      lgg2(other.lgg2),
      s6(other.s6),
      tab(other.tab),
      lgg3(other.lgg3),
      lgg3b(other.lgg3b) {}

AdMob::~AdMob() {
    // Requests need the SDK, so an adapter that was never bound has no ads to take down.
    if (!sdk_) return;
    // The handlers point at this adapter: the views must not outlive it.
    if (bannerView) sdk_->Destroy(bannerView);
    if (nativeExpressAdView) sdk_->Destroy(nativeExpressAdView);
    if (interstitial) sdk_->Destroy(interstitial);
    if (houseInterstitial) sdk_->Destroy(houseInterstitial);
}

// Both are kept as plain pointers. The SDK must outlive this adapter, because the destructor still
// calls it.
void AdMob::Bind(World& world, BannerAdSdk& sdk) {
    world_ = &world;
    sdk_ = &sdk;
}

AdRequest AdMob::BuildRequest() const {
    AdRequestBuilder builder;
    if (world_->application().isDevelopmentBuild)
        for (const std::string* device : {&note5, &lgg2, &s6, &tab, &lgg3, &lgg3b})
            builder.AddTestDevice(*device);
    return builder.Build();
}

AdViewEvents AdMob::ViewEvents(bool native) {
    // Turns a member function into a callback that captures this as a raw pointer, which is why
    // the views are destroyed along with the adapter.
    auto to = [this](void (AdMob::*handler)(AdViewId, const AdEventArgs&)) {
        return [this, handler](AdViewId sender, const AdEventArgs& args) {
            (this->*handler)(sender, args);
        };
    };
    AdViewEvents e;
    e.loaded = to(native ? &AdMob::HandleOnAdLoadedNative : &AdMob::HandleOnAdLoaded);
    e.failedToLoad = to(&AdMob::HandleOnAdFailedToLoad);
    e.opening = to(&AdMob::HandleOnAdOpened);
    e.closed = to(&AdMob::HandleOnAdClosed);
    e.leavingApplication = to(&AdMob::HandleOnAdLeavingApplication);
    return e;
}

void AdMob::RequestBanner(const std::string& adID, AdSize adSize, AdPosition adPosition) {
    // Replacing the view takes the old one off the screen too.
    if (bannerView) sdk_->Destroy(bannerView);
    bannerView = sdk_->CreateBannerView(adID, adSize, adPosition);
    const AdRequest request = BuildRequest();
    // Subscribing comes before LoadAd so that even a very early load or failure event finds its
    // handler.
    sdk_->Subscribe(bannerView, ViewEvents(false));
    sdk_->LoadAd(bannerView, request);
}

void AdMob::ShowAdmobBanner() {
    if (bannerView) sdk_->Show(bannerView);
}

void AdMob::HideAdmobBanner() {
    if (bannerView) sdk_->Hide(bannerView);
}

void AdMob::RequestNativeExpressAdView(const std::string& adID, AdPosition adPosition) {
    if (nativeExpressAdView) sdk_->Destroy(nativeExpressAdView);
    nativeExpressAdView = sdk_->CreateNativeExpressView(adID, kNativeSize, adPosition);
    const AdRequest request = BuildRequest();
    sdk_->Subscribe(nativeExpressAdView, ViewEvents(true));
    sdk_->LoadAd(nativeExpressAdView, request);
}

void AdMob::ShowAdmobNative() {
    if (nativeExpressAdView) sdk_->Show(nativeExpressAdView);
}

void AdMob::HideAdmobNative() {
    if (nativeExpressAdView) sdk_->Hide(nativeExpressAdView);
}

InterstitialId AdMob::Replace(InterstitialId old, const std::string& adUnitId) {
    // The old one is dropped even while it loads or shows; an ad on screen
    // stays there until it closes.
    if (old) sdk_->Destroy(old);
    const InterstitialId fresh = sdk_->CreateInterstitial(adUnitId);
    // No events are subscribed for interstitials; ShowOne asks the SDK whether the load has
    // finished.
    sdk_->LoadAd(fresh, BuildRequest());
    return fresh;
}

void AdMob::RequestInterstitial(const std::string& adUnitId) {
    interstitial = Replace(interstitial, adUnitId);
}

void AdMob::RequestHouseInterstitial(const std::string& adUnitId) {
    houseInterstitial = Replace(houseInterstitial, adUnitId);
}

bool AdMob::ShowOne(InterstitialId which) {
    // An empty slot and an ad still loading both give false, which callers can treat as a reason
    // to try another network.
    if (!which || !sdk_->IsLoaded(which)) return false;
    sdk_->Show(which);
    return true;
}

bool AdMob::ShowInterstitial() {
    return ShowOne(interstitial);
}

bool AdMob::ShowHouseInterstitial() {
    return ShowOne(houseInterstitial);
}

void AdMob::HandleOnAdLoaded(AdViewId, const AdEventArgs&) {
    Log::Info("OnAdLoaded event received.");
}

void AdMob::HandleOnAdLoadedNative(AdViewId, const AdEventArgs&) {
    Log::Info("OnAdLoaded event received.");
    // The flag is read when a load event arrives, not at request time, so every load event hides
    // the view again while it is set.
    if (hideNative) HideAdmobNative();
}

void AdMob::HandleOnAdFailedToLoad(AdViewId, const AdEventArgs& args) {
    Log::Info("Interstitial Failed to load: " + args.message);
}

void AdMob::HandleOnAdOpened(AdViewId, const AdEventArgs&) {
    Log::Info("HandleAdOpened event received");
}

void AdMob::HandleOnAdClosed(AdViewId, const AdEventArgs&) {
    Log::Info("HandleAdClosed event received");
}

void AdMob::HandleOnAdLeavingApplication(AdViewId, const AdEventArgs&) {
    Log::Info("HandleAdLeftApplication event received");
}

}  // namespace siren
