/*
 * Steps a Tutorial component through its operations in a simulated world and checks which of its
 * prompts are active. The fixture makes one inactive object per step and hands them to the
 * component; StartIn then stores the mission and runs the first frame. Tests call steps, advance
 * the clock and read the outcome through Showing, count() and the log.
 */
#include "actors/tutorial.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/app_context.h"
#include "platform/prefs/prefs_store.h"
#include "shell/preferences.h"
#include "tests/support/harness.h"
#include "tests/support/temp_dir.h"

namespace siren {
namespace {

class ActorTutorial : public ::testing::Test {
protected:
    // All members exist before this body runs, so the component is already there to receive the
    // prompts. The preferences instance is dropped after the store opens, so the next Instance()
    // call starts afresh for this test.
    ActorTutorial() {
        PrefsStore::Open(dir_ / "prefs.sqlite3");
        Preferences::ForgetInstanceForTests();
        for (int i = 0; i < Tutorial::kSteps; ++i) {
            GameObject& prompt = h.Object("prompt" + std::to_string(i));
            prompt.SetActive(false);
            prompts.push_back(&prompt);
            tutorial.tutorials.push_back(&prompt);
        }
    }
    // This body runs before any member is destroyed, so the instance is dropped while app and the
    // folder still exist.
    ~ActorTutorial() override { Preferences::ForgetInstanceForTests(); }

    // The mission is stored before the frame runs, so the tutorial's first frame already finds it.
    void StartIn(int mission) {
        Preferences::Instance().SetLevel(mission);
        h.Step();
    }
    // The indices of the prompts showing now.
    std::vector<int> Showing() const {
        std::vector<int> out;
        for (int i = 0; i < Tutorial::kSteps; ++i)
            if (prompts[size_t(i)]->activeSelf()) out.push_back(i);
        return out;
    }

    // Declaration order matters: h is destroyed before app, and app before the folder. The
    // tutorial reference comes last because its initialiser needs h.
    testing::TempDir dir_;
    AppContext app;  // the test's prefs store, closed before its folder goes
    testing::Harness h;
    std::vector<GameObject*> prompts;
    Tutorial& tutorial = h.Object("tutorial").AddComponent<Tutorial>();
};

using Prompts = std::vector<int>;

TEST_F(ActorTutorial, EachStepHidesItsPromptAndShowsTheNextASecondLater) {
    StartIn(1);
    EXPECT_EQ(Showing(), Prompts{0});
    tutorial.CharacterMove();
    EXPECT_TRUE(h.log.Contains("First Click1"));
    EXPECT_EQ(Showing(), Prompts{});
    // The two advances bracket the wait: nothing shows at 0.95 s, and prompt 1 is up at 1.05 s.
    h.Advance(0.95);
    EXPECT_EQ(Showing(), Prompts{});
    h.Advance(0.1);
    EXPECT_EQ(Showing(), Prompts{1});
}

TEST_F(ActorTutorial, FastDoubleStepSkipsThePromptBetween) {
    StartIn(1);
    tutorial.CharacterMove();
    h.Advance(0.3);
    tutorial.CharacterRotate();  // prompt 1 has not appeared yet
    bool oneShowed = false;
    double twoFrom = -1;
    // Taking off the 0.3 s already advanced makes start the moment of the CharacterMove call.
    // Prompt 2 is then expected at 1 s; a wait counted from CharacterRotate would give 1.3 s, far
    // outside the 0.025 s tolerance.
    const double start = h.world.time().time - 0.3;
    while (h.world.time().time < start + 3) {
        h.Step();
        oneShowed |= prompts[1]->activeSelf();
        if (twoFrom < 0 && prompts[2]->activeSelf()) twoFrom = h.world.time().time - start;
    }
    EXPECT_FALSE(oneShowed);
    EXPECT_NEAR(twoFrom, 1, 1.5 / 60) << "shown by the first call's wait";
    EXPECT_EQ(Showing(), Prompts{2});
    EXPECT_EQ(tutorial.count(), 2);
}

TEST_F(ActorTutorial, OutOfOrderAndRepeatedStepsChangeNothing) {
    StartIn(1);
    tutorial.PickUpCar();
    tutorial.Radar();
    h.Advance(2);
    EXPECT_EQ(Showing(), Prompts{0});
    EXPECT_EQ(tutorial.count(), 0);
    tutorial.CharacterMove();
    tutorial.CharacterMove();
    h.Advance(2);
    EXPECT_EQ(Showing(), Prompts{1});
    EXPECT_EQ(tutorial.count(), 1);
    EXPECT_EQ(h.log.Count("First Click1"), 2) << "logged on every call";
}

TEST_F(ActorTutorial, OutsideMissionOneTheFirstPromptStays) {
    StartIn(3);
    tutorial.CharacterMove();
    tutorial.CharacterRotate();
    h.Advance(3);
    EXPECT_EQ(Showing(), Prompts{0});
    EXPECT_EQ(tutorial.count(), 0);
    EXPECT_TRUE(h.log.Contains("First Click3"));
}

TEST_F(ActorTutorial, AfterRadarNoPromptShows) {
    StartIn(1);
    const std::vector<std::string> steps = {"CharacterMove", "CharacterRotate", "PickUpCar",
                                            "GunAimSet",     "ShootFire",       "PlayerHealth",
                                            "MissionHelp",   "MissionKey",      "Radar"};
    // Step k is called only while prompt k shows, and 1.05 s is enough for the next prompt to
    // appear. The assertions stop at the first broken step, since all later ones depend on it.
    for (size_t k = 0; k < steps.size(); ++k) {
        ASSERT_EQ(Showing(), Prompts{int(k)}) << "before " << steps[k];
        ASSERT_TRUE(h.world.Call(tutorial, steps[k], {}, CallVia::Button));
        h.Advance(1.05);
    }
    EXPECT_EQ(tutorial.count(), 9);
    EXPECT_EQ(Showing(), Prompts{});
    // Replaying the whole list after the end must neither bring a prompt back nor move the count
    // past 9.
    for (const std::string& step : steps) h.world.Call(tutorial, step, {}, CallVia::Button);
    h.Advance(2);
    EXPECT_EQ(Showing(), Prompts{});
    EXPECT_EQ(tutorial.count(), 9);
}

}  // namespace
}  // namespace siren
