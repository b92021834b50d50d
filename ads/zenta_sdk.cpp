/*
 * Runs the game's ads from one persistent kit: it selects the identifiers for the store, starts
 * the networks its sequences name, and shows ads by rotating through a sequence with two
 * fall-backs. Awake or Instance claims the single instance and calls initialize, where ChooseStore
 * has to run before the network requests because they read the identifiers it sets. ShowSequence
 * then goes through showAdNetwork and, on failure, ShowFailover, publishing each outcome. Results
 * from the networks come back later through callbacks and by-name messages.
 */
#include "ads/zenta_sdk.h"

#include <algorithm>
#include <optional>

#include "platform/core/log.h"
#include "platform/core/trace_events.h"

namespace siren {
namespace {

// The house overlay's entry point, answered by the promo module's CrossPromo.
constexpr std::string_view kShowOverlayOp = "showZentaAds";

// Every kit component alive in any world, in creation order, so Instance()
// can find one whose own Awake has not run yet.
std::vector<ZentaSdk*>& LiveKits() {
    // A function-local static is built on first use, so the list is ready whatever order static
    // objects are initialised in. It does not own the kits; KitPool does.
    static std::vector<ZentaSdk*> kits;
    return kits;
}

// Wraps the ordinary typed pool so that creating or cloning a kit also records it in LiveKits, and
// releasing one removes it.
class KitPool final : public ComponentPool {
public:
    Component* Create() override { return Track(pool_.Create()); }
    Component* Clone(const Component& original) override { return Track(pool_.Clone(original)); }
    void Release(Component* c) override {
        // Removed before the release, so the list does not keep a pointer to a kit the pool has
        // taken back.
        std::erase(LiveKits(), static_cast<ZentaSdk*>(c));
        pool_.Release(c);
    }

private:
    static Component* Track(Component* c) {
        LiveKits().push_back(static_cast<ZentaSdk*>(c));
        return c;
    }
    TypedPool<ZentaSdk> pool_;
};

// Walks from the object up to its root reading each one's own flag, so a single switched-off
// ancestor makes the answer false.
bool ActiveBySelf(const GameObject& object) {
    for (const GameObject* o = &object; o; o = o->parent())
        if (!o->activeSelf()) return false;
    return true;
}

// The first live kit on an active object of the loaded scenes. During a
// scene build later objects are not active in the hierarchy yet, so their
// own flags decide.
ZentaSdk* FindLoadedKit() {
    for (ZentaSdk* kit : LiveKits()) {
        const GameObject& o = kit->gameObject();
        // Passes over kits on destroyed or switched-off objects. The GetComponent comparison
        // accepts one kit per object: the one that the object's own lookup returns.
        if (o.destroyed() || o.GetComponent<ZentaSdk>() != kit || !ActiveBySelf(o)) continue;
        return kit;
    }
    return nullptr;
}

std::optional<AdSize> StandardSize(BannerSize size) {
    switch (size) {
        case BannerSize::Banner:
            return kAdSizeBanner;
        case BannerSize::MediumRectangle:
            return kAdSizeMediumRectangle;
        case BannerSize::IABBanner:
            return kAdSizeIABBanner;
        case BannerSize::Leaderboard:
            return kAdSizeLeaderboard;
        case BannerSize::SmartBanner:
            return kAdSizeSmartBanner;
    }
    // Reached when the stored number matches no listed size; the caller then sends no banner
    // request.
    return std::nullopt;
}

// Component search below (and at) `root` for the overlay's operation.
Component* FindOverlay(const GameObject& root) {
    // Depth first, with the object's own components before its children, and the first match wins.
    // Searching by operation name means this code needs no knowledge of the overlay's type.
    for (Component* c : root.components())
        if (c->classInfo().FindOp(kShowOverlayOp)) return c;
    for (const GameObject* child : root.children())
        if (Component* c = FindOverlay(*child)) return c;
    return nullptr;
}

}  // namespace

ZentaSdk* ZentaSdk::_instance = nullptr;

// The pointer parameter is unnamed and unread; its type alone selects the table, here and in the
// two overloads below.
const EnumTable& SirenEnumTable(AndroidStore*) {
    static const EnumTable table = {{"Google", 0}, {"Amazon", 1}};
    return table;
}

const EnumTable& SirenEnumTable(BannerSize*) {
    static const EnumTable table = {{"Banner", 0},
                                    {"MediumRectangle", 1},
                                    {"IABBanner", 2},
                                    {"Leaderboard", 3},
                                    {"SmartBanner", 4}};
    return table;
}

const EnumTable& SirenEnumTable(NativeSize*) {
    static const EnumTable table = {{"Small", 0}, {"Medium", 1}, {"Large", 2}};
    return table;
}

std::string_view AdAttemptStepName(AdAttempt::Step step) {
    switch (step) {
        case AdAttempt::Step::SkippedFirst:
            return "skippedFirst";
        case AdAttempt::Step::Rotation:
            return "rotation";
        case AdAttempt::Step::FailOver:
            return "failOver";
        case AdAttempt::Step::FailOver2:
            return "failOver2";
    }
    return "rotation";
}

SIREN_COMPONENT(ZentaSdk) {
    // These strings are the names by which fields and operations are found from outside the class,
    // so renaming a member must leave its string as it is.
    c.field("adSequences", &ZentaSdk::adSequences);
    c.field("admobBanner", &ZentaSdk::admobBanner);
    c.field("admobNative", &ZentaSdk::admobNative);
    c.field("hideNativeOnStart", &ZentaSdk::hideNativeOnStart);
    c.field("admobBannerSize", &ZentaSdk::admobBannerSize);
    c.field("admobBannerPosition", &ZentaSdk::admobBannerPosition);
    c.field("admobNativePosition", &ZentaSdk::admobNativePosition);
    c.field("bundleIdentifier", &ZentaSdk::bundleIdentifier);
    c.field("supportEmail", &ZentaSdk::supportEmail);
    c.field("androidStore", &ZentaSdk::androidStore);
    c.field("gpMoreFunURL", &ZentaSdk::gpMoreFunURL);
    c.field("gpAdmobBannerID", &ZentaSdk::gpAdmobBannerID);
    c.field("gpAdmobInterstitialID", &ZentaSdk::gpAdmobInterstitialID);
    c.field("gpAdmobNativeID", &ZentaSdk::gpAdmobNativeID);
    c.field("gpAdmobHouseInterstitialID", &ZentaSdk::gpAdmobHouseInterstitialID);
    c.field("gpAdColonyAppID", &ZentaSdk::gpAdColonyAppID);
    c.field("gpAdColonyZoneID", &ZentaSdk::gpAdColonyZoneID);
    c.field("amAdmobBannerID", &ZentaSdk::amAdmobBannerID);
    c.field("amAdmobInterstitialID", &ZentaSdk::amAdmobInterstitialID);
    c.field("amAdmobNativeID", &ZentaSdk::amAdmobNativeID);
    c.field("amAdmobHouseInterstitialID", &ZentaSdk::amAdmobHouseInterstitialID);
    c.field("amAdColonyAppID", &ZentaSdk::amAdColonyAppID);
    c.field("amAdColonyZoneID", &ZentaSdk::amAdColonyZoneID);
    c.field("aSMoreFunURL", &ZentaSdk::aSMoreFunURL);
    c.field("aSRateUsURL", &ZentaSdk::aSRateUsURL);
    c.field("aSAdmobBannerID", &ZentaSdk::aSAdmobBannerID);
    c.field("aSAdmobInterstitialID", &ZentaSdk::aSAdmobInterstitialID);
    c.field("aSAdmobNativeID", &ZentaSdk::aSAdmobNativeID);
    c.field("aSAdmobHouseInterstitialID", &ZentaSdk::aSAdmobHouseInterstitialID);
    c.field("aSAdColonyAppID", &ZentaSdk::aSAdColonyAppID);
    c.field("aSAdColonyZoneID", &ZentaSdk::aSAdColonyZoneID);
    c.field("gPAnalyticsTrackingCode", &ZentaSdk::gPAnalyticsTrackingCode);
    c.field("aSAnalyticsTrackingCode", &ZentaSdk::aSAnalyticsTrackingCode);
    c.field("googleAnalytics", &ZentaSdk::googleAnalytics);
    c.field("ZentaCrossPromo", &ZentaSdk::ZentaCrossPromo);

    c.op("ShowSequence", &ZentaSdk::ShowSequence);
    c.op("ShowBanner", &ZentaSdk::ShowBanner);
    c.op("HideBanner", &ZentaSdk::HideBanner);
    c.op("ShowNative", &ZentaSdk::ShowNative);
    c.op("HideNative", &ZentaSdk::HideNative);
    c.op("LogScreen", &ZentaSdk::LogScreen);
    c.op("initialize", &ZentaSdk::initialize);
    // Has to equal TestModePreloadSdk::kEventOp, because the preloading network delivers its
    // events to this operation by name.
    c.op("onAppLovinEventReceived", &ZentaSdk::onAppLovinEventReceived);
}

// Installed after the registration above, in the same file.
[[maybe_unused]] static const bool kKitsTracked = [] {
    // Without this pool LiveKits would stay empty, and Instance could not find a kit before its
    // Awake has run.
    MutableClassOf<ZentaSdk>().makePool = [] { return std::make_unique<KitPool>(); };
    return true;
}();

// ---------------------------------------------------------------- registration

ZentaSdk::~ZentaSdk() {
    // The comparison matters for duplicates: destroying a later scene's copy must not clear the
    // pointer to the kit in use. OnDestroy makes the same check.
    if (_instance == this) _instance = nullptr;
}

// Can return null when no usable kit is loaded. A kit found here is claimed before its own Awake,
// which then sees itself as the instance and does nothing more. initialize is called on each use,
// so a start that failed for lack of a reference is tried again, while a finished one returns at
// once.
ZentaSdk* ZentaSdk::Instance() {
    if (!_instance) {
        _instance = FindLoadedKit();
        if (_instance) {
            _instance->Attach();
            _instance->world().DontDestroyOnLoad(_instance->gameObject());
        }
    }
    if (_instance) _instance->initialize();
    return _instance;
}

void ZentaSdk::Awake() {
    if (!_instance) {
        _instance = this;
        Attach();
        initialize();
        world().DontDestroyOnLoad(gameObject());
    } else if (_instance != this) {
        // A later scene's copy: the first kit keeps its state.
        world().Destroy(gameObject());
    }
}

void ZentaSdk::OnDestroy() {
    if (_instance == this) _instance = nullptr;
}

// Called at the top of the public operations, before their checks, so observers also hear of calls
// that end up doing nothing, such as ShowSequence(-1).
void ZentaSdk::Notify(std::string_view op, const Arg& arg) const {
    Publish(world(), AdCalled{op, arg});
}

// Takes the sequence number from showingSequence_, so it has to be called before ShowSequence
// resets that to -1.
void ZentaSdk::Report(AdAttempt::Step step, AdNetwork network, bool shown) const {
    Publish(world(), AdAttempt{showingSequence_, step, network, shown});
}

AdSdks& ZentaSdk::sdks() const {
    return world().Service<AdSdks>();
}

// Binds once and does nothing afterwards, which lets each entry point call it without caring which
// of them runs first.
void ZentaSdk::Attach() {
    if (!adMob.bound()) adMob.Bind(world(), sdks().banner());
}

ZentaSdk::ActiveConfig ZentaSdk::activeConfig() const {
    return {store,
            moreFunURL,
            rateUsURL,
            admobBannerID,
            admobNativeID,
            admobInterstitialID,
            admobHouseInterstitialID,
            adColonyAppID,
            adColonyZoneID};
}

// ---------------------------------------------------------------- initialisation

bool ZentaSdk::Ready() {
    // Collects both possible gaps before reporting, so a single warning names everything that has
    // to be set.
    std::vector<std::string> missing;
    if (!googleAnalytics) missing.emplace_back("the analytics client (googleAnalytics)");
    if (!ZentaCrossPromo) missing.emplace_back("the cross-promotion template (ZentaCrossPromo)");
    if (missing.empty()) return true;
    // Checked before any step runs, so a failed start leaves nothing half
    // done; said once, and tried again at every later use. A warning: the
    // game runs on, only without ads.
    if (!failureReported_) {
        failureReported_ = true;
        const bool both = missing.size() == 2;
        Log::Warning("ZentaSdk on \"" + name() + "\" cannot initialise: " + missing[0] +
                     (both ? " and " + missing[1] + " are" : " is") +
                     " not set. Set them on the kit's component in the scene file.");
    }
    return false;
}

void ZentaSdk::initialize() {
    // initializing_ stops a nested start: code that runs during the steps below, for example in
    // the instantiated promo copy, may call Instance, which calls initialize again before
    // initialized is set.
    if (initialized || initializing_) return;
    if (!Ready()) return;
    initializing_ = true;
    Attach();

    AnalyticsClient& analytics = *googleAnalytics;
    const Application& app = world().application();
    analytics.otherTrackingCode = gPAnalyticsTrackingCode;
    analytics.androidTrackingCode = gPAnalyticsTrackingCode;
    analytics.IOSTrackingCode = aSAnalyticsTrackingCode;
    analytics.productName = app.productName;
    analytics.bundleVersion = app.version;
    analytics.bundleIdentifier = bundleIdentifier;

    // Has to precede the network requests further down, which use the identifiers and the store
    // name chosen here.
    ChooseStore();
    CreateCrossPromo();

    PreloadAdSdk& preload = sdks().preload();
    // Comes before the sequence loop, because the test network ignores a preload requested before
    // Initialize.
    preload.Initialize();
    // Events look the receiver up by this name at delivery, so the kit's object has to keep its
    // name, and another object with the same name could be found instead.
    preload.SetEventReceiver(gameObject().name());

    if (admobBanner) initializeAdmobBanner();
    if (admobNative) initializeAdmobNative();
    adMob.hideNative = hideNativeOnStart;

    // A network named in several slots is passed on several times. The banner-family interstitials
    // are guarded by flags and requested once; the zone network is configured again and the
    // preloading network asked again for each mention.
    for (const AdSequence& sequence : adSequences) {
        for (AdNetwork network : sequence.adSequence) initAdNetwork(network);
        initAdNetwork(sequence.failOver);
        initAdNetwork(sequence.failOver2);
    }

    // Set before AdsReady is published, so a listener that calls Instance finds a finished kit.
    initialized = true;
    initializing_ = false;
    Publish(world(), AdsReady{store});
}

// Copies one store's set of identifiers into the active fields that the rest of the kit reads.
// Anything other than Amazon takes the Google set.
void ZentaSdk::ChooseStore() {
    if (androidStore == AndroidStore::Amazon) {
        store = "amazon";
        rateUsURL = amRateUsURL + bundleIdentifier;
        // Built on rateUsURL, so that has to be assigned first. The Google branch takes this link
        // from its own field instead.
        moreFunURL = rateUsURL + "&showAll=1";
        admobBannerID = amAdmobBannerID;
        admobNativeID = amAdmobNativeID;
        admobInterstitialID = amAdmobInterstitialID;
        admobHouseInterstitialID = amAdmobHouseInterstitialID;
        adColonyAppID = amAdColonyAppID;
        adColonyZoneID = amAdColonyZoneID;
    } else {
        store = "google";
        rateUsURL = gpRateUsURL + bundleIdentifier;
        moreFunURL = gpMoreFunURL;
        admobBannerID = gpAdmobBannerID;
        admobNativeID = gpAdmobNativeID;
        admobInterstitialID = gpAdmobInterstitialID;
        admobHouseInterstitialID = gpAdmobHouseInterstitialID;
        adColonyAppID = gpAdColonyAppID;
        adColonyZoneID = gpAdColonyZoneID;
    }
}

void ZentaSdk::CreateCrossPromo() {
    // The copy becomes a child of the kit's object, so it is kept across scene loads together with
    // the kit.
    GameObject& copy =
        world().Instantiate(*ZentaCrossPromo, Vec3(0), Quat(1, 0, 0, 0), &gameObject());
    // Templates kept in a scene are switched off; the overlay itself must run.
    if (!copy.activeSelf()) copy.SetActive(true);
    // Searches the copy rather than the template, since the copy is the one that runs. A miss is
    // only warned about: showZentaInterstitial then reports failure and the sequence falls over.
    crossPromo = FindOverlay(copy);
    if (!crossPromo)
        Log::Warning("ZentaSdk: the cross-promotion copy \"" + copy.name() +
                     "\" has no CrossPromo (no component answers " + std::string(kShowOverlayOp) +
                     "); the house interstitial cannot be shown.");
}

void ZentaSdk::initAdNetwork(AdNetwork network) {
    switch (network) {
        case AdNetwork::ADMOBINTERSTITIAL:
            initializeAdmobInterstitial();
            break;
        case AdNetwork::ADMOBHOUSEINTERSTITIAL:
            initializeAdmobHouseInterstitial();
            break;
        case AdNetwork::ADCOLONY:
            initializeAdColony();
            break;
        case AdNetwork::APPLOVIN:
            initializeApplovin();
            break;
        // Covers the networks that need no request here: the video network begins loading by
        // itself, and the house overlay was already created by CreateCrossPromo.
        default:
            break;
    }
}

void ZentaSdk::initializeAdmobBanner() {
    if (initAdmobBanner) return;
    Attach();
    if (std::optional<AdSize> size = StandardSize(admobBannerSize))
        adMob.RequestBanner(admobBannerID, *size, admobBannerPosition);
    // Set even when the size was not recognised and no request went out, so a later call does not
    // try again.
    initAdmobBanner = true;
}

void ZentaSdk::initializeAdmobNative() {
    if (initAdmobNative) return;
    initAdmobNative = true;
    Attach();
    adMob.RequestNativeExpressAdView(admobNativeID, admobNativePosition);
}

void ZentaSdk::initializeAdmobInterstitial() {
    if (initAdmobInterstitial) return;
    Attach();
    adMob.RequestInterstitial(admobInterstitialID);
    initAdmobInterstitial = true;
}

void ZentaSdk::initializeAdmobHouseInterstitial() {
    if (initAdmobHouseInterstitial) return;
    Attach();
    adMob.RequestHouseInterstitial(admobHouseInterstitialID);
    initAdmobHouseInterstitial = true;
}

void ZentaSdk::initializeVideoAds() {}

// Has no once-only flag on purpose of its callers: ShowAdColonyInterstitial calls it again when no
// video is available, because configuring again is what restarts the load of an empty zone.
void ZentaSdk::initializeAdColony() {
    ZoneVideoSdk& zones = sdks().zoneVideo();
    // The network can hold this callback longer than the kit lives, so it captures a Ref and does
    // nothing when that no longer resolves.
    zones.SetVideoFinishedCallback([kit = Ref<ZentaSdk>(this)](bool shown) {
        if (ZentaSdk* k = kit.get()) k->OnAdColongVideoFinished(shown);
    });
    // For version 1.2 on the Google store this reads "version:1.2,store:google". The store part
    // comes from ChooseStore.
    zones.Configure("version:" + world().application().version + ",store:" + store, adColonyAppID,
                    {adColonyZoneID});
    Log::Info("AdColony Configured");
}

// Only asks for a preload; the network itself was started in initialize. Called at the start and
// again each time a shown interstitial is hidden.
void ZentaSdk::initializeApplovin() {
    Log::Info("Initializeaplovin");
    sdks().preload().PreloadInterstitial();
}

// ---------------------------------------------------------------- sequences

void ZentaSdk::ShowSequence(int sequenceId) {
    Notify("ShowSequence", sequenceId);
    // An unknown number is ignored without a warning, after observers have been told of the call.
    if (sequenceId < 0 || sequenceId >= int(adSequences.size())) return;
    AdSequence& s = adSequences[size_t(sequenceId)];
    const int length = int(s.adSequence.size());
    if (length == 0) {
        Log::Warning("Ad sequence " + std::to_string(sequenceId) +
                     " has no networks; nothing is shown. Give it at least one network (EMPTY for "
                     "a gap).");
        return;
    }
    // The position is the kit's own, but Count can be written from outside.
    s.count = ((s.count % length) + length) % length;
    const AdNetwork network = s.adSequence[size_t(s.count)];
    showingSequence_ = sequenceId;
    // Returns before the count moves on, so the skipped network is still the next in the rotation.
    if (s.skipFirst && s.IsFirst()) {
        Report(AdAttempt::Step::SkippedFirst, network, false);
        showingSequence_ = -1;
        return;
    }
    // Advances before the attempt, so a failed network also gives up its turn. With length 3,
    // position 2 wraps to 0. The log line below therefore prints the next position, not the one
    // being shown.
    s.count = (s.count + 1) % length;
    Log::Info(std::to_string(s.count));
    Log::Info(AdNetworkName(network));
    // Copied before the show, so a change to adSequences made by code that the show runs cannot
    // affect the fall-backs of this attempt.
    const AdNetwork failOver = s.failOver;
    const AdNetwork failOver2 = s.failOver2;
    const bool shown = showAdNetwork(network);
    Report(AdAttempt::Step::Rotation, network, shown);
    if (!shown) ShowFailover(network, failOver, failOver2);
    showingSequence_ = -1;
}

// True ends the attempt and false sends ShowSequence on to the fall-backs. True means that the
// network had something to show and was asked to, not that the player watched it.
bool ZentaSdk::showAdNetwork(AdNetwork currNetwork) {
    switch (currNetwork) {
        case AdNetwork::ADMOBINTERSTITIAL:
            return ShowAdmobInterstitial();
        case AdNetwork::ADMOBHOUSEINTERSTITIAL:
            return ShowAdmobHouseInterstitial();
        case AdNetwork::VIDEOADS:
            return ShowVideoAd();
        case AdNetwork::REWARDEDVIDEOADS:
            return ShowRewardedVideoAd();
        case AdNetwork::ADCOLONY:
            return ShowAdColonyInterstitial();
        case AdNetwork::ZENTAINTERSTITIAL:
            return showZentaInterstitial();
        case AdNetwork::APPLOVIN:
            return ShowApplovin();
        default:
            return true;  // an empty slot: nothing to show, and nothing to fall back from
    }
}

// With rotation A and fall-backs B and C, B is tried after A fails, and C after B fails. If B
// equals A the method stops at once, without trying C; if C equals B, C is skipped. An empty slot
// as B counts as shown and ends the chain.
void ZentaSdk::ShowFailover(AdNetwork current, AdNetwork failOver, AdNetwork failOver2) {
    Log::Info("Failed: " + AdNetworkName(current));
    if (failOver == current) return;
    const bool shown = showAdNetwork(failOver);
    Report(AdAttempt::Step::FailOver, failOver, shown);
    Log::Info(std::string("fail over result ") + (shown ? "True" : "False"));
    if (!shown && failOver2 != failOver)
        Report(AdAttempt::Step::FailOver2, failOver2, showAdNetwork(failOver2));
}

bool ZentaSdk::showZentaInterstitial() {
    Component* overlay = crossPromo.get();
    if (!overlay) {
        // Without an overlay there is nothing that could count as shown.
        Log::Warning("ZentaSdk: no CrossPromo to show the house interstitial; falling over.");
        return false;
    }
    // The overlay's answer is not examined: having an overlay to call is what counts as shown.
    world().Call(*overlay, kShowOverlayOp, {}, CallVia::Message);
    return true;
}

// ---------------------------------------------------------------- banner, native, interstitials

bool ZentaSdk::ShowAdmobInterstitial() {
    Attach();
    // The result is stored first, because the request on the next step starts a new interstitial
    // and the return value must describe the old one.
    const bool shown = adMob.ShowInterstitial();
    // A fresh interstitial after every attempt, also over one still loading.
    adMob.RequestInterstitial(admobInterstitialID);
    return shown;
}

// Follows the same order as ShowAdmobInterstitial: show, request the next, then return the outcome
// of the show.
bool ZentaSdk::ShowAdmobHouseInterstitial() {
    Attach();
    const bool shown = adMob.ShowHouseInterstitial();
    adMob.RequestHouseInterstitial(admobHouseInterstitialID);
    return shown;
}

void ZentaSdk::ShowBanner() {
    Notify("ShowBanner");
    // Never creates a banner: only one requested at initialisation is shown.
    if (!adMob.bannerView) return;
    initializeAdmobBanner();
    adMob.ShowAdmobBanner();
}

void ZentaSdk::HideBanner() {
    Notify("HideBanner");
    // Does nothing without a banner view, so hiding before one was requested has no effect.
    if (adMob.bannerView) adMob.HideAdmobBanner();
}

void ZentaSdk::ShowNative() {
    Notify("ShowNative");
    // Unlike ShowBanner, this requests the native view if initialisation did not; the flag inside
    // makes later calls go straight to showing.
    initializeAdmobNative();
    adMob.ShowAdmobNative();
}

void ZentaSdk::HideNative() {
    Notify("HideNative");
    if (adMob.nativeExpressAdView) adMob.HideAdmobNative();
}

// ---------------------------------------------------------------- video and other networks

bool ZentaSdk::ShowVideoAd() {
    VideoAdSdk& video = sdks().video();
    bool shown = false;
    // Asks first, so a placement that is not ready returns false and lets the sequence fall over.
    // Show takes no callback here, so no result comes back for plain videos.
    if (video.IsReady()) {
        video.Show();
        shown = true;
    }
    const std::string gameId = video.gameId();
    Log::Info("Video ads game id: " + (gameId.empty() ? std::string("(not configured)") : gameId));
    return shown;
}

bool ZentaSdk::ShowRewardedVideoAd() {
    VideoAdSdk& video = sdks().video();
    if (!video.IsReady(kRewardedPlacement)) return false;
    // The result arrives later through the runtime's queue, after this method has returned true.
    // The kit may be gone by then, hence the Ref.
    video.Show(kRewardedPlacement, [kit = Ref<ZentaSdk>(this)](VideoShowResult result) {
        if (ZentaSdk* k = kit.get()) k->HandleShowResult(result);
    });
    return true;
}

bool ZentaSdk::isRewardedVideoAvailable() {
    return sdks().video().IsReady(kRewardedPlacement);
}

// No component answers these, so the kit's observer is where they show.
void ZentaSdk::SendToGameManager(std::string_view op) {
    // Looked up by name when the result arrives, so it can be a different object from the one
    // present when the video began. Without one, neither the observers nor the game hear of the
    // result.
    GameObject* manager = world().Find("Game Manager");
    if (!manager) return;
    Notify(op);
    manager->SendMessage(op, {}, false);
}

void ZentaSdk::HandleShowResult(VideoShowResult result) {
    switch (result) {
        case VideoShowResult::Finished:
            Log::Info("The ad was successfully shown.");
            SendToGameManager("RewardDone");
            break;
        // A skipped video sends the game nothing: it gets RewardDone after a full view,
        // RewardFailed after a failure, and no message in this case.
        case VideoShowResult::Skipped:
            Log::Info("The ad was skipped before reaching the end.");
            break;
        case VideoShowResult::Failed:
            Log::Error("The ad failed to be shown.");
            SendToGameManager("RewardFailed");
            break;
        default:
            break;
    }
}

bool ZentaSdk::ShowAdColonyInterstitial() {
    ZoneVideoSdk& zones = sdks().zoneVideo();
    if (zones.IsVideoAvailable(adColonyZoneID)) {
        Log::Info("Play AdColony Video");
        zones.ShowVideo(adColonyZoneID);
        return true;
    }
    // Configuring again starts a load if the zone is empty, so a later attempt may succeed. This
    // attempt still returns false and falls over to another network.
    initializeAdColony();
    Log::Info("AdColony: Video Not Available");
    return false;
}

void ZentaSdk::OnAdColongVideoFinished(bool) {
    Log::Info("AdColony: On Video Finished");
}

bool ZentaSdk::ShowApplovin() {
    PreloadAdSdk& preload = sdks().preload();
    // Does not ask for a preload when none is held; the next request comes from
    // onAppLovinEventReceived once a shown interstitial is hidden.
    if (!preload.HasPreloadedInterstitial()) return false;
    preload.ShowPreloadedInterstitial();
    Log::Info("showApplovin");
    return true;
}

void ZentaSdk::onAppLovinEventReceived(const std::string& ev) {
    // Substring tests first, then one exact comparison, in this order.
    if (ev.find("DISPLAYEDINTER") != std::string::npos) {
        Log::Info("DISPLAYEDINTER");
    } else if (ev.find("HIDDENINTER") != std::string::npos) {
        Log::Info("HIDDENINTER");
        // The one event that triggers an action: hiding an interstitial requests the next, which
        // keeps the show and preload cycle going. The other events are only logged.
        initializeApplovin();
    } else if (ev.find("LOADEDINTER") != std::string::npos) {
        Log::Info("LOADEDINTER");
    } else if (ev == "LOADINTERFAILED") {
        Log::Info("LOADINTERFAILED");
    }
}

// ---------------------------------------------------------------- links and analytics

std::string ZentaSdk::MoreFunURL() {
    // Observers are told that the link was asked for; opening it is left to the caller. The two
    // getters below work the same way.
    Notify("MoreFunURL");
    return moreFunURL;
}

std::string ZentaSdk::RateUsURL() {
    Notify("RateUsURL");
    return rateUsURL;
}

std::string ZentaSdk::SupportEmail() {
    Notify("SupportEmail");
    return supportEmail;
}

void ZentaSdk::LogScreen(const std::string& title) {
    Notify("LogScreen", title);
    // Fetched at each call and checked, so logging goes quiet if the analytics client is no longer
    // there; observers were already notified.
    if (AnalyticsClient* analytics = googleAnalytics.get()) analytics->LogScreen(title);
}

void ZentaSdk::LogEvent(const std::string& category, const std::string& label,
                        const std::string& action, int64_t value) {
    // Observers get a single joined string, such as "shop/buy/click/1", while the analytics client
    // gets the four values separately.
    Notify("LogEvent", category + "/" + label + "/" + action + "/" + std::to_string(value));
    // The kit's second argument is the event's action, its third the label.
    if (AnalyticsClient* analytics = googleAnalytics.get())
        analytics->LogEvent(category, label, action, value);
}

}  // namespace siren
