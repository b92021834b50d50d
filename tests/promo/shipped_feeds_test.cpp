// The game's default configuration: every promo feed is a file shipped in
// content/promo/, so the overlay and both icons fill without a network.
#include <gtest/gtest.h>

#include <memory>

#include "platform/core/app_context.h"
#include "platform/render/images.h"
#include "promo/cross_promo.h"
#include "promo/cross_promo_overlay.h"
#include "promo/promo_icon.h"
#include "tests/promo/promo_fixture.h"

namespace siren {
namespace {

// The harness's log capture has to see the whole run, because the test ends by going through each
// captured line.
TEST(ShippedFeedsTest, OverlayAndIconsWorkOfflineOutOfTheBox) {
    // Made before the harness, so that the harness's log capture goes first.
    auto app = std::make_unique<AppContext>();
    // The feed addresses are checked below before Settle runs, so the settings must be in place
    // before the overlay and the icons are built.
    SetPromoSettings(PromoSettings::Shipped(DefaultContentRoot()));
    testing::Harness h;
    auto* overlay = BuildCrossPromoOverlay(h.world).GetComponentInChildren<CrossPromo>(true);
    GameObject& icons = h.Object("icons");
    auto& one = icons.AddComponent<PromoIcon1>();
    GameObject& second = h.Object("icon2");
    auto& two = second.AddComponent<PromoIcon2>();
    for (GameObject* o : {&icons, &second}) o->AddComponent<CanvasGroup>();
    one.promoImage = &icons.AddComponent<RawImage>();
    two.promoImage = &second.AddComponent<RawImage>();
    EXPECT_TRUE(overlay->crossPromoXMLUrlWeb.starts_with("file://"));
    EXPECT_TRUE(overlay->crossPromoXMLUrlWeb.ends_with("/promo/CrossPromoWeb.xml"));
    EXPECT_TRUE(one.FeedAddress().ends_with("/promo/zentastudioads/zs_android_icon1.xml"));

    // The texts and pictures below come from the loaded feeds, so a run that does not settle stops
    // here rather than reading through a texture that is not there.
    ASSERT_TRUE(testing::Settle(h));
    EXPECT_TRUE(overlay->network);
    EXPECT_EQ(overlay->promoText, "Harbour Rescue: save the sinking ferry!");
    overlay->showZentaAds();
    const auto picture = h.world.Find("_promo512")->GetComponent<RawImage>()->texture;
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->width, 128);
    EXPECT_EQ(icons.GetComponent<CanvasGroup>()->alpha, 1);
    EXPECT_EQ(one.promoImage->texture->width, 64);
    EXPECT_EQ(two.promoText, "Night Ambulance: every second counts");
    EXPECT_EQ(second.GetComponent<CanvasGroup>()->alpha, 1);
    // The one line this run may log. The loop below reports each captured line that differs from
    // it, so a warning about a feed or picture fails the test even when the checks above pass.
    const std::string shown = "Zenta Interstitial: showing \"" + overlay->promoText + "\"";
    EXPECT_TRUE(h.log.Contains(shown));
    for (const LogLine& line : h.log.lines())
        if (line.text != shown) ADD_FAILURE() << line.text;
}

}  // namespace
}  // namespace siren
