// The kit's house interstitial: an overlay that advertises another game of
// the maker. CrossPromo downloads the promo feed, picks the next game of a
// class-wide rotation, pre-loads its picture, and shows the overlay when the
// kit (or the test panel) asks.
//
// The component sits on an object that carries a CanvasGroup; its parent
// carries the overlay's Canvas. The picture is shown by the RawImage on the
// object named "_promo512", the title by the Text on "_t8t_title" (unless
// txtTitle is set). The overlay's buttons call goPromoGame and closePromoGame.
// The kit copies the overlay once and reaches this class by name only.
#pragma once

#include <string>
#include <vector>

#include "platform/core/world.h"
#include "platform/net/download.h"
#include "platform/ui/ui.h"
#include "promo/promo_feed.h"

namespace siren {

class CrossPromo : public Component {
public:
    std::string promoText;
    std::string thumbURL;
    std::string link;
    std::string crossPromoXMLUrlIOS;
    std::string crossPromoXMLUrlWeb;
    std::string crossPromoXMLUrlAndroid;
    DownloadId www;  // the current picture's download
    Ref<Canvas> thisCanv;
    Ref<Text> txtTitle;
    bool network = false;  // a feed has been processed at least once
    int countAds = 3;
    // The rotation position (the id last picked), for the world's run.
    [[nodiscard]] static double& pickGame(World& world) {
        return world.Service<PromoRotation<CrossPromo>>().pickGame;
    }

    CrossPromo();

    // Runs when the object starts, and again after each request, close, tap
    // and self-match. Several runs may be in flight; each processes its own
    // download and advances the rotation once.
    Routine fetchFeed();
    // False, with the error logged, when the feed is malformed at a node.
    bool ProcessGamesCount(const PromoFeed& feed, const std::vector<XmlNode>& nodes);
    bool ProcessGames(const PromoFeed& feed, const std::vector<XmlNode>& nodes);
    Routine setThumb();
    // The routines as by-name operations ("fetchFeed", "setThumb").
    void StartFetch();
    void StartThumb();

    void requestZentaAds();
    void showZentaAds();
    void goPromoGame();
    void closePromoGame();

    // Hidden from the first frame, whatever the template stored.
    void Awake() override;
    void Prepare() override;
    void Start() override;
    void OnDestroy() override;

    // The feed address for the running platform.
    [[nodiscard]] const std::string& FeedAddress() const;

private:
    void Hide();
    void HoldGame();
    void ReleaseGame();
    void RaiseAboveAllCanvases();
    void StopSelfOnlyTurn();
    [[nodiscard]] GameObject* FindOverlayObject(std::string_view name) const;

    int selfMatches_ = 0;   // self-matches since a pick of another game
    bool holding_ = false;  // the overlay has the full-screen slot
    RoutineId thumbRoutine_;
};

}  // namespace siren
