// The maker's ad kit: one persistent component reached through Instance().
// It picks its store's configuration, creates the house cross-promotion
// overlay, initialises the networks its sequences name, shows numbered ad
// sequences with two fail-overs, and shows and hides the banner and the
// native ad. Instance() is null while no kit object exists, and the callers
// then skip their ad calls.
//
// Every game call into the kit (the operations under "The game's calls")
// is reported to the call observer; ShowSequence also reports each network it
// tries, and what the attempt returned, to the attempt observer; the end of
// initialisation goes to the ready observer.
//
// The house overlay is whatever component of the overlay copy answers the
// by-name operation "showZentaAds" (the promo module's CrossPromo); the kit
// knows it by that name only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "ads/ad_mob.h"
#include "ads/ad_sequence.h"
#include "ads/networks/ad_sdks.h"
#include "platform/analytics/analytics_client.h"
#include "platform/core/world.h"

namespace siren {

enum class AndroidStore { Google, Amazon };
const EnumTable& SirenEnumTable(AndroidStore*);

enum class BannerSize { Banner, MediumRectangle, IABBanner, Leaderboard, SmartBanner };
const EnumTable& SirenEnumTable(BannerSize*);

// Declared for the scenes' sake; the native ad always has the adapter's size.
enum class NativeSize { Small, Medium, Large };
const EnumTable& SirenEnumTable(NativeSize*);

// One step of a sequence request, for the trace.
struct AdAttempt {
    enum class Step { SkippedFirst, Rotation, FailOver, FailOver2 };
    int sequence = -1;  // -1 outside ShowSequence
    Step step = Step::Rotation;
    AdNetwork network = AdNetwork::EMPTY;
    bool shown = false;
};
[[nodiscard]] std::string_view AdAttemptStepName(AdAttempt::Step step);

// What the kit publishes to its world's TraceEvents: every operation called
// (AdCalled), each network ShowSequence tries (AdAttempt), and once per run
// the end of initialisation with the chosen store (AdsReady).
struct AdCalled {
    std::string_view op;
    const Arg& arg;
};
struct AdsReady {
    std::string_view store;
};

class ZentaSdk : public Component {
public:
    ZentaSdk() = default;
    ZentaSdk(const ZentaSdk&) = default;
    ~ZentaSdk() override;

    // ---- Configuration, set in the scene file, in the kit's order.
    std::vector<AdSequence> adSequences;  // index = sequence id
    bool admobBanner = false;
    bool admobNative = false;
    bool hideNativeOnStart = false;
    BannerSize admobBannerSize = BannerSize::SmartBanner;
    AdPosition admobBannerPosition = AdPosition::Top;
    AdPosition admobNativePosition = AdPosition::Top;
    std::string bundleIdentifier;
    std::string supportEmail;
    AndroidStore androidStore = AndroidStore::Google;
    std::string gpMoreFunURL;
    std::string gpAdmobBannerID, gpAdmobInterstitialID, gpAdmobNativeID, gpAdmobHouseInterstitialID;
    std::string gpAdColonyAppID, gpAdColonyZoneID;
    std::string amAdmobBannerID, amAdmobInterstitialID, amAdmobNativeID, amAdmobHouseInterstitialID;
    std::string amAdColonyAppID, amAdColonyZoneID;
    // The iPhone set: kept with the configuration, never chosen.
    std::string aSMoreFunURL, aSRateUsURL, aSAdmobBannerID, aSAdmobInterstitialID, aSAdmobNativeID,
        aSAdmobHouseInterstitialID, aSAdColonyAppID, aSAdColonyZoneID;
    std::string gPAnalyticsTrackingCode;
    std::string aSAnalyticsTrackingCode;
    Ref<AnalyticsClient> googleAnalytics;  // required
    ObjectRef ZentaCrossPromo;             // the overlay template; required

    AdMob adMob;  // created with the kit

    static constexpr std::string_view kRewardedPlacement = "rewardedVideo";

    // Finds, registers and initialises the kit on first use.
    [[nodiscard]] static ZentaSdk* Instance();

    // ---- The game's calls.
    void ShowSequence(int sequenceId);
    void ShowBanner();
    void HideBanner();
    void ShowNative();
    void HideNative();
    [[nodiscard]] std::string MoreFunURL();
    [[nodiscard]] std::string RateUsURL();
    [[nodiscard]] std::string SupportEmail();
    void LogScreen(const std::string& title);
    void LogEvent(const std::string& category, const std::string& label, const std::string& action,
                  int64_t value);

    // ---- Initialisation.
    void initialize();
    void initAdNetwork(AdNetwork network);
    void initializeAdmobBanner();
    void initializeAdmobNative();
    void initializeAdmobInterstitial();
    void initializeAdmobHouseInterstitial();
    void initializeVideoAds();
    void initializeAdColony();
    void initializeApplovin();

    // ---- Sequences.
    bool showAdNetwork(AdNetwork currNetwork);
    void ShowFailover(AdNetwork current, AdNetwork failOver, AdNetwork failOver2);
    bool showZentaInterstitial();

    // ---- The networks' show operations and callbacks.
    bool ShowAdmobInterstitial();
    bool ShowAdmobHouseInterstitial();
    bool ShowVideoAd();
    bool ShowRewardedVideoAd();
    [[nodiscard]] bool isRewardedVideoAvailable();
    void HandleShowResult(VideoShowResult result);
    bool ShowAdColonyInterstitial();
    void OnAdColongVideoFinished(bool ad_was_shown);
    bool ShowApplovin();
    void onAppLovinEventReceived(const std::string& ev);

    // ---- What the kit chose, for tests and the trace.
    struct ActiveConfig {
        std::string store;
        std::string moreFunURL, rateUsURL;
        std::string admobBannerID, admobNativeID, admobInterstitialID, admobHouseInterstitialID;
        std::string adColonyAppID, adColonyZoneID;
    };
    [[nodiscard]] ActiveConfig activeConfig() const;
    [[nodiscard]] bool isInitialized() const { return initialized; }
    [[nodiscard]] Component* crossPromoComponent() const { return crossPromo.get(); }

    void Awake() override;
    void OnDestroy() override;

private:
    void Notify(std::string_view op, const Arg& arg = {}) const;
    void Report(AdAttempt::Step step, AdNetwork network, bool shown) const;
    void Attach();
    [[nodiscard]] AdSdks& sdks() const;
    [[nodiscard]] bool Ready();
    void ChooseStore();
    void CreateCrossPromo();
    void SendToGameManager(std::string_view op);

    bool initialized = false;
    std::string gpRateUsURL = "https://play.google.com/store/apps/details?id=";
    std::string amRateUsURL = "http://www.amazon.com/gp/mas/dl/android?p=";
    std::string moreFunURL, rateUsURL;
    std::string admobBannerID, admobNativeID, admobInterstitialID, admobHouseInterstitialID;
    std::string adColonyAppID, adColonyZoneID;
    bool initAdmobBanner = false;
    bool initAdmobNative = false;
    bool initAdmobInterstitial = false;
    bool initAdmobHouseInterstitial = false;
    std::string store;
    static ZentaSdk* _instance;
    Ref<Component> crossPromo;

    bool initializing_ = false;  // the overlay's own Awake may ask for the kit
    bool failureReported_ = false;
    int showingSequence_ = -1;
};

}  // namespace siren
