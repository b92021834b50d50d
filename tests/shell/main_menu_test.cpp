/*
 * Drives the main menu by pressing its buttons by name, then checks which panels are left on
 * screen, how the visit count moves and what reaches the ad kit and the link opener. A test stores
 * a count and enters the scene, which adds one; the menu needs a frame after that before it can
 * ask for a rating. The recorded ad calls and the click count show the side effects of a press. A
 * second fixture runs the same menu with no kit present.
 */
#include <gtest/gtest.h>

#include "ads/zenta_sdk.h"
#include "platform/core/trace_events.h"
#include "platform/ui/ui.h"
#include "shell/preferences.h"
#include "tests/shell/shell_fixture.h"
#include "tests/support/url_recorder.h"

namespace siren {
namespace {

using Calls = std::vector<std::string>;
using Links = std::vector<std::string>;

// The kit's link goes to the opener as it stands; the opener refuses an empty one.
Links Opened(const std::string& link) {
    return link.empty() ? Links{} : Links{link};
}
// ShownPanels walks this list, so an expected list must keep its order: the exit question over the
// main panel is {"MainMenu", "exit_Panel"}, not the reverse.
const char* const kPanels[] = {"MainMenu", "panelLevel", "helpScreen", "exit_Panel",
                               "rate_Us_Panel"};

class MainMenuTest : public testing::ShellFixture {
protected:
    // Enters the menu with RateUs stored at `rateUs`, so this entry makes it one more.
    void EnterMenuAfter(int rateUs) {
        // Has to come before Enter, since entering is what counts the visit: 7 stored here reads 8
        // afterwards.
        Preferences::Instance().SetRateUs(rateUs);
        Enter("MainMenu");
        h.Step();
    }
    [[nodiscard]] std::vector<std::string> ShownPanels() const {
        std::vector<std::string> shown;
        for (const char* panel : kPanels)
            if (Shown(panel)) shown.push_back(panel);
        return shown;
    }
};

TEST_F(MainMenuTest, EveryButtonClicksOnceAndLeadsToItsPanel) {
    EnterMenuAfter(7);  // the eighth entry asks for a rating
    EXPECT_EQ(ShownPanels(), (std::vector<std::string>{"rate_Us_Panel"}));
    EXPECT_TRUE(h.log.Contains("Rate us: visit 8, asking for a rating."));

    struct Step {
        const char* button;
        std::vector<std::string> shown;
    };
    // One continuous walk: each row starts from the panels the row before it left up, so rows
    // cannot be reordered or dropped singly. Exit keeps the main panel under its question, while
    // More Fun and Level_1 change no panel.
    const Step steps[] = {
        {"btn_rate_Later", {"MainMenu"}}, {"btn_help", {"helpScreen"}},
        {"btn_help_Back", {"MainMenu"}},  {"btn_Exit", {"MainMenu", "exit_Panel"}},
        {"btn_Exit_No", {"MainMenu"}},    {"btn_More_Fun", {"MainMenu"}},
        {"btn_Play", {"panelLevel"}},     {"btn_back", {"MainMenu"}},
        {"btn_Play", {"panelLevel"}},     {"Level_1", {"panelLevel"}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.button);
        const size_t before = Clicks();
        Press(step.button);
        EXPECT_EQ(Clicks(), before + 1);
        EXPECT_EQ(ShownPanels(), step.shown);
        h.Step();
    }
    EXPECT_EQ(Preferences::Instance().RateUs(), 8) << "the buttons leave the count alone";
}

TEST_F(MainMenuTest, ExitThenNoLeavesEveryMainButtonWorkingAndYesQuits) {
    EnterMenuAfter(1);
    Press("btn_Exit");
    Press("btn_Exit_No");
    // A button on a closed panel is not found at all, so a null here shows that the question has
    // gone.
    EXPECT_EQ(FindButton(h.world, "btn_Exit_Yes"), nullptr);
    for (const char* button : {"btn_Play", "btn_help", "btn_More_Fun", "btn_Exit"}) {
        ASSERT_NE(FindButton(h.world, button), nullptr) << button;
        EXPECT_TRUE(FindButton(h.world, button)->CanPress()) << button;
    }
    Press("btn_help");
    EXPECT_TRUE(Shown("helpScreen"));
    Press("btn_help_Back");

    EXPECT_FALSE(h.world.application().quitRequested);
    Press("btn_Exit");
    Press("btn_Exit_Yes");
    EXPECT_TRUE(h.world.application().quitRequested);
}

TEST_F(MainMenuTest, PlayHidesTheBannerBeforeTheSelectionShows) {
    EnterMenuAfter(1);
    // Starts as true so that the test also fails if HideBanner is never called; only a call made
    // while the selection is still hidden turns it false.
    bool selectionShownAtHide = true;
    h.world.Service<TraceEvents>().Listen<AdCalled>([&](const AdCalled& e) {
        if (e.op == "HideBanner") selectionShownAtHide = Shown("panelLevel");
    });
    Press("btn_Play");
    EXPECT_FALSE(selectionShownAtHide);
    EXPECT_TRUE(Shown("panelLevel"));
}

TEST_F(MainMenuTest, RatePanelComesOnEveryEighthEntryAndBothButtonsCloseIt) {
    struct Case {
        int storedBefore;
        bool asks;
    };
    // The panel asks when the new count is a multiple of eight: 7 becomes 8 and 15 becomes 16,
    // while 6 and 8 become 7 and 9. The case of 15 must stay last, because the presses below need
    // its panel open and the final check expects 16.
    for (const Case c : {Case{6, false}, Case{7, true}, Case{8, false}, Case{15, true}}) {
        SCOPED_TRACE(c.storedBefore);
        EnterMenuAfter(c.storedBefore);
        EXPECT_EQ(Shown("rate_Us_Panel"), c.asks);
        EXPECT_EQ(Shown("MainMenu"), !c.asks);
    }

    // Rate now opens this game's store page and closes the panel.
    testing::UrlRecorder links;
    // Asking the kit for the link is itself recorded as an ad call, so the expected page is
    // fetched first and the record cleared before the press.
    const std::string storePage = ZentaSdk::Instance()->RateUsURL();
    adCalls.clear();
    Press("btn_rate_Now");
    EXPECT_EQ(adCalls, (Calls{"RateUsURL"}));
    EXPECT_EQ(links.opened(), Opened(storePage));
    EXPECT_FALSE(Shown("rate_Us_Panel"));
    EXPECT_TRUE(Shown("MainMenu"));
    EXPECT_EQ(Preferences::Instance().RateUs(), 16);
}

// A player quick enough to press play before the menu has started must not
// find the rating over the mission selection: it waits for the main panel.
TEST_F(MainMenuTest, RatingWaitsForTheMainPanel) {
    Preferences::Instance().SetRateUs(7);
    Enter("MainMenu");
    // Pressed with no frame stepped since Enter, unlike EnterMenuAfter, so the selection is
    // already up when the menu gets to its rating.
    Press("btn_Play");
    h.Step(3);
    EXPECT_EQ(ShownPanels(), (std::vector<std::string>{"panelLevel"}));
    EXPECT_FALSE(h.log.Contains("Rate us: visit 8, asking for a rating."));

    Press("btn_back");
    h.Step();
    EXPECT_EQ(ShownPanels(), (std::vector<std::string>{"rate_Us_Panel"}));
    Press("btn_rate_Later");
    h.Step(3);
    EXPECT_EQ(ShownPanels(), (std::vector<std::string>{"MainMenu"})) << "asked once a visit";
}

TEST_F(MainMenuTest, MoreFunOpensTheKitsLink) {
    EnterMenuAfter(1);
    testing::UrlRecorder links;
    const std::string otherGames = ZentaSdk::Instance()->MoreFunURL();
    adCalls.clear();
    Press("btn_More_Fun");
    EXPECT_EQ(adCalls, (Calls{"MoreFunURL"}));
    EXPECT_EQ(links.opened(), Opened(otherGames));
}

class MainMenuWithoutKitTest : public testing::ShellFixture {
protected:
    MainMenuWithoutKitTest() : ShellFixture(false) {}
};

TEST_F(MainMenuWithoutKitTest, MenuWorksWithTheAdCallsSkipped) {
    ASSERT_EQ(ZentaSdk::Instance(), nullptr);
    Enter("MainMenu");
    h.Step();
    // With nothing stored the count reads 1, and the visit is still added when there is no kit.
    EXPECT_EQ(Preferences::Instance().RateUs(), 2);
    Press("btn_More_Fun");
    Press("btn_Play");
    EXPECT_TRUE(Shown("panelLevel"));
    EXPECT_EQ(Clicks(), 2u);
}

}  // namespace
}  // namespace siren
