// The shipped gameplay scene started straight (as `play --level N` does):
// its kit initialises, and neither the banner nor the native ad is on screen
// while the mission's HUD (clock, briefing line) is up.
#include <gtest/gtest.h>

#include "ads/networks/ad_sdks.h"
#include "ads/zenta_sdk.h"
#include "platform/core/app_context.h"
#include "platform/prefs/prefs_store.h"
#include "platform/scene/content.h"
#include "shell/preferences.h"
#include "tests/support/harness.h"
#include "tests/support/temp_dir.h"

namespace siren {
namespace {

TEST(GameplayAds, TheKitStartsWithTheMissionAndKeepsItsViewsOffTheHud) {
    testing::TempDir dir;
    AppContext app;  // the test's prefs store, closed before its folder goes
    PrefsStore::Open(dir / "prefs.sqlite3");
    Preferences::ForgetInstanceForTests();
    Preferences::Instance().SetLevel(1);
    testing::Harness h;
    ASSERT_TRUE(RegisterContentScenes(h.world, ContentDir()));
    h.world.LoadScene("GamePlay");
    h.Step();
    ZentaSdk* kit = ZentaSdk::Instance();
    ASSERT_NE(kit, nullptr);
    EXPECT_TRUE(kit->isInitialized());
    AdSdks& sdks = h.world.Service<AdSdks>();
    // Long enough for every view to load; the opening and the first drive.
    for (int second = 0; second < 40; ++second) {
        h.Advance(1);
        EXPECT_TRUE(sdks.ShownViews().empty()) << "a view on screen at " << second << " s";
    }
    for (const LogLine& line : h.log.lines())
        EXPECT_EQ(line.text.find("ZentaSdk"), std::string::npos) << line.text;
    Preferences::ForgetInstanceForTests();
}

}  // namespace
}  // namespace siren
