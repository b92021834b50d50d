// The achievements and the score of a whole campaign as the bot plays it,
// with no test button pressed: read back from the game-services store the
// campaign left in its data folder.
#include <gtest/gtest.h>

#include <string>

#include "app/session.h"
#include "platform/core/app_context.h"
#include "platform/gameservices/game_services.h"
#include "platform/prefs/prefs_store.h"
#include "services/gpgs_ids.h"
#include "shell/preferences.h"
#include "tests/support/harness.h"
#include "tests/support/temp_dir.h"

namespace siren {
namespace {

TEST(PlayAchievements, ACampaignUnlocksWhatItsPlayEarnsAndPostsTheStoredScore) {
    testing::TempDir dir;
    AppContext app;  // the test's prefs store, closed before its folder goes
    PrefsStore::Open(dir / "prefs.sqlite3");
    Preferences::ForgetInstanceForTests();
    app::Options options;
    options.command = app::Command::Campaign;
    options.dataDir = dir.path().string();
    const app::CampaignResult campaign = app::PlayCampaign(options);
    ASSERT_EQ(campaign.error, "");
    ASSERT_EQ(campaign.runs.size(), 8u);
    const int score = Preferences::Instance().Score();
    EXPECT_GT(score, 0) << "the stored score was not written from play";

    testing::Harness h;
    GameServices& services = h.world.Service<GameServices>();
    GameServicesSettings settings;
    GPGSIds::DescribeTo(settings);
    settings.database = dir / "gameservices.sqlite3";
    services.Configure(settings);
    services.Activate();
    services.Authenticate([](bool) {});
    h.Step(2);
    ASSERT_TRUE(services.IsSignedIn());
    auto unlocked = [&](std::string_view id) {
        const auto state = services.Achievement(std::string(id));
        return state && state->unlocked;
    };
    for (std::string_view id :
         {GPGSIds::achievement_play_game, GPGSIds::achievement_complete_training,
          GPGSIds::achievement_grow_sugarcane, GPGSIds::achievement_village_1,
          GPGSIds::achievement_eat_crops, GPGSIds::achievement_village_2,
          GPGSIds::achievement_plowing_twice, GPGSIds::achievement_quick_harvester})
        EXPECT_TRUE(unlocked(id)) << id;
    // Earned by nothing a winning campaign does.
    for (std::string_view id :
         {GPGSIds::achievement_game_over_5_times, GPGSIds::achievement_continue_1_time})
        EXPECT_FALSE(unlocked(id)) << id;
    const auto veteran = services.Achievement(std::string(GPGSIds::achievement_eat_carrot));
    ASSERT_TRUE(veteran);
    EXPECT_EQ(veteran->steps, 8) << "one step for each of the eight completions";
    EXPECT_EQ(services.BestScore(std::string(GPGSIds::leaderboard_high_score)), score);
}

}  // namespace
}  // namespace siren
