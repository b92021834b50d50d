// The banner, native and interstitial ad network: the operations the ad
// kit's adapter needs, and the test-mode network that answers them.
//
// Views (banner, native express) appear where they are anchored once an ad
// has loaded, until hidden. Interstitials are one-time objects: loaded once,
// shown once, then spent. View events reach their handlers through the
// runtime's queue, so they always arrive on the main thread in the frame
// loop, never inside the call that caused them.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "ads/networks/ad_runtime.h"
#include "platform/core/reflect.h"

namespace siren {

// The network's screen anchors, in its own order.
enum class AdPosition { Top, Bottom, TopLeft, TopRight, BottomLeft, BottomRight, Center };
const EnumTable& SirenEnumTable(AdPosition*);

// A size in the network's units; a full-width size spans the screen.
struct AdSize {
    int width = 320;
    int height = 50;
    bool fullWidth = false;
    friend bool operator==(const AdSize&, const AdSize&) = default;
};
inline constexpr AdSize kAdSizeBanner{320, 50};
inline constexpr AdSize kAdSizeMediumRectangle{300, 250};
inline constexpr AdSize kAdSizeIABBanner{468, 60};
inline constexpr AdSize kAdSizeLeaderboard{728, 90};
inline constexpr AdSize kAdSizeSmartBanner{-1, 50, true};

// Zero is null; a destroyed object's id never resolves again.
struct AdViewId {
    uint32_t value = 0;
    [[nodiscard]] explicit operator bool() const { return value != 0; }
    friend bool operator==(const AdViewId&, const AdViewId&) = default;
};
struct InterstitialId {
    uint32_t value = 0;
    [[nodiscard]] explicit operator bool() const { return value != 0; }
    friend bool operator==(const InterstitialId&, const InterstitialId&) = default;
};

struct AdRequest {
    std::vector<std::string> testDevices;
};

class AdRequestBuilder {
public:
    AdRequestBuilder& AddTestDevice(std::string deviceId) {
        request_.testDevices.push_back(std::move(deviceId));
        return *this;
    }
    [[nodiscard]] AdRequest Build() const { return request_; }

private:
    AdRequest request_;
};

struct AdEventArgs {
    std::string message;  // failed to load: the network's reason
};

// A view's five events; each gets the sending view.
struct AdViewEvents {
    using Handler = std::function<void(AdViewId sender, const AdEventArgs& args)>;
    Handler loaded, failedToLoad, opening, closed, leavingApplication;
};

class BannerAdSdk {
public:
    virtual ~BannerAdSdk() = default;

    virtual AdViewId CreateBannerView(const std::string& adUnit, AdSize size,
                                      AdPosition position) = 0;
    virtual AdViewId CreateNativeExpressView(const std::string& adUnit, AdSize size,
                                             AdPosition position) = 0;
    // Replaces the view's handlers.
    virtual void Subscribe(AdViewId view, AdViewEvents events) = 0;
    virtual void LoadAd(AdViewId view, const AdRequest& request) = 0;
    virtual void Show(AdViewId view) = 0;
    virtual void Hide(AdViewId view) = 0;
    // Takes the view off the screen; its pending events are dropped.
    virtual void Destroy(AdViewId view) = 0;

    virtual InterstitialId CreateInterstitial(const std::string& adUnit) = 0;
    virtual void LoadAd(InterstitialId interstitial, const AdRequest& request) = 0;
    [[nodiscard]] virtual bool IsLoaded(InterstitialId interstitial) const = 0;
    virtual void Show(InterstitialId interstitial) = 0;
    // An interstitial on screen stays there until it closes.
    virtual void Destroy(InterstitialId interstitial) = 0;
};

class TestModeBannerSdk final : public BannerAdSdk {
public:
    enum class ViewKind { Banner, NativeExpress };
    struct View {
        AdViewId id;
        ViewKind kind = ViewKind::Banner;
        std::string adUnit;
        AdSize size;
        AdPosition position = AdPosition::Top;
        bool visible = true;  // a new view is shown, as the network does
        bool loaded = false;
        int loadsRequested = 0;
        AdRequest lastRequest;
        AdViewEvents events;
        [[nodiscard]] bool onScreen() const { return visible && loaded; }
    };
    enum class Stage { Created, Loading, Loaded, Failed, Shown };
    struct Interstitial {
        InterstitialId id;
        std::string adUnit;
        Stage stage = Stage::Created;
        AdRequest lastRequest;
    };

    explicit TestModeBannerSdk(AdRuntime& runtime) : runtime_(runtime) {}

    AdViewId CreateBannerView(const std::string& adUnit, AdSize size, AdPosition position) override;
    AdViewId CreateNativeExpressView(const std::string& adUnit, AdSize size,
                                     AdPosition position) override;
    void Subscribe(AdViewId view, AdViewEvents events) override;
    void LoadAd(AdViewId view, const AdRequest& request) override;
    void Show(AdViewId view) override;
    void Hide(AdViewId view) override;
    void Destroy(AdViewId view) override;

    InterstitialId CreateInterstitial(const std::string& adUnit) override;
    void LoadAd(InterstitialId interstitial, const AdRequest& request) override;
    [[nodiscard]] bool IsLoaded(InterstitialId interstitial) const override;
    void Show(InterstitialId interstitial) override;
    void Destroy(InterstitialId interstitial) override;

    // The player taps a view: it opens, leaves the app, and closes again.
    void Click(AdViewId view);

    // ---- What tests and the renderer read.
    [[nodiscard]] const View* Find(AdViewId id) const;
    [[nodiscard]] const Interstitial* Find(InterstitialId id) const;
    [[nodiscard]] std::vector<const View*> views() const;
    [[nodiscard]] int interstitialsCreated() const { return interstitialsCreated_; }
    [[nodiscard]] int interstitialLoadsRequested() const { return interstitialLoads_; }
    // Loads asked of every view of a kind there ever was, gone ones too.
    [[nodiscard]] int viewLoadsRequested(ViewKind kind) const { return viewLoads_[size_t(kind)]; }

private:
    AdViewId CreateView(ViewKind kind, const std::string& adUnit, AdSize size, AdPosition position);
    void Deliver(AdViewId id, AdViewEvents::Handler AdViewEvents::*which, AdEventArgs args);

    AdRuntime& runtime_;
    uint32_t nextId_ = 1;
    std::map<uint32_t, View> views_;
    std::map<uint32_t, Interstitial> interstitials_;
    FillDecider bannerFill_, nativeFill_, interstitialFill_;
    int interstitialsCreated_ = 0;
    int interstitialLoads_ = 0;
    int viewLoads_[2] = {0, 0};
};

}  // namespace siren
