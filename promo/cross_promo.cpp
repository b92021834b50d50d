#include "promo/cross_promo.h"

#include <climits>
#include <memory>

#include "ads/networks/ad_sdks.h"
#include "ads/zenta_sdk.h"
#include "platform/core/log.h"
#include "platform/net/download_service.h"
#include "platform/net/url.h"
#include "platform/net/url_opener.h"
#include "promo/promo_rotation.h"
#include "promo/promo_settings.h"

namespace siren {
namespace {

constexpr std::string_view kWho = "Zenta Interstitial";

CanvasGroup* GroupOf(const Component& c) {
    return c.GetComponent<CanvasGroup>();
}

// A missing group is tolerated: the overlay then shows and hides through its Canvas alone.
void SetGroupVisible(CanvasGroup* group, bool visible) {
    if (!group) return;
    group->alpha = visible ? 1.0f : 0.0f;
    // An invisible overlay must not take taps and open a store page.
    group->interactable = visible;
}

}  // namespace

// The addresses are copied from the settings at creation, so a later SetPromoSettings does not
// reach a component that already exists.
CrossPromo::CrossPromo()
    : crossPromoXMLUrlIOS(GetPromoSettings().crossPromoXMLUrlIOS),
      crossPromoXMLUrlWeb(GetPromoSettings().crossPromoXMLUrlWeb),
      crossPromoXMLUrlAndroid(GetPromoSettings().crossPromoXMLUrlAndroid) {}

void CrossPromo::Awake() {
    GameObject* parent = gameObject().parent();
    // Found before Hide, which needs thisCanv to switch the canvas off.
    thisCanv = parent ? parent->GetComponent<Canvas>() : nullptr;
    Hide();
}

// The download service starts the network library, the dearest part of the
// first frame after a load: it is made with the scene instead.
void CrossPromo::Prepare() {
    world().Service<DownloadService>();
}

void CrossPromo::Start() {
    StartFetch();
}

// Gives the slot back first, or the game could stay held by an overlay that is gone. FindService
// may return null here, and then there is no download to release.
void CrossPromo::OnDestroy() {
    ReleaseGame();
    if (auto* downloads = world().FindService<DownloadService>()) downloads->Release(www);
    www = {};
}

void CrossPromo::StartFetch() {
    StartCoroutine(fetchFeed());
}

void CrossPromo::StartThumb() {
    // The id is kept so that StopSelfOnlyTurn can stop the wait for the picture.
    thumbRoutine_ = StartCoroutine(setThumb());
}

const std::string& CrossPromo::FeedAddress() const {
    return FeedAddressFor(world().application(), crossPromoXMLUrlAndroid, crossPromoXMLUrlIOS,
                          crossPromoXMLUrlWeb);
}

// May return null when neither search finds the name; callers test for it before asking for a
// component.
GameObject* CrossPromo::FindOverlayObject(std::string_view name) const {
    // The overlay's own object first, so another "_promo512" elsewhere in
    // the scenes cannot take its place.
    const GameObject* root = gameObject().parent() ? gameObject().parent() : &gameObject();
    if (GameObject* own = root->FindChild(name, false)) return own;
    return world().Find(name);
}

void CrossPromo::RaiseAboveAllCanvases() {
    Canvas* own = thisCanv.get();
    if (!own) return;
    for (const Canvas* c : Canvas::All(world())) {
        if (c->sortingOrder >= own->sortingOrder) {
            // With the own canvas at 0, one at 5 lifts it to 6 and a later one at 3 leaves it
            // there. At INT_MAX the order is capped, since adding one would overflow; the two
            // canvases then tie.
            own->sortingOrder = c->sortingOrder == INT_MAX ? INT_MAX : c->sortingOrder + 1;
        }
    }
}

// Also gives back the full-screen slot, so hiding the overlay by this path cannot leave the game
// held.
void CrossPromo::Hide() {
    if (Canvas* canvas = thisCanv.get()) canvas->SetEnabled(false);
    SetGroupVisible(GroupOf(*this), false);
    ReleaseGame();
}

// Up, the overlay takes the full-screen slot as the networks' interstitials
// do: the game and its clocks stand still under it. Headless runs close it
// after the kit's close time; a player closes it (or Escape does).
void CrossPromo::HoldGame() {
    // A second show while the slot is held must not open it again.
    if (holding_) return;
    FullScreenAd ad;
    ad.network = "house";
    ad.format = "interstitial";
    ad.adUnit = link;
    ad.drawnByGame = true;
    // The callback can outlive the component, so it holds a Ref and tests it instead of capturing
    // this.
    const Ref<CrossPromo> self(this);
    holding_ = world().Service<AdSdks>().runtime().OpenFullScreen(ad, [self](double, bool) {
        CrossPromo* promo = self.get();
        if (!promo || !promo->holding_) return;
        // Cleared before closePromoGame, whose ReleaseGame then returns at once instead of closing
        // a slot that is already closing.
        promo->holding_ = false;
        promo->closePromoGame();
    });
    if (holding_) Log::Info(std::string(kWho) + ": showing \"" + promoText + "\"");
    if (!holding_)
        Log::Warning(std::string(kWho) +
                     ": another full-screen ad is up; the overlay shows over it without holding "
                     "the game itself.");
}

void CrossPromo::ReleaseGame() {
    if (!holding_) return;
    // Cleared before the call: should CloseFullScreen run the callback from HoldGame, that
    // callback finds holding_ false and does not enter closePromoGame a second time.
    holding_ = false;
    if (auto* sdks = world().FindService<AdSdks>()) sdks->runtime().CloseFullScreen(false);
}

Routine CrossPromo::fetchFeed() {
    GameObject* parent = gameObject().parent();
    thisCanv = parent ? parent->GetComponent<Canvas>() : nullptr;
    // A missing canvas is logged but does not end the run: the feed is still read and the rotation
    // still advances, while showZentaAds refuses to show.
    if (!thisCanv) {
        Log::Error("CrossPromo on \"" + name() +
                   "\": its parent object has no Canvas, so the overlay can never show; put "
                   "the component on a child of the overlay's canvas.");
    }
    // A title set beforehand is kept; the search by name fills in only an empty reference.
    if (!txtTitle) {
        GameObject* title = FindOverlayObject("_t8t_title");
        txtTitle = title ? title->GetComponent<Text>() : nullptr;
    }
    RaiseAboveAllCanvases();
    // A fetch asked for while the overlay is up takes it down and lets the game go on.
    Hide();

    auto& downloads = world().Service<DownloadService>();
    // A copy, not a reference to the field: it must stay the address this run asked for across the
    // wait.
    const std::string url = FeedAddress();
    ScopedDownload feedDownload(downloads, url, DownloadKind::Text);
    co_await WaitUntil{[&] { return feedDownload.IsDone(); }};

    std::optional<PromoFeed> feed = ParseFeedDownload(feedDownload.state(), url, kWho);
    if (!feed) co_return;
    // The count goes first because the pick made in ProcessGames wraps at countAds.
    if (!ProcessGamesCount(*feed, feed->document.SelectNodes("games/count"))) co_return;
    if (!ProcessGames(*feed, feed->document.SelectNodes("games/game"))) co_return;
    // Set only after both passes succeed, and not cleared by a later failed fetch, so a picture
    // loaded earlier can still be shown.
    network = true;
}

bool CrossPromo::ProcessGamesCount(const PromoFeed& feed, const std::vector<XmlNode>& nodes) {
    return ReadGamesCount(feed, nodes, kWho, countAds);
}

// selfMatches_ goes in by reference and adds up over successive fetches. With countAds 3, the
// first two picks of this app each start another fetch, and the third calls StopSelfOnlyTurn
// instead. A pick of another game sets it back to 0.
bool CrossPromo::ProcessGames(const PromoFeed& feed, const std::vector<XmlNode>& nodes) {
    return TakePickedGame(*this, feed, nodes, kWho, "name matched intersitial", selfMatches_,
                          [this] { StopSelfOnlyTurn(); });
}

void CrossPromo::StopSelfOnlyTurn() {
    // Back to 0, so the next request gets a whole turn of the rotation again.
    selfMatches_ = 0;
    StopCoroutine(thumbRoutine_);
    // The picture is of this very game: nothing is left to advertise.
    world().Service<DownloadService>().Release(www);
    www = {};
    Log::Warning(std::string(kWho) + " feed \"" + UrlForLog(FeedAddress()) +
                 "\" offers no game but this one over a whole turn of the rotation; not "
                 "fetching it again until the next request.");
}

Routine CrossPromo::setThumb() {
    auto& downloads = world().Service<DownloadService>();
    // The previous picture goes before www is overwritten, as www is the only handle this class
    // keeps to it.
    downloads.Release(www);
    www = downloads.Request(thumbURL, DownloadKind::Picture);
    if (Text* title = txtTitle.get()) title->text = promoText;
    // The wait uses its own copy of the id: a later setThumb replaces www, and this run would
    // otherwise start watching the other download.
    const DownloadId id = www;
    co_await WaitUntil{[&downloads, id] { return downloads.IsDone(id); }};
    const DownloadState* state = downloads.Find(id);
    // The state can be null if the download was released during the wait, so it is tested before
    // its error is read.
    if (state && !state->error.empty()) {
        Log::Warning(std::string(kWho) + " picture not available: " + state->error);
    }
}

// Shows what is already loaded and does not wait: while the picture is still on its way the call
// logs and returns, and the caller has to ask again.
void CrossPromo::showZentaAds() {
    if (!network) return;
    auto& downloads = world().Service<DownloadService>();
    const DownloadState* state = downloads.Find(www);
    // A failed picture is no ad: an empty overlay would be shown otherwise.
    if (!state || !state->isDone || !state->error.empty()) {
        Log::Info("no ads available");
        return;
    }
    GameObject* pictureObject = FindOverlayObject("_promo512");
    RawImage* picture = pictureObject ? pictureObject->GetComponent<RawImage>() : nullptr;
    Canvas* canvas = thisCanv.get();
    if (!picture || !canvas) {
        Log::Error(std::string(kWho) + ": the overlay lacks " +
                   (!canvas ? "its Canvas" : "a RawImage on \"_promo512\"") +
                   ", so nothing can be shown.");
        return;
    }
    canvas->SetEnabled(true);
    // The texture gets a Picture object of its own, because the download's state goes away when
    // www is released for the next game.
    picture->texture = std::make_shared<const Picture>(state->image);
    SetGroupVisible(GroupOf(*this), true);
    HoldGame();
}

// Ends a showing and prepares the next: hide, free the slot, bring the banner back if the kit
// exists, then fetch. Each call starts a fetch, and each fetch that reaches the games moves the
// rotation on by one.
void CrossPromo::closePromoGame() {
    SetGroupVisible(GroupOf(*this), false);
    if (Canvas* canvas = thisCanv.get()) canvas->SetEnabled(false);
    ReleaseGame();
    if (ZentaSdk* kit = ZentaSdk::Instance()) kit->ShowBanner();
    StartFetch();
}

void CrossPromo::goPromoGame() {
    // OpenUrl hands on web and store links only, as one argument, no shell.
    OpenUrl(link);
    closePromoGame();
}

// Loads the next game without showing it; showZentaAds is a separate call.
void CrossPromo::requestZentaAds() {
    StartFetch();
}

// These strings are what by-name callers use. TakePickedGame calls "setThumb" this way, so
// renaming that operation would stop pictures from loading. The two routines are bound to their
// Start functions, which launch them as coroutines.
SIREN_COMPONENT(CrossPromo) {
    c.field("promoText", &CrossPromo::promoText);
    c.field("thumbURL", &CrossPromo::thumbURL);
    c.field("link", &CrossPromo::link);
    c.field("crossPromoXMLUrlIOS", &CrossPromo::crossPromoXMLUrlIOS);
    c.field("crossPromoXMLUrlWeb", &CrossPromo::crossPromoXMLUrlWeb);
    c.field("crossPromoXMLUrlAndroid", &CrossPromo::crossPromoXMLUrlAndroid);
    c.field("thisCanv", &CrossPromo::thisCanv);
    c.field("txtTitle", &CrossPromo::txtTitle);
    c.field("network", &CrossPromo::network);
    c.field("countAds", &CrossPromo::countAds);
    c.op("fetchFeed", &CrossPromo::StartFetch);
    c.op("setThumb", &CrossPromo::StartThumb);
    c.op("requestZentaAds", &CrossPromo::requestZentaAds);
    c.op("showZentaAds", &CrossPromo::showZentaAds);
    c.op("goPromoGame", &CrossPromo::goPromoGame);
    c.op("closePromoGame", &CrossPromo::closePromoGame);
}

}  // namespace siren
