/*
 * Each press looks the overlay up afresh, so no pointer to it is kept between presses, and both
 * handlers are registered by name.
 */
#include "promo/test_promo.h"

#include "promo/cross_promo.h"

namespace siren {

void TestPromo::btnZentaShowAds() {
    if (CrossPromo* promo = world().FindObjectOfType<CrossPromo>()) promo->showZentaAds();
}

void TestPromo::btnZentaRequestAds() {
    if (CrossPromo* promo = world().FindObjectOfType<CrossPromo>()) promo->requestZentaAds();
}

void DevelopmentBuildOnly::Awake() {
    if (!world().application().isDevelopmentBuild) gameObject().SetActive(false);
}

// Registered with no fields and no operations; all its work happens in Awake.
SIREN_COMPONENT(DevelopmentBuildOnly) {}

SIREN_COMPONENT(TestPromo) {
    c.op("btnZentaShowAds", &TestPromo::btnZentaShowAds);
    c.op("btnZentaRequestAds", &TestPromo::btnZentaRequestAds);
}

}  // namespace siren
