// The two promo icons: a picture button that advertises another game of the
// maker, fed by its own feed on the promo-feed server (same format and
// rotation as the house overlay). The icon stays hidden (its CanvasGroup at
// alpha 0) until a game is picked and its picture has arrived; a tap opens
// the game's link and moves on to the next game.
//
// PromoIcon1 and PromoIcon2 differ only in their feed files and their
// self-match line, so they are two instances of one class template, each
// with its own class-wide rotation.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/core/world.h"
#include "platform/ui/ui.h"
#include "promo/promo_feed.h"
#include "promo/promo_settings.h"

namespace siren {

struct PromoIcon1Variant {
    static constexpr std::string_view kFeedIOS = kIcon1FeedIOS;
    static constexpr std::string_view kFeedAndroid = kIcon1FeedAndroid;
    static constexpr std::string_view kSelfMatchLine = "zenta icon1 name matched";
};

struct PromoIcon2Variant {
    static constexpr std::string_view kFeedIOS = kIcon2FeedIOS;
    static constexpr std::string_view kFeedAndroid = kIcon2FeedAndroid;
    static constexpr std::string_view kSelfMatchLine = "zenta icon name matched";
};

template <class Variant>
class PromoIcon : public Component {
public:
    std::string promoText;  // read from the feed, not shown
    std::string thumbURL;
    std::string link;
    std::string crossPromoXMLUrlIOS;
    std::string crossPromoXMLUrlWeb;
    std::string crossPromoXMLUrlAndroid;
    Ref<RawImage> promoImage;
    int countAds = 3;
    // This icon class's rotation position, for the world's run.
    [[nodiscard]] static double& pickGame(World& world) {
        return world.Service<PromoRotation<PromoIcon>>().pickGame;
    }

    PromoIcon();

    Routine fetchFeed();
    bool ProcessGamesCount(const PromoFeed& feed, const std::vector<XmlNode>& nodes);
    bool ProcessGames(const PromoFeed& feed, const std::vector<XmlNode>& nodes);
    Routine setThumb();
    void goPromoGame();
    // The routines as by-name operations ("fetchFeed", "setThumb").
    void StartFetch();
    void StartThumb();

    // Hidden from the first frame, whatever the scene stored.
    void Awake() override { SetVisible(false); }
    void Start() override;

    [[nodiscard]] const std::string& FeedAddress() const;

private:
    void SetVisible(bool visible);
    void StopSelfOnlyTurn();

    int selfMatches_ = 0;
    // Only the picture of the latest pick may show, whichever arrives last.
    unsigned thumbGeneration_ = 0;
    // The feed and picture downloads under way: a new one stops the old.
    RoutineId fetchRoutine_{}, thumbRoutine_{};
};

using PromoIcon1 = PromoIcon<PromoIcon1Variant>;
using PromoIcon2 = PromoIcon<PromoIcon2Variant>;

extern template class PromoIcon<PromoIcon1Variant>;
extern template class PromoIcon<PromoIcon2Variant>;

}  // namespace siren
