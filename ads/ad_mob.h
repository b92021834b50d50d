// The kit's adapter over the banner, native and interstitial network: at
// most one banner, one native ad, one interstitial and one house
// interstitial at a time. Development builds mark the team's test devices on
// every request, so the phones on the desk never count as real traffic.
//
// A plain object owned by the kit. A copy (a template copy of the kit
// object) is a fresh adapter: it keeps the settings and none of the views.
#pragma once

#include <string>

#include "ads/networks/banner_sdk.h"

namespace siren {

class World;

class AdMob {
public:
    AdMob() = default;
    AdMob(const AdMob& other);
    AdMob& operator=(const AdMob&) = delete;
    ~AdMob();  // takes its views and interstitials off the network

    void Bind(World& world, BannerAdSdk& sdk);
    [[nodiscard]] bool bound() const { return sdk_ != nullptr; }

    void RequestBanner(const std::string& adID, AdSize adSize, AdPosition adPosition);
    void ShowAdmobBanner();
    void HideAdmobBanner();
    void RequestNativeExpressAdView(const std::string& adID, AdPosition adPosition);
    void ShowAdmobNative();
    void HideAdmobNative();
    void RequestInterstitial(const std::string& adUnitId);
    void RequestHouseInterstitial(const std::string& adUnitId);
    [[nodiscard]] bool ShowInterstitial();
    [[nodiscard]] bool ShowHouseInterstitial();

    void HandleOnAdLoaded(AdViewId sender, const AdEventArgs& args);
    void HandleOnAdLoadedNative(AdViewId sender, const AdEventArgs& args);
    void HandleOnAdFailedToLoad(AdViewId sender, const AdEventArgs& args);
    void HandleOnAdOpened(AdViewId sender, const AdEventArgs& args);
    void HandleOnAdClosed(AdViewId sender, const AdEventArgs& args);
    void HandleOnAdLeavingApplication(AdViewId sender, const AdEventArgs& args);

    static constexpr AdSize kNativeSize{360, 250};

    AdViewId bannerView;
    AdViewId nativeExpressAdView;
    InterstitialId interstitial;
    InterstitialId houseInterstitial;
    bool hideNative = false;
    std::string note5 = "CD99A74A271F82D59894BF8C31E51ED8";
    std::string lgg2 = "43095128E25016F36EEF5DC939FB5CB1";
    std::string s6 = "96f2fed098b7ba937a30a60afd9faab24";
    std::string tab = "D3907EC0689B9203799363ABE88EF9A1";
    std::string lgg3 = "397E21D9DA2430482E4AEBF4011953B3";
    std::string lgg3b = "E5C4F2507EB29A0A5B3BA9CC9B944C4B";

private:
    [[nodiscard]] AdRequest BuildRequest() const;
    [[nodiscard]] AdViewEvents ViewEvents(bool native);
    InterstitialId Replace(InterstitialId old, const std::string& adUnitId);
    [[nodiscard]] bool ShowOne(InterstitialId which);

    World* world_ = nullptr;
    BannerAdSdk* sdk_ = nullptr;
};

}  // namespace siren
