/*
 * Drives BackKey through a real frame loop with simulated Escape presses. The Screens fixture
 * builds two buttons whose listeners append their object's name to pressed, so a test reads off
 * which button was hit, in what order and how often.
 */
#include "actors/back_key.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ui/ui.h"
#include "tests/support/harness.h"

namespace siren {
namespace {

// A pause button under a help panel with its close button, as in a drive.
struct Screens {
    testing::Harness h;
    GameObject& pause = h.Object("Pause Button");
    GameObject& help = h.Object("Help");
    GameObject& close = h.Object("Help Close", &help);
    std::vector<std::string> pressed;

    Screens() {
        // Captures o by value because the loop variable moves on before the listener runs.
        for (GameObject* o : {&pause, &close})
            o->AddComponent<Button>().AddListener([this, o] { pressed.push_back(o->name()); });
        h.Object("Back").AddComponent<BackKey>().buttons = {"Help Close", "Pause Button"};
        h.Step();
    }
    void Escape() {
        h.Tap(KeyCode::Escape);
        h.Step(2);  // down, then up again
    }
};

TEST(ActorBackKey, PressesTheFirstShownPressableButtonOfItsList) {
    Screens s;
    s.Escape();
    EXPECT_EQ(s.pressed, std::vector<std::string>{"Help Close"}) << "the panel on top first";

    // Help Close is a child of Help, so hiding the panel takes its button out too.
    s.help.SetActive(false);
    s.Escape();
    EXPECT_EQ(s.pressed.back(), "Pause Button");

    // Still shown, but no longer pressable, so the count stays at 2.
    s.pause.GetComponent<Button>()->interactable = false;
    s.Escape();
    EXPECT_EQ(s.pressed.size(), 2u) << "nothing pressable is left";
}

TEST(ActorBackKey, ActsWhilePausedAndOnlyOnTheKeysGoingDown) {
    Screens s;
    s.help.SetActive(false);
    s.h.world.SetTimeScale(0);
    s.h.world.input().SetKeyHeld(KeyCode::Escape, true);
    s.h.Step(5);
    EXPECT_EQ(s.pressed, std::vector<std::string>{"Pause Button"}) << "a held key is one press";
}

}  // namespace
}  // namespace siren
