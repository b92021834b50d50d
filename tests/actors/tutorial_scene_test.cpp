// The shipped gameplay scene's tutorial: its prompts show in mission 1 only,
// and each prompt's OK button moves on to the next one a second later.
#include <gtest/gtest.h>

#include <string>

#include "platform/prefs/prefs_store.h"
#include "platform/scene/content.h"
#include "platform/ui/ui.h"
#include "shell/preferences.h"
#include "tests/support/harness.h"
#include "tests/support/temp_dir.h"

namespace siren {
namespace {

class TutorialSceneTest : public ::testing::Test {
protected:
    void Load(int mission) {
        PrefsStore::Open(dir / "prefs.sqlite3");
        Preferences::ForgetInstanceForTests();
        Preferences::Instance().SetLevel(mission);
        ASSERT_TRUE(RegisterContentScenes(h.world, ContentDir()));
        h.world.LoadScene("GamePlay");
        h.Step(3);
    }
    void TearDown() override { Preferences::ForgetInstanceForTests(); }
    // The number (1 to 9) of the one prompt on screen, 0 for none.
    int Showing() {
        int showing = 0;
        for (int n = 1; n <= 9; ++n) {
            GameObject* prompt = h.world.Find("Tutorial " + std::to_string(n));
            if (prompt && prompt->activeInHierarchy()) {
                EXPECT_EQ(showing, 0) << "two prompts at once";
                showing = n;
            }
        }
        return showing;
    }

    testing::TempDir dir;
    testing::Harness h;
};

TEST_F(TutorialSceneTest, MissionOneWalksThroughTheNinePromptsByTheirButtons) {
    Load(1);
    for (int n = 1; n <= 9; ++n) {
        ASSERT_EQ(Showing(), n);
        ASSERT_TRUE(PressButton(h.world, "Tutorial " + std::to_string(n) + "/OK"));
        h.Step();
        EXPECT_EQ(Showing(), 0) << "a second's gap after prompt " << n;
        h.Advance(1.1);
    }
    EXPECT_EQ(Showing(), 0) << "nothing after the last prompt";
}

TEST_F(TutorialSceneTest, OtherMissionsShowNoPrompt) {
    Load(3);
    EXPECT_EQ(Showing(), 0);
}

}  // namespace
}  // namespace siren
