// The mission clock and the level layout manager.
#include <gtest/gtest.h>

#include <string>

#include "mission/count_down.h"
#include "mission/level_manager.h"
#include "platform/prefs/prefs_store.h"
#include "platform/ui/ui.h"
#include "shell/preferences.h"
#include "tests/mission/mission_scene.h"

namespace siren {
namespace {

using testing::MissionScene;

// A level 1 scene already in its first drive. The pointers lead into objects of `s`, so they are
// good for as long as the scene is.
struct Clock {
    MissionScene s;
    CountDown* clock = nullptr;
    Image* face = nullptr;
    Text* text = nullptr;

    Clock() {
        s.Load(1);
        s.gm().task = 2;
        // Enters the drive directly instead of waiting for the opening to play. The frame after it
        // lets the clock write its first text.
        s.gm().Player_GamePlay();
        s.Step();
        clock = s.timer->GetComponent<CountDown>();
        face = s.clockFace->GetComponent<Image>();
        text = clock->timeText.get();
    }
};

TEST(MissionClock, EveryDrivePhaseStartsAtAHundredSeconds) {
    Clock c;
    EXPECT_EQ(c.text->text, "100 Sec");
    // Rounding to whole seconds absorbs the small error that adds up over the many frames.
    c.s.Advance(30);
    EXPECT_EQ(c.text->text, "70 Sec");
    c.s.timer->SetActive(false);  // a cut-scene
    c.s.timer->SetActive(true);
    // Switching the timer on refills the count at once, before any frame has run; the text is
    // checked one frame later.
    EXPECT_EQ(c.clock->lapTime, 100);
    c.s.Step();
    EXPECT_EQ(c.text->text, "100 Sec");
}

TEST(MissionClock, PauseHoldsTheCount) {
    Clock c;
    c.s.Advance(10);
    c.s.gm().OnPauseBtn();
    // Read after the pause has begun, so the comparison can be exact: not even one frame may be
    // taken off.
    const float held = c.clock->lapTime;
    c.s.Advance(5);
    EXPECT_EQ(c.clock->lapTime, held);
}

TEST(MissionClock, TheTextIsWrittenOnceMoreBelowZeroThenStays) {
    Clock c;
    c.clock->lapTime = 0.5f;
    // A single frame of 0.7 s takes the count from 0.5 to -0.2. It was above zero when the frame
    // began, so the frame still counts and writes the text; from then on the count stands still.
    c.s.h.world.Frame(0.7f);
    EXPECT_NEAR(c.clock->lapTime, -0.2f, 1e-5);
    EXPECT_EQ(c.text->text, "0 Sec") << "the nearest whole second, without a minus sign";
    // A text the clock would not write, so that any later write shows up.
    c.text->text = "kept";
    c.s.Step(10);
    EXPECT_NEAR(c.clock->lapTime, -0.2f, 1e-5);
    EXPECT_EQ(c.text->text, "kept");
}

TEST(MissionClock, RoundsToTheNearestSecond) {
    Clock c;
    for (auto [left, shown] : {std::pair{42.6f, "43 Sec"}, std::pair{42.4f, "42 Sec"},
                               std::pair{1.7f, "2 Sec"}, std::pair{0.3f, "0 Sec"}}) {
        // The coming frame takes 1/60 s off before the text is written, so it is added here first:
        // the clock then rounds 42.6 and shows 43.
        c.clock->lapTime = left + 1.0f / 60;
        c.s.Step();
        EXPECT_EQ(c.text->text, shown) << left;
    }
}

TEST(MissionClock, OnlyTheClockFaceEndsTheMission) {
    Clock c;
    // Less than one frame's worth, so the count runs out in the first frame while the face is
    // still full.
    c.clock->lapTime = 0.01f;
    c.s.Advance(3);
    EXPECT_EQ(c.s.gm().task, 2) << "an empty count with a full face reports nothing";

    // The count gets plenty of time again, which leaves the nearly empty face as the sole cause of
    // task 12.
    c.clock->lapTime = 50;
    c.face->SetFillAmount(0.0005f);
    c.s.Step();
    EXPECT_EQ(c.s.gm().task, 12);
    EXPECT_TRUE(c.s.h.log.Contains("Time Out"));
    c.s.Step(20);
    EXPECT_EQ(c.s.h.log.Count("Time Out"), 1) << "reported every frame, acted on once";
}

TEST(MissionClock, TheThresholdIsBelowOneThousandth) {
    Clock c;
    // The comparison is strict: a fill of 0.001 held for five frames leaves the drive running, and
    // 0.00099 ends it within one.
    c.face->SetFillAmount(0.001f);
    c.s.Step(5);
    EXPECT_EQ(c.s.gm().task, 2);
    c.face->SetFillAmount(0.00099f);
    c.s.Step();
    EXPECT_EQ(c.s.gm().task, 12);
}

// Layouts for missions 1 to 8 (element n - 1) and their spawn points.
struct Layouts {
    MissionScene s;  // for its prefs
    LevelManager* manager = nullptr;
    std::vector<GameObject*> layouts, spawns;
    GameObject* player = nullptr;

    // Each spawn point has a place and a heading of its own, so a wrong index is noticed: number 3
    // is at (3, 0, -3), turned by 30 degrees. The layouts begin switched off, so On() lists what
    // the manager has switched on.
    Layouts(bool spawnOn, bool withPlayer) {
        for (int n = 1; n <= 8; ++n) {
            layouts.push_back(&s.h.Object("Layout " + std::to_string(n)));
            layouts.back()->SetActive(false);
            spawns.push_back(&s.h.Object("Spawn " + std::to_string(n)));
            spawns.back()->transform().SetPosition({float(n), 0, float(-n)});
            spawns.back()->transform().SetEulerAngles({0, float(10 * n), 0});
        }
        if (withPlayer) player = &s.h.Object("Player");
        manager = &s.h.Object("Level Manager").AddComponent<LevelManager>();
        manager->Levels.assign(layouts.begin(), layouts.end());
        manager->playerSpawns.assign(spawns.begin(), spawns.end());
        manager->Player = player;
        manager->respawnPlayer = spawnOn;
    }
    // Indexes from zero, so the layout of level 3 appears as 2.
    [[nodiscard]] std::vector<int> On() const {
        std::vector<int> on;
        for (size_t i = 0; i < layouts.size(); ++i)
            if (layouts[i]->activeSelf()) on.push_back(int(i));
        return on;
    }
};

TEST(MissionLevelManager, TestModeForcesAndSavesItsLevel) {
    Layouts l(false, true);
    l.manager->testLevel = true;
    l.manager->testLevelNum = 3;
    l.s.Step();
    EXPECT_EQ(l.On(), std::vector<int>{2});
    // Read from the store itself; the default of -1 would show that nothing had been written.
    EXPECT_EQ(PrefsStore::Instance().GetInt("level", -1), 3) << "saved at once";
    EXPECT_TRUE(l.s.h.log.Contains("level 3"));
    EXPECT_EQ(l.player->transform().position(), Vec3(0)) << "spawning is off";
}

TEST(MissionLevelManager, TheSavedLevelsLayoutAndSpawnPoint) {
    Layouts l(true, true);
    Preferences::Instance().SetLevel(1);
    l.s.Step();
    EXPECT_EQ(l.manager->currentLevel(), 1);
    EXPECT_EQ(l.On(), std::vector<int>{0});
    // The position must match exactly, while the angle is allowed a little rounding. Level 1 is
    // also the low end of the range, where the index is 0.
    EXPECT_EQ(l.player->transform().position(), l.spawns[0]->transform().position());
    EXPECT_NEAR(l.player->transform().eulerAngles().y, 10, 1e-3);
    EXPECT_TRUE(l.s.h.log.Contains("level 1"));
}

TEST(MissionLevelManager, SpawningWithoutAPlayerStillTurnsTheLayoutOn) {
    // Leaves the manager's Player null while spawning is on.
    Layouts l(true, false);
    Preferences::Instance().SetLevel(6);
    l.s.Step();
    EXPECT_EQ(l.On(), std::vector<int>{5});
}

TEST(MissionLevelManager, ALevelWithoutALayoutIsReportedNotIndexed) {
    // Taking one off these levels would give the indexes -1, 8 and -3, all outside the lists.
    for (int saved : {0, 9, -2}) {
        SCOPED_TRACE(saved);
        Layouts l(true, true);
        Preferences::Instance().SetLevel(saved);
        l.s.Step();
        EXPECT_TRUE(l.On().empty());
        EXPECT_EQ(l.player->transform().position(), Vec3(0));
        // Layouts and spawn points are looked up separately, so the same ending is expected after
        // the name of each list.
        const std::string gap = " has no object for level " + std::to_string(saved) +
                                " (it holds 8); set one in the scene.";
        EXPECT_TRUE(l.s.h.log.Contains("LevelManager: Levels" + gap));
        EXPECT_TRUE(l.s.h.log.Contains("LevelManager: playerSpawns" + gap));
        EXPECT_TRUE(l.s.h.log.Contains("level " + std::to_string(saved)));
    }
}

}  // namespace
}  // namespace siren
