// A headless world with the ad kit built the way a scene file builds it:
// the kit object with its analytics client and an inactive overlay template
// as children, every field set before Awake runs. The networks are the
// test-mode SDKs with instant loads, so one frame after a request its ad is
// there (or not, as the fill says).
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "ads/networks/ad_sdks.h"
#include "ads/zenta_sdk.h"
#include "platform/analytics/analytics_client.h"
#include "tests/support/harness.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace siren::testing {

// Stands in for the promo module's CrossPromo: answers the overlay's
// operation, and asks for the kit from its Awake as a real overlay may.
class TestOverlay : public Component {
public:
    void Awake() override { sawKit = ZentaSdk::Instance() != nullptr; }
    void showZentaAds() { ++shows; }
    int shows = 0;
    bool sawKit = false;
};

// Sits on "Game Manager" and records the reward messages.
class RewardRecorder : public Component {
public:
    void RewardDone() { received.push_back("RewardDone"); }
    void RewardFailed() { received.push_back("RewardFailed"); }
    std::vector<std::string> received;
};

class KitTest : public ::testing::Test {
protected:
    KitTest();
    ~KitTest() override;

    using Configure = std::function<void(ZentaSdk&)>;
    // Builds the kit in world `w` (the harness's by default); Awake runs at
    // the end, so the kit initialises with its configuration in place.
    ZentaSdk& BuildKit(const Configure& configure = {});
    static ZentaSdk& BuildKitIn(World& w, const Configure& configure = {});
    // Records the calls and attempts of the kit in `w` below (the harness's
    // world from the start).
    void Observe(World& w);

    [[nodiscard]] AdSdks& sdks() { return h.world.Service<AdSdks>(); }
    [[nodiscard]] AdSdkSettings& settings() { return sdks().settings(); }
    // Lets loads finish and closes whatever full-screen ad is up.
    void Settle();

    [[nodiscard]] std::vector<std::string> Overlays() const;  // shows per overlay copy
    [[nodiscard]] std::vector<std::string> LogTexts() const { return h.log.Texts(); }

    Harness h;
    TempDir tmp;
    // Every world's analytics, the test's own worlds too, write in tmp.
    ScopedEnv analyticsDir{"SIREN_ANALYTICS_DIR", tmp.path().c_str()};
    std::vector<std::string> calls;     // the game's calls, "Op" or "Op(arg)"
    std::vector<std::string> attempts;  // "step NETWORK true|false"
};

[[nodiscard]] std::string AttemptText(const AdAttempt& a);

}  // namespace siren::testing
