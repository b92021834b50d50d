/*
 * Implements the promo icon once as a template and instantiates it for two variants, which differ
 * in feed paths and in the log line for a self-match. fetchFeed hides the icon, downloads the feed
 * and processes its count and games; setThumb downloads the picture and makes the icon visible
 * again. A tap opens the link and starts the next fetch. thumbGeneration_ ties the picture routine
 * to the rest: a routine whose number is out of date ends without showing its picture.
 */
#include "promo/promo_icon.h"

#include <memory>

#include "platform/core/log.h"
#include "platform/net/download_service.h"
#include "platform/net/url.h"
#include "platform/net/url_opener.h"
#include "promo/promo_rotation.h"

namespace siren {
namespace {

constexpr std::string_view kWho = "Zenta icon";

}  // namespace

// The web address is built from the Android feed path; only iOS has a path of its own.
template <class Variant>
PromoIcon<Variant>::PromoIcon()
    : crossPromoXMLUrlIOS(GetPromoSettings().promoServer + std::string(Variant::kFeedIOS)),
      crossPromoXMLUrlWeb(GetPromoSettings().promoServer + std::string(Variant::kFeedAndroid)),
      crossPromoXMLUrlAndroid(GetPromoSettings().promoServer + std::string(Variant::kFeedAndroid)) {
}

template <class Variant>
void PromoIcon<Variant>::Start() {
    StartFetch();
}

template <class Variant>
void PromoIcon<Variant>::StartFetch() {
    // Replaces a fetch that is still waiting, so two feeds are not processed side by side for one
    // icon.
    if (fetchRoutine_) StopCoroutine(fetchRoutine_);
    fetchRoutine_ = StartCoroutine(fetchFeed());
}

// One picture download at a time: a feed that lists the picked game many
// times would otherwise open one connection per entry. Stopping the old
// routine releases, and so cancels, its download.
template <class Variant>
void PromoIcon<Variant>::StartThumb() {
    if (thumbRoutine_) StopCoroutine(thumbRoutine_);
    thumbRoutine_ = StartCoroutine(setThumb());
}

template <class Variant>
const std::string& PromoIcon<Variant>::FeedAddress() const {
    return FeedAddressFor(world().application(), crossPromoXMLUrlAndroid, crossPromoXMLUrlIOS,
                          crossPromoXMLUrlWeb);
}

template <class Variant>
void PromoIcon<Variant>::SetVisible(bool visible) {
    // An object without a CanvasGroup is left as it is, so such an icon is never hidden.
    auto* group = GetComponent<CanvasGroup>();
    if (!group) return;
    group->alpha = visible ? 1.0f : 0.0f;
    // A hidden icon must not take taps and open a store page.
    group->interactable = visible;
}

template <class Variant>
Routine PromoIcon<Variant>::fetchFeed() {
    // Hidden from here until setThumb has a picture. A lost download, bad XML or a broken count
    // ends the run with the icon still hidden.
    SetVisible(false);
    const std::string url = FeedAddress();
    ScopedDownload feedDownload(world().template Service<DownloadService>(), url,
                                DownloadKind::Text);
    co_await WaitUntil{[&] { return feedDownload.IsDone(); }};

    std::optional<PromoFeed> feed = ParseFeedDownload(feedDownload.state(), url, kWho);
    if (!feed) co_return;
    if (!ProcessGamesCount(*feed, feed->document.SelectNodes("games/count"))) co_return;
    // The result is not needed: nothing follows that depends on it.
    ProcessGames(*feed, feed->document.SelectNodes("games/game"));
}

template <class Variant>
bool PromoIcon<Variant>::ProcessGamesCount(const PromoFeed& feed,
                                           const std::vector<XmlNode>& nodes) {
    return ReadGamesCount(feed, nodes, kWho, countAds);
}

template <class Variant>
bool PromoIcon<Variant>::ProcessGames(const PromoFeed& feed, const std::vector<XmlNode>& nodes) {
    return TakePickedGame(*this, feed, nodes, kWho, Variant::kSelfMatchLine, selfMatches_,
                          [this] { StopSelfOnlyTurn(); });
}

template <class Variant>
void PromoIcon<Variant>::StopSelfOnlyTurn() {
    selfMatches_ = 0;
    // The picture routine is not stopped here; it notices the changed number after its wait and
    // ends.
    ++thumbGeneration_;  // a picture of this very game still on its way must not show
    SetVisible(false);
    Log::Warning(std::string(kWho) + " feed \"" + UrlForLog(FeedAddress()) +
                 "\" offers no game but this one over a whole turn of the rotation; not "
                 "fetching it again until the next tap.");
}

template <class Variant>
Routine PromoIcon<Variant>::setThumb() {
    // Takes a new number and remembers it. If this run holds 4 and StopSelfOnlyTurn moves the
    // counter to 5 during the download, the comparison after the wait fails and the picture is
    // dropped.
    const unsigned generation = ++thumbGeneration_;
    ScopedDownload picture(world().template Service<DownloadService>(), thumbURL,
                           DownloadKind::Picture);
    co_await WaitUntil{[&] { return picture.IsDone(); }};
    const DownloadState* state = picture.state();
    // Returns before visibility is touched, so a lost, incomplete or outdated picture leaves the
    // icon as it was. A progress of exactly 1 is what counts as complete.
    if (!state || state->progress != 1.0f || generation != thumbGeneration_) co_return;
    if (RawImage* image = promoImage.get()) {
        // Makes a separate Picture, because the scoped download is released when this routine
        // ends.
        image->texture = std::make_shared<const Picture>(state->image);
    } else {
        Log::Error(std::string(kWho) + " on \"" + name() +
                   "\": promoImage is not set, so the picture has nowhere to show.");
        co_return;
    }
    SetVisible(true);
}

template <class Variant>
void PromoIcon<Variant>::goPromoGame() {
    // OpenUrl hands on web and store links only, as one argument, no shell.
    OpenUrl(link);
    StartFetch();
}

// Both icon types register the same names through this one function. "fetchFeed" and "setThumb"
// lead to the starters, which stop a previous routine first, and not to the coroutines themselves.
template <class T>
static void DescribePromoIcon(ClassBuilder<T>& c) {
    c.field("promoText", &T::promoText);
    c.field("thumbURL", &T::thumbURL);
    c.field("link", &T::link);
    c.field("crossPromoXMLUrlIOS", &T::crossPromoXMLUrlIOS);
    c.field("crossPromoXMLUrlWeb", &T::crossPromoXMLUrlWeb);
    c.field("crossPromoXMLUrlAndroid", &T::crossPromoXMLUrlAndroid);
    c.field("promoImage", &T::promoImage);
    c.field("countAds", &T::countAds);
    c.op("fetchFeed", &T::StartFetch);
    c.op("setThumb", &T::StartThumb);
    c.op("goPromoGame", &T::goPromoGame);
}

// The member bodies are defined in this source file, so other code links against these two
// instantiations. A further variant needs its own line here and its own registration below.
template class PromoIcon<PromoIcon1Variant>;
template class PromoIcon<PromoIcon2Variant>;

SIREN_COMPONENT(PromoIcon1) {
    DescribePromoIcon(c);
}

SIREN_COMPONENT(PromoIcon2) {
    DescribePromoIcon(c);
}

}  // namespace siren
