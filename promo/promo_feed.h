// The promo feed that the house overlay and the two icons read:
//
//   <games>
//     <count id="3"/>                      rotation length
//     <game id="1">                        position in the rotation, from 1
//       <promoText>Title</promoText>
//       <thumbURL>https://.../pic.png</thumbURL>
//       <Link>https://.../details?id=com.maker.game</Link>
//     </game>
//   </games>
//
// Names are case-sensitive; both ids are 16-bit signed decimals. These
// helpers hold the rules both readers share, and log what is wrong.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/world.h"
#include "platform/net/download.h"
#include "platform/xml/xml.h"

namespace siren {

// One downloaded feed: its address (for error texts and relative picture
// addresses) and the parsed document.
struct PromoFeed {
    std::string url;
    XmlDocument document;
    // "<who> feed "<url>" at line 3, column 7: <what>"
    [[nodiscard]] std::string Problem(std::string_view who, XmlNode node,
                                      std::string_view what) const;
};

// A finished feed download, parsed; nullopt (logged) when the download
// failed or its text is not XML. `state` is null when the download was lost.
[[nodiscard]] std::optional<PromoFeed> ParseFeedDownload(const DownloadState* state,
                                                         std::string url, std::string_view who);

struct FeedGame {
    std::string promoText;
    std::string thumbURL;  // resolved against the feed's address
    std::string link;
};

// The last <count> id of the feed into `countAds`; false (logged) when one
// is broken, leaving `countAds` as the ids before it set it.
bool ReadGamesCount(const PromoFeed& feed, const std::vector<XmlNode>& counts, std::string_view who,
                    int& countAds);

// Hands each <game> whose id is `pick` to `onPicked`, in feed order, until
// it returns false. False (logged) when a game on the way is broken.
bool ForEachPickedGame(const PromoFeed& feed, const std::vector<XmlNode>& games, double pick,
                       std::string_view who, const std::function<bool(FeedGame&)>& onPicked);

// The rotation position after `pickGame`: one more, back to 1 after
// `countAds` (so a count of 0 or less picks 1 every time).
[[nodiscard]] double NextPick(double pickGame, int countAds);

// One promo class's rotation position (the id last picked), kept by the
// world: it outlives the scenes, and the next world starts from 0.
template <class Owner>
struct PromoRotation final : WorldService {
    explicit PromoRotation(World&) {}
    double pickGame = 0;
};

// True when the link advertises the running app itself. An empty bundle
// identifier matches nothing (every link "contains" the empty string).
[[nodiscard]] bool AdvertisesApp(std::string_view link, std::string_view bundleIdentifier);

// `ref` read against `base`: absolute addresses stay, "//host/x", "/x" and
// "x" are taken relative to the base address. The shipped feeds use this to
// name their pictures beside them.
[[nodiscard]] std::string ResolveUrl(std::string_view base, std::string_view ref);

}  // namespace siren
