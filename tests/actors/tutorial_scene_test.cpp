// The shipped gameplay scene's tutorial: its prompts show in mission 1 only,
// and each prompt's OK button moves on to the next one a second later.
#include <gtest/gtest.h>

#include <string>

#include "mission/game_manager.h"
#include "platform/core/app_context.h"
#include "platform/core/messages.h"
#include "platform/desktop/ui_layout.h"
#include "platform/prefs/prefs_store.h"
#include "platform/scene/content.h"
#include "platform/settings/settings.h"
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
    AppContext app;  // the test's prefs store, closed before its folder goes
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

// Whether the tutorial and a screen are drawn this frame, and in which order.
struct Drawn {
    bool tutorial = false;
    bool screen = false;
    bool screenAbove = true;  // every item of the screen after every tutorial item
};
bool Under(const GameObject* o, std::string_view root) {
    for (; o; o = o->transform().parent() ? &o->transform().parent()->gameObject() : nullptr)
        if (o->name() == root) return true;
    return false;
}
Drawn DrawnOrder(const World& world, std::string_view screen) {
    Drawn d;
    for (const UiItem& item : CollectUi(world, {1280, 720}).items) {
        const GameObject* o = item.component ? &item.component->gameObject() : nullptr;
        if (Under(o, "Tutorial")) {
            d.tutorial = true;
            if (d.screen) d.screenAbove = false;
        } else if (!screen.empty() && Under(o, screen)) {
            d.screen = true;
        }
    }
    return d;
}

// The prompt belongs to the drive: away in the opening, under the help panel,
// gone with the pause screen and back as it was after it.
TEST_F(TutorialSceneTest, ThePromptStaysUnderEveryScreenAndAwayInCutScenes) {
    Load(1);
    GameObject* manager = h.world.Find("Game Manager");
    auto* gm = manager ? manager->GetComponent<GameManager>() : nullptr;
    ASSERT_NE(gm, nullptr);
    GameObject* drive = gm->gamePlayUi.get();
    ASSERT_NE(drive, nullptr);
    EXPECT_FALSE(DrawnOrder(h.world, "").tutorial) << "a prompt over the opening's cut-scene";
    for (int i = 0; i < 60 * 60 && !drive->activeInHierarchy(); ++i) h.Step();
    ASSERT_TRUE(drive->activeInHierarchy()) << "the first drive did not begin";
    PressButton(h.world, "Mission Close");
    h.Step(2);
    ASSERT_EQ(Showing(), 1);
    EXPECT_TRUE(DrawnOrder(h.world, "").tutorial);

    ASSERT_TRUE(PressButton(h.world, "Help Button"));
    h.Step(2);
    const Drawn help = DrawnOrder(h.world, "Help");
    EXPECT_TRUE(help.tutorial && help.screen);
    EXPECT_TRUE(help.screenAbove) << "the prompt is drawn over the help panel";
    ASSERT_TRUE(PressButton(h.world, "Help Close"));

    ASSERT_TRUE(PressButton(h.world, "Pause Button"));
    h.Step(2);
    const Drawn paused = DrawnOrder(h.world, "Pause");
    EXPECT_TRUE(paused.screen);
    EXPECT_FALSE(paused.tutorial) << "a prompt over the pause screen";
    ASSERT_TRUE(PressButton(h.world, "Resume"));
    h.Step(2);
    EXPECT_EQ(Showing(), 1);
    EXPECT_TRUE(DrawnOrder(h.world, "").tutorial) << "the prompt did not come back";
}

// The prompts and the help name the keys as bound: the defaults, then a
// rebound throttle (its second key cleared), in English and in Spanish.
TEST_F(TutorialSceneTest, ThePromptsAndTheHelpNameTheKeysAsBound) {
    Load(1);
    auto shown = [&](std::string_view object) {
        return h.world.Find(object)->GetComponent<Text>()->text;
    };
    EXPECT_EQ(shown("Tutorial 1/Text"), "Up/W drives, Down/S reverses.");
    SettingsService& settings = h.world.Service<SettingsService>();
    settings.keyLabel = [](std::string_view action, int slot) -> std::string {
        if (action == "throttle") return slot == 0 ? "I" : "";
        if (action == "reset") return slot == 0 ? "Backspace" : "F5";
        return slot == 0 ? "K" : "";
    };
    ++settings.keysChanged;  // as the desktop does on each change
    h.Step();
    EXPECT_EQ(shown("Tutorial 1/Text"), "I drives, K reverses.");
    h.world.Find("Game Manager")->GetComponent<GameManager>()->OnHelpBtn();  // the ? button
    h.Step();
    GameObject& help = *h.world.Find("Help");
    EXPECT_EQ(shown("Help/Help Keys"),
              "I drives, K reverses, K and K steer, K brakes.\nK: siren. K: look back. "
              "Backspace/F5: back on the road when stuck.");
    std::string error;
    ASSERT_TRUE(h.world.Service<Messages>().Use("es", ContentDir(), &error)) << error;
    help.SetActive(false);
    help.SetActive(true);
    h.Step();
    EXPECT_EQ(shown("Help/Help Keys").substr(0, 42),
              "I acelera, K da marcha atr\u00e1s, K y K giran");
    settings.keyLabel = nullptr;
}

TEST_F(TutorialSceneTest, OtherMissionsShowNoPrompt) {
    Load(3);
    EXPECT_EQ(Showing(), 0);
}

}  // namespace
}  // namespace siren
