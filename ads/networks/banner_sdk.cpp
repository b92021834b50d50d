/*
 * Simulates a network for banner, native and interstitial ads, with objects kept in maps and
 * reached by id. LoadAd sets a timer on the runtime, and when it fires a FillDecider settles
 * whether the load succeeds. Views report the result through queued events, while an interstitial
 * only changes its stage, which callers poll with IsLoaded before Show. Timers and queued events
 * hold ids and look the object up again, so destroying it in between is harmless to them.
 */
#include "ads/networks/banner_sdk.h"

#include "platform/core/log.h"

namespace siren {

// The numbers must stay equal to the order of the AdPosition enumerators.
const EnumTable& SirenEnumTable(AdPosition*) {
    static const EnumTable table = {{"Top", 0},      {"Bottom", 1},     {"TopLeft", 2},
                                    {"TopRight", 3}, {"BottomLeft", 4}, {"BottomRight", 5},
                                    {"Center", 6}};
    return table;
}

AdViewId TestModeBannerSdk::CreateView(ViewKind kind, const std::string& adUnit, AdSize size,
                                       AdPosition position) {
    // Views and interstitials draw from one counter that starts at 1, which keeps 0 free as the
    // null id. Ids are not handed out again after Destroy, so an old id cannot reach a newer
    // object.
    const AdViewId id{nextId_++};
    View& v = views_[id.value];
    v.id = id;
    v.kind = kind;
    v.adUnit = adUnit;
    v.size = size;
    v.position = position;
    return id;
}

AdViewId TestModeBannerSdk::CreateBannerView(const std::string& adUnit, AdSize size,
                                             AdPosition position) {
    return CreateView(ViewKind::Banner, adUnit, size, position);
}

AdViewId TestModeBannerSdk::CreateNativeExpressView(const std::string& adUnit, AdSize size,
                                                    AdPosition position) {
    return CreateView(ViewKind::NativeExpress, adUnit, size, position);
}

void TestModeBannerSdk::Subscribe(AdViewId view, AdViewEvents events) {
    if (auto it = views_.find(view.value); it != views_.end())
        it->second.events = std::move(events);
}

// Queues one event for a view; the member pointer names which handler to call. The handler is
// looked up at delivery, so a Subscribe made after the event was queued still decides who hears
// it.
void TestModeBannerSdk::Deliver(AdViewId id, AdViewEvents::Handler AdViewEvents::*which,
                                AdEventArgs args) {
    runtime_.Post([this, id, which, args = std::move(args)] {
        // Looked up when delivered: a destroyed view hears nothing.
        auto it = views_.find(id.value);
        if (it == views_.end()) return;
        // Called through a copy, since the handler may destroy its own view or subscribe again,
        // which would otherwise destroy the function while it runs.
        AdViewEvents::Handler handler = it->second.events.*which;
        if (handler) handler(id, args);
    });
}

void TestModeBannerSdk::LoadAd(AdViewId view, const AdRequest& request) {
    auto it = views_.find(view.value);
    if (it == views_.end()) {
        Log::Warning("Test ads: LoadAd on a view that does not exist; create the view first.");
        return;
    }
    View& v = it->second;
    ++v.loadsRequested;
    ++viewLoads_[size_t(v.kind)];
    v.lastRequest = request;
    const bool native = v.kind == ViewKind::NativeExpress;
    const AdFormatBehaviour& behaviour =
        native ? runtime_.settings().native : runtime_.settings().banner;
    // The delay is read when the load is requested, but the fill rule and failure message are read
    // when the timer fires, so a change made in between affects this load's outcome.
    runtime_.After(behaviour.loadSeconds, [this, view, native] {
        auto found = views_.find(view.value);
        if (found == views_.end()) return;
        View& loading = found->second;
        const AdSdkSettings& s = runtime_.settings();
        // An empty ad unit fails before the decider is asked and so does not use up a request.
        // Views of one kind share a decider: under every:2, with two banners loading once each,
        // only the second to finish gets an ad.
        const bool fills = !loading.adUnit.empty() && (native ? nativeFill_.Next(s.native.fill)
                                                              : bannerFill_.Next(s.banner.fill));
        if (fills) {
            loading.loaded = true;
            Deliver(view, &AdViewEvents::loaded, {});
        } else {
            // The loaded flag is left as it was, so a view that already has an ad keeps it on
            // screen when a reload fails.
            Deliver(view, &AdViewEvents::failedToLoad,
                    {loading.adUnit.empty() ? "No ad unit id" : s.noFillMessage});
        }
    });
}

void TestModeBannerSdk::Show(AdViewId view) {
    if (auto it = views_.find(view.value); it != views_.end()) it->second.visible = true;
}

void TestModeBannerSdk::Hide(AdViewId view) {
    if (auto it = views_.find(view.value); it != views_.end()) it->second.visible = false;
}

void TestModeBannerSdk::Destroy(AdViewId view) {
    views_.erase(view.value);
}

InterstitialId TestModeBannerSdk::CreateInterstitial(const std::string& adUnit) {
    const InterstitialId id{nextId_++};
    Interstitial& i = interstitials_[id.value];
    i.id = id;
    i.adUnit = adUnit;
    ++interstitialsCreated_;
    return id;
}

void TestModeBannerSdk::LoadAd(InterstitialId interstitial, const AdRequest& request) {
    auto it = interstitials_.find(interstitial.value);
    if (it == interstitials_.end()) {
        Log::Warning("Test ads: LoadAd on an interstitial that does not exist.");
        return;
    }
    Interstitial& i = it->second;
    // A load is accepted only from Created or after a failure, so a failed interstitial can be
    // retried, while one that is loading, loaded or shown is refused.
    if (i.stage != Stage::Created && i.stage != Stage::Failed) {
        Log::Warning("Test ads: an interstitial loads once and shows once; create a new one.");
        return;
    }
    i.stage = Stage::Loading;
    i.lastRequest = request;
    ++interstitialLoads_;
    runtime_.After(runtime_.settings().interstitial.loadSeconds, [this, interstitial] {
        auto found = interstitials_.find(interstitial.value);
        if (found == interstitials_.end() || found->second.stage != Stage::Loading) return;
        const bool fills = !found->second.adUnit.empty() &&
                           interstitialFill_.Next(runtime_.settings().interstitial.fill);
        found->second.stage = fills ? Stage::Loaded : Stage::Failed;
    });
}

bool TestModeBannerSdk::IsLoaded(InterstitialId interstitial) const {
    auto it = interstitials_.find(interstitial.value);
    return it != interstitials_.end() && it->second.stage == Stage::Loaded;
}

void TestModeBannerSdk::Show(InterstitialId interstitial) {
    auto it = interstitials_.find(interstitial.value);
    if (it == interstitials_.end() || it->second.stage != Stage::Loaded) {
        Log::Warning("Test ads: Show on an interstitial that is not loaded; ask IsLoaded first.");
        return;
    }
    FullScreenAd ad;
    ad.network = "interstitial";
    ad.format = "interstitial";
    ad.adUnit = it->second.adUnit;
    // The close handler is empty because interstitials report no events. When the slot is taken
    // the stage stays Loaded, so Show can be called again later.
    if (!runtime_.OpenFullScreen(std::move(ad), {})) {
        Log::Warning("Test ads: another full-screen ad is showing; the interstitial waits.");
        return;
    }
    it->second.stage = Stage::Shown;
}

void TestModeBannerSdk::Destroy(InterstitialId interstitial) {
    // If the ad is on screen it stays there, as the runtime's slot holds its own FullScreenAd and
    // does not refer to this entry.
    interstitials_.erase(interstitial.value);
}

void TestModeBannerSdk::Click(AdViewId view) {
    if (!views_.contains(view.value)) return;
    // The three events are queued together and arrive in this order in one flush. If the opening
    // handler destroys the view, the other two find no view and are dropped.
    Deliver(view, &AdViewEvents::opening, {});
    Deliver(view, &AdViewEvents::leavingApplication, {});
    Deliver(view, &AdViewEvents::closed, {});
}

const TestModeBannerSdk::View* TestModeBannerSdk::Find(AdViewId id) const {
    auto it = views_.find(id.value);
    return it == views_.end() ? nullptr : &it->second;
}

const TestModeBannerSdk::Interstitial* TestModeBannerSdk::Find(InterstitialId id) const {
    auto it = interstitials_.find(id.value);
    return it == interstitials_.end() ? nullptr : &it->second;
}

std::vector<const TestModeBannerSdk::View*> TestModeBannerSdk::views() const {
    // The pointers lead into the map and stay valid until their view is destroyed; adding views
    // does not move them. The map is sorted by id, so views come out in creation order.
    std::vector<const View*> out;
    for (const auto& [id, v] : views_) out.push_back(&v);
    return out;
}

}  // namespace siren
