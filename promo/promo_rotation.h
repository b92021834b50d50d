// The rotation step the overlay and the icons share: advance the pick,
// take the picked game's texts and link, then fetch its picture. A pick of
// the app itself moves the rotation on at once; after a whole turn of
// nothing else the promo stops until it is asked again.
#pragma once

#include <algorithm>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/log.h"
#include "platform/core/world.h"
#include "promo/promo_feed.h"

namespace siren {

// False, with the error logged, when the feed is malformed at a node.
template <class Promo>
bool TakePickedGame(Promo& promo, const PromoFeed& feed, const std::vector<XmlNode>& games,
                    std::string_view who, std::string_view selfMatchLine, int& selfMatches,
                    const std::function<void()>& stopSelfOnlyTurn) {
    double& pickGame = Promo::pickGame(promo.world());
    pickGame = NextPick(pickGame, promo.countAds);
    bool pickedSelf = false;
    bool pickedOther = false;
    const bool ok = ForEachPickedGame(feed, games, pickGame, who, [&](FeedGame& game) {
        promo.promoText = std::move(game.promoText);
        promo.thumbURL = std::move(game.thumbURL);
        promo.link = std::move(game.link);
        if (AdvertisesApp(promo.link, promo.world().application().identifier)) {
            Log::Info(std::string(selfMatchLine));
            pickedSelf = true;
            // A feed that lists only this game would otherwise download for
            // ever: after one full turn of the rotation, stop.
            if (++selfMatches >= std::max(promo.countAds, 1)) {
                stopSelfOnlyTurn();
                return false;
            }
            promo.StartFetch();
        } else {
            pickedOther = true;
        }
        promo.world().Call(promo, "setThumb", {}, CallVia::Direct);
        return true;
    });
    if (!ok) return false;
    if (!pickedSelf || pickedOther) selfMatches = 0;
    return true;
}

}  // namespace siren
