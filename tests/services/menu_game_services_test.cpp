// The shipped main menu's game-services row, pressed by button name: the
// menu signs the player in, and the unlock, increment and post buttons land
// in the store file beside the preferences.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include "platform/core/app_context.h"
#include "platform/gameservices/game_services.h"
#include "platform/prefs/prefs_store.h"
#include "platform/scene/content.h"
#include "platform/sqlite/statement.h"
#include "platform/ui/ui.h"
#include "services/gpgs_ids.h"
#include "services/zenta_gs.h"
#include "shell/preferences.h"
#include "tests/support/harness.h"
#include "tests/support/temp_dir.h"

namespace siren {
namespace {

// Reads the store file on a connection of its own, not through the plugin.
class StoreFile {
public:
    // Opens read-only, so a wrong path is reported rather than turned into a new empty database.
    // The check is EXPECT because ASSERT returns from the function and cannot be used in a
    // constructor.
    explicit StoreFile(const std::filesystem::path& file) {
        sqlite3* raw = nullptr;
        EXPECT_EQ(sqlite3_open_v2(file.c_str(), &raw, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK)
            << file;
        // Taken over even when the open failed, since SQLite usually hands back a handle then too
        // and it still has to be closed.
        db_.reset(raw);
    }
    // The first column of the first row, or -1.
    int64_t Number(const char* sql, std::string_view id) {
        SqlStatement select(db_.get(), sql);
        // -1 also stands for a failed step, so a missing row cannot pass for the stored 0 that one
        // check below expects.
        return select.Bind(1, id).Step() == SQLITE_ROW ? select.Int(0) : -1;
    }

private:
    SqliteDb db_;
};

class MenuGameServicesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The store is opened on this test's own directory before the old record is dropped, so
        // the next use of Preferences loads from it.
        PrefsStore::Open(dir / "prefs.sqlite3");
        Preferences::ForgetInstanceForTests();
        GameServicesSettings settings;
        settings.userName = "Alex";
        // No database path is set, so where the file ends up is part of what the first test
        // checks.
        h.world.Service<GameServices>().Configure(settings);
        ASSERT_TRUE(RegisterContentScenes(h.world, ContentDir()));
        h.world.LoadScene("MainMenu");
        // Enough frames for the menu to start and for its sign-in to be answered; the first test
        // reads the welcome text with no further step.
        h.Step(3);
    }
    void TearDown() override { Preferences::ForgetInstanceForTests(); }

    bool Shown(std::string_view name) {
        GameObject* o = h.world.Find(name);
        return o && o->activeInHierarchy();
    }
    // A failed ASSERT leaves this helper but not the calling test, which goes on to its next line.
    void Press(std::string_view name) {
        ASSERT_TRUE(Shown(name)) << name << " is on screen";
        ASSERT_TRUE(PressButton(h.world, name)) << name;
        h.Step(2);  // the plugin answers in a later frame
    }
    ZentaGS& Gs() { return *h.world.FindObjectOfType<ZentaGS>(); }

    testing::TempDir dir;
    AppContext app;  // the test's prefs store, closed before its folder goes
    testing::Harness h;
};

TEST_F(MenuGameServicesTest, TheMenuSignsInAndItsButtonsReachTheStore) {
    ASSERT_NE(h.world.FindObjectOfType<ZentaGS>(), nullptr);
    EXPECT_EQ(Gs().statusText(), "Welcome Alex");
    EXPECT_FALSE(Shown("btnLogin"));
    EXPECT_TRUE(Shown("btnLogout"));
    EXPECT_EQ(h.world.Find("ZentaGS/txtStatus")->GetComponent<Text>()->text, "Welcome Alex");

    // The unlock and the two increments go to different achievements, so the store should hold one
    // unlocked row and another with 2 steps that is still locked.
    Press("btnUnlockACH");
    Press("btnIncrementACH");
    Press("btnIncrementACH");
    Press("btnPostLB");
    EXPECT_TRUE(h.log.Contains("Unlocking : true"));
    EXPECT_TRUE(h.log.Contains("incremented : true"));
    EXPECT_TRUE(h.log.Contains("posted score : true"));

    Press("btnShowACH");
    EXPECT_EQ(h.world.Service<GameServices>().openScreen(), GameScreen::Achievements);
    Press("btnShowLB");
    EXPECT_EQ(h.world.Service<GameServices>().openScreen(), GameScreen::Leaderboards);

    // The store beside the preferences, as --data-dir places both.
    const std::filesystem::path file = dir / "gameservices.sqlite3";
    ASSERT_TRUE(std::filesystem::exists(file));
    StoreFile store(file);
    constexpr const char* kUnlocked =
        "SELECT unlocked FROM achievements WHERE player = 'Alex' AND id = ?1";
    constexpr const char* kSteps =
        "SELECT steps FROM achievements WHERE player = 'Alex' AND id = ?1";
    EXPECT_EQ(store.Number(kUnlocked, GPGSIds::achievement_9_minutes), 1);
    EXPECT_EQ(store.Number(kSteps, GPGSIds::achievement_eat_carrot), 2);
    EXPECT_EQ(store.Number(kUnlocked, GPGSIds::achievement_eat_carrot), 0);
    EXPECT_EQ(store.Number("SELECT score FROM scores WHERE player = 'Alex' AND leaderboard = ?1",
                           GPGSIds::leaderboard_high_score),
              12345);
}

TEST_F(MenuGameServicesTest, SigningOutAndInAgainThroughTheButtons) {
    Press("btnLogout");
    EXPECT_EQ(Gs().statusText(), "Signing out.");
    EXPECT_TRUE(Shown("btnLogin"));
    // The request is still answered while signed out, with false, and the sign-in after it has to
    // work from this state.
    Press("btnUnlockACH");
    EXPECT_TRUE(h.log.Contains("Unlocking : false")) << "nobody is signed in";
    Press("btnLogin");
    EXPECT_EQ(Gs().statusText(), "Welcome Alex");
    EXPECT_TRUE(Shown("btnLogout"));
}

}  // namespace
}  // namespace siren
