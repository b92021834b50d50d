/*
 * Plays the mission selection through the menu: pressing Play opens the panel, and pressing an
 * open mission saves its number, sends the preview car off and starts a wait of about four seconds
 * before the Loading scene. The tests check the locks for several unlock counts, repeated presses
 * within one wait, leaving the panel during the wait, and a mission whose path does not exist.
 * OpenSelection is their common way in.
 */
#include <gtest/gtest.h>

#include "platform/ui/ui.h"
#include "shell/preferences.h"
#include "tests/shell/shell_fixture.h"

namespace siren {
namespace {

constexpr double kFrame = testing::Harness::kFrame;

class LevelSelectionTest : public testing::ShellFixture {
protected:
    // The menu with the selection panel open, `unlocked` missions open.
    void OpenSelection(int unlocked, bool multipleLocks = false) {
        // Set before the menu is entered, so the count is in place when the panel works out its
        // locks.
        Preferences::Instance().SetLevelUnlock(unlocked);
        Enter("MainMenu");
        h.Step();
        Selection().multipleLocks = multipleLocks;  // before the panel first starts
        Press("btn_Play");
        h.Step();
    }
    [[nodiscard]] Button& Mission(int mission) const {
        return *Get("Level_" + std::to_string(mission)).GetComponent<Button>();
    }
    // Follows the lookups without a check, so each of the eight mission buttons needs a child
    // named lock, even when the mission is open.
    [[nodiscard]] GameObject& Lock(int mission) const {
        return *Mission(mission).gameObject().FindChild("lock");
    }
};

TEST_F(LevelSelectionTest, MissionsPastTheUnlockedOnesAreLockedAndUnpressable) {
    struct Case {
        int unlocked;
        bool multipleLocks;
    };
    // 12 is past the eight missions there are; all of them are open then.
    for (const Case c :
         {Case{1, false}, Case{3, true}, Case{3, false}, Case{8, false}, Case{12, false}}) {
        SCOPED_TRACE(::testing::Message()
                     << "unlocked " << c.unlocked << " multiple " << c.multipleLocks);
        OpenSelection(c.unlocked, c.multipleLocks);
        EXPECT_FALSE(Shown("pleaseWait"));
        for (int mission = 1; mission <= 8; ++mission) {
            SCOPED_TRACE(mission);
            const bool open = mission <= c.unlocked;
            EXPECT_EQ(Mission(mission).CanPress(), open);
            EXPECT_EQ(Lock(mission).activeSelf(), !open);
            if (!open) {
                // Numbered sprites count from zero: mission 4, the first locked one when 3 are
                // open, shows lock_3.
                const std::string sprite =
                    c.multipleLocks ? "lock_" + std::to_string(mission - 1) : "lock";
                EXPECT_EQ(Lock(mission).GetComponent<Image>()->sprite, sprite);
                const size_t clicks = Clicks();
                EXPECT_FALSE(Mission(mission).Press());
                EXPECT_EQ(Clicks(), clicks);
            }
        }
        EXPECT_EQ(Preferences::Instance().Level(), 1) << "no locked press got through";
    }
}

TEST_F(LevelSelectionTest, EachMissionSendsThePreviewCarAlongItsPathAtItsSpeed) {
    OpenSelection(8);
    const float speeds[] = {40, 40, 40, 40, 40, 20, 10, 10};
    // Every press within the wait moves the car; the first press's load still comes once.
    for (int mission = 1; mission <= 8; ++mission) {
        SCOPED_TRACE(mission);
        Press("Level_" + std::to_string(mission));
        EXPECT_EQ(Preferences::Instance().Level(), mission);
        EXPECT_EQ(PreviewCar().pathName, testing::PreviewPath(mission));
        EXPECT_FLOAT_EQ(PreviewCar().speed, speeds[mission - 1]);
        EXPECT_TRUE(PreviewCar().moving());
        h.Advance(0.25);
    }
    // Eight presses 0.25 apart use up 2 seconds, so about 2 more should remain. A wait restarted
    // by the last press would leave about 3.75 and miss the limit of 3.
    const double rest = RunUntilScene("Loading", 3);
    EXPECT_EQ(h.world.activeSceneName(), "Loading");
    EXPECT_NEAR(8 * 0.25 + rest, 4.0, 5 * kFrame) << "four seconds after the first press";
    RunUntilScene("GamePlay", 10);
    EXPECT_EQ(std::count(scenesLoaded.begin(), scenesLoaded.end(), "Loading"), 1);
    Restart();
    // The saved mission is the last one pressed, although the load was timed from the first press.
    EXPECT_EQ(StoredInt("level"), 8);
}

TEST_F(LevelSelectionTest, BackDuringTheWaitDropsTheLoadAndTheNextPressLoadsAgain) {
    OpenSelection(2);
    Press("Level_2");
    h.Advance(1);
    const size_t clicks = Clicks();
    Press("btn_back");
    EXPECT_EQ(Clicks(), clicks + 1);
    EXPECT_TRUE(Shown("MainMenu"));
    EXPECT_FALSE(Shown("panelLevel"));
    // About three of the four seconds were left, so 5 is long enough for a load that had survived
    // Back to show.
    h.Advance(5);
    EXPECT_EQ(h.world.activeSceneName(), "MainMenu");

    Press("btn_Play");
    h.Step();
    Press("Level_1");
    EXPECT_LE(RunUntilScene("Loading", 5), 4.0 + 5 * kFrame);
    EXPECT_EQ(h.world.activeSceneName(), "Loading");
    EXPECT_EQ(Preferences::Instance().Level(), 1);
}

TEST_F(LevelSelectionTest, AMissionWithoutItsPathIsStillSavedAndLoaded) {
    OpenSelection(3);
    Selection().police.level_3 = "NoSuchPath";
    Press("Level_3");
    expectedErrors = {
        "LevelSelection: no path named \"NoSuchPath\" for mission 3; the preview car stays put. "
        "Check police.level_3."};
    EXPECT_FALSE(PreviewCar().moving());
    Restart();
    EXPECT_EQ(StoredInt("level"), 3);
    RunUntilScene("Loading", 5);
    EXPECT_EQ(h.world.activeSceneName(), "Loading");
}

}  // namespace
}  // namespace siren
