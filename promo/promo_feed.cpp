/*
 * Turns a finished feed download into typed data and holds the rules for reading it.
 * ParseFeedDownload yields a PromoFeed, whose document the callers query for count and game nodes;
 * those nodes then go to ReadGamesCount and ForEachPickedGame together with the same feed, which
 * supplies positions and the address for error texts. Broken input is logged where it is found and
 * ends the reading. The remaining helpers step the rotation, recognise the running app's own link
 * and resolve relative addresses.
 */
#include "promo/promo_feed.h"

#include <cstdint>

#include "platform/core/log.h"
#include "platform/net/url.h"

namespace siren {

std::string PromoFeed::Problem(std::string_view who, XmlNode node, std::string_view what) const {
    return std::string(who) + " feed \"" + UrlForLog(url) + "\" at " + document.Where(node) + ": " +
           std::string(what);
}

std::optional<PromoFeed> ParseFeedDownload(const DownloadState* state, std::string url,
                                           std::string_view who) {
    // A null state is tested first, since both the error check and the message would otherwise
    // read through it.
    if (!state || !state->error.empty()) {
        Log::Warning(std::string(who) + " ERROR: " + (state ? state->error : "download lost"));
        return std::nullopt;
    }
    XmlParseResult parsed = XmlDocument::Parse(state->text);
    if (!parsed.ok()) {
        Log::Error(std::string(who) + " feed \"" + UrlForLog(url) +
                   "\" is not XML: " + parsed.error);
        return std::nullopt;
    }
    return PromoFeed{std::move(url), std::move(parsed.document)};
}

namespace {

// The id attribute of a count or game element; nullopt (logged) when it is
// missing or not a 16-bit integer.
std::optional<int16_t> FeedId(const PromoFeed& feed, XmlNode node, std::string_view who) {
    const std::string element(node.Name());
    const auto text = node.Attribute("id");
    if (!text) {
        Log::Error(feed.Problem(who, node, "<" + element + "> has no \"id\" attribute"));
        return std::nullopt;
    }
    const auto id = ParseInt16(*text);
    if (!id)
        Log::Error(feed.Problem(who, node,
                                "<" + element + "> id \"" + std::string(*text) +
                                    "\" is not a whole number from -32768 to 32767"));
    return id;
}

// The three children of a game element; nullopt (logged) when one is
// missing, or when a feed from the network names a local picture.
std::optional<FeedGame> ReadFeedGame(const PromoFeed& feed, XmlNode game, std::string_view who) {
    FeedGame out;
    for (auto [name, field] :
         {std::pair{"promoText", &out.promoText}, std::pair{"thumbURL", &out.thumbURL},
          std::pair{"Link", &out.link}}) {
        const XmlNode child = game.Child(name);
        // Only a missing element is refused; one that is present but empty passes and gives an
        // empty string.
        if (!child) {
            Log::Error(
                feed.Problem(who, game, std::string("<game> has no <") + name + "> element"));
            return std::nullopt;
        }
        *field = child.Text();
    }
    // Resolving comes before the scheme check because a relative name takes the feed's scheme:
    // "p.png" becomes a file address beside a file feed and a web address beside a web feed.
    out.thumbURL = ResolveUrl(feed.url, out.thumbURL);
    // The shipped feeds may name pictures beside them; a feed from the
    // network must not make the game read local files.
    if (UrlScheme(out.thumbURL) == "file" && UrlScheme(feed.url) != "file") {
        Log::Error(feed.Problem(who, game.Child("thumbURL"),
                                "picture address \"" + UrlForLog(out.thumbURL) +
                                    "\" is refused: a feed from the network may not name a "
                                    "local file"));
        return std::nullopt;
    }
    return out;
}

}  // namespace

bool ReadGamesCount(const PromoFeed& feed, const std::vector<XmlNode>& counts, std::string_view who,
                    int& countAds) {
    // Each valid id overwrites the one before, so ids 3 and 5 leave 5. With no count nodes the
    // result is true and countAds keeps its value.
    for (XmlNode node : counts) {
        const auto id = FeedId(feed, node, who);
        if (!id) return false;
        countAds = *id;
    }
    return true;
}

bool ForEachPickedGame(const PromoFeed& feed, const std::vector<XmlNode>& games, double pick,
                       std::string_view who, const std::function<bool(FeedGame&)>& onPicked) {
    for (XmlNode node : games) {
        // The id is checked before the comparison, so a bad id on a game that was not picked also
        // ends the walk. The children are read for a picked game alone. True can also mean that no
        // game matched and onPicked never ran.
        const auto id = FeedId(feed, node, who);
        if (!id) return false;
        if (*id != pick) continue;
        auto game = ReadFeedGame(feed, node, who);
        if (!game) return false;
        if (!onPicked(*game)) return true;
    }
    return true;
}

double NextPick(double pickGame, int countAds) {
    // With a count of 3 the positions run 0, 1, 2, 3, 1. If a later feed shrinks the count to 3
    // while the position is 5, the next pick is 1.
    return pickGame < countAds ? pickGame + 1 : 1;
}

bool AdvertisesApp(std::string_view link, std::string_view bundleIdentifier) {
    // A case-sensitive substring test, so the identifier may stand anywhere in the link.
    return !bundleIdentifier.empty() && link.find(bundleIdentifier) != std::string_view::npos;
}

std::string ResolveUrl(std::string_view base, std::string_view ref) {
    // An empty reference stays empty instead of turning into the base's directory.
    if (ref.empty() || !UrlScheme(ref).empty()) return std::string(ref);
    const std::string scheme = UrlScheme(base);
    if (scheme.empty()) return std::string(ref);
    if (ref.starts_with("//")) return scheme + ":" + std::string(ref);
    const size_t authority =
        base.find("//") == scheme.size() + 1 ? scheme.size() + 3 : scheme.size() + 1;
    if (ref.front() == '/') {
        const size_t pathStart = std::min(base.find_first_of("/?#", authority), base.size());
        return std::string(base.substr(0, pathStart)) + std::string(ref);
    }
    // The query and fragment are cut off first, as a slash inside them would be mistaken for the
    // last one of the path.
    const std::string_view path = base.substr(0, std::min(base.find_first_of("?#"), base.size()));
    const size_t slash = path.rfind('/');
    if (slash == std::string_view::npos || slash < authority) {
        return std::string(path) + "/" + std::string(ref);
    }
    return std::string(path.substr(0, slash + 1)) + std::string(ref);
}

}  // namespace siren
