// The briefing panel's typewriter, the mission description panel and the
// kit's general typewriter.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mission/characters.h"
#include "mission/mission_ui.h"
#include "mission/typping_text.h"
#include "mission/zenta_auto_type.h"
#include "shell/preferences.h"
#include "tests/mission/mission_scene.h"

namespace siren {
namespace {

using testing::MissionScene;

// One showing of the panel: the manager's state before it, the line expected and the step expected
// once the line has begun.
struct Row {
    int level, task, step;
    std::string line;  // empty: no line
    int stepAfter;
};

// The mission's briefing lines; `step` matters only in task 1, so other
// tasks are shown with step 2.
std::vector<Row> BriefingRows() {
    // The strings are compared exactly, so the spelling and the trailing blank after
    // "vibrating...!!!" are part of what is tested. The opening does not count evenly: levels 1
    // and 2 go through steps 1, 2 and 3, levels 3, 6, 7 and 8 jump from 1 to 3, and levels 4 and 5
    // go from 1 to 2, a step that has no line there.
    std::vector<Row> rows = {
        {1, 1, 1, "Everything looks fine inside police station....!!!", 2},
        {1, 1, 2, "Emergency rings vibrating...!!! ", 3},
        {1, 1, 3, "Some One Robbed into Central Bank...!!! Go and catch the robber", 3},
        {1, 2, 2, "Follow the Arrow to go to Central Bank", 2},
        {1, 4, 2, "Caught, Hit the Robber and take him to the police station", 2},
        {1, 5, 2, "Mission Succeed", 2},
        {2, 1, 1, "Another Great Day", 2},
        {2, 1, 2, "Emergency rings vibrating...!!! ", 3},
        {2, 1, 3, "Central Jail prisnors are escaping. Condition is out of control", 3},
        {2, 2, 2, "Follow the Arrow to go to Central Jail", 2},
        {2, 4, 2, "Caught, Hit the Prisnor", 2},
        {2, 5, 2, "Mission Succeed", 2},
        {3, 1, 1, "We need Help", 3},
        {3, 1, 3, "Police Convay Need Help, Go for help", 3},
        {3, 2, 2, "Find the police convay over the bridge", 2},
        {3, 4, 2, "Taking Prisnors", 2},
        {3, 5, 2, "Mission Succeed", 2},
        {4, 1, 1, "Robber", 2},
        {4, 1, 3, "He snatches my bag. Please help me", 3},
        {4, 2, 2, "Caught, Hit the Robber and take him to the police station", 2},
        {4, 4, 2, "Caught, Hit the Robber and take him to the police station", 2},
        {4, 5, 2, "Mission Succeed", 2},
        {5, 1, 1, "Shift prisoners into central jail.", 2},
        {5, 1, 3, "He snatches my bang. Please help me", 3},
        {5, 4, 2, "Drive The Van to the Cental Jail", 2},
        {5, 5, 2, "Mission Succeed", 2},
        {6, 1, 1, "Pick The Girl from Bus Stop", 3},
        {6, 1, 3, "Help me, They are taking me in", 3},
        {6, 4, 2, "Bring the kidnapers in Police Lokers", 2},
        {6, 5, 2, "Mission Succeed", 2},
        {7, 1, 1, "Take the prisnor to the court", 3},
        {7, 1, 3, "Take the prisnor to the court", 3},
        {7, 2, 2, "Court is Other side of the city Bridge", 2},
        {7, 3, 2, "Court Hearing", 2},
        {7, 4, 2, "Bring the Prisnors back in Central Jail", 2},
        {7, 5, 2, "Several Injured in Prisnor Van Crash. All Prisnor ran away", 2},
        {8, 1, 1, "Take the prisnor back to central Jail", 3},
        {8, 1, 3, "Take the prisnor to the court", 3},
        {8, 2, 2, "Take the prisnor back to central Jail", 2},
        {8, 3, 2, "Court Hearing", 2},
        {8, 4, 2, "Bring the Prisnors back in Central Jail", 2},
        {8, 5, 2, "Successfully hit the prisnor", 2},
    };
    for (int level = 1; level <= 8; ++level)
        for (int step : {1, 3, 7}) {
            // The failure tasks 10 to 12 have the same line in all eight levels and leave the step
            // alone, even one like 7 that the opening does not use. This adds 8 x 3 x 3 = 72 rows.
            rows.push_back({level, 10, step, "Game Fail, You hit citizen", step});
            rows.push_back({level, 11, step, "Game Fail, Low Health", step});
            rows.push_back({level, 12, step, "Game Fail. Time Out", step});
        }
    // Triples with no row: nothing is typed and the step stays.
    for (int level = 3; level <= 8; ++level) rows.push_back({level, 1, 2, "", 2});
    // Neighbours of the valid ranges: steps 0 and 4 around 1 to 3, tasks that have no line in that
    // level, and levels 0 and 9 with failure tasks, which shows that even the common failure lines
    // need a level from 1 to 8.
    for (Row none :
         {Row{1, 1, 0, "", 0}, Row{1, 1, 4, "", 4}, Row{5, 2, 1, "", 1}, Row{6, 2, 1, "", 1},
          Row{6, 3, 1, "", 1}, Row{1, 3, 1, "", 1}, Row{4, 3, 1, "", 1}, Row{1, 6, 1, "", 1},
          Row{2, 9, 1, "", 1}, Row{3, 13, 1, "", 1}, Row{0, 10, 1, "", 1}, Row{9, 11, 1, "", 1}})
        rows.push_back(none);
    return rows;
}

// One scene serves all the rows, with the manager's fields overwritten before each showing. That
// works because every row runs until the panel has hidden itself: a panel still up would ignore
// the next call and put the following rows out of step.
TEST(MissionBriefing, EachLevelTaskAndStepTypesItsLine) {
    MissionScene s;
    s.Load(1);
    for (const Row& row : BriefingRows()) {
        SCOPED_TRACE(::testing::Message()
                     << "level " << row.level << " task " << row.task << " step " << row.step);
        s.gm().levelNum = row.level;
        s.gm().task = row.task;
        s.gm().starupBrief = row.step;
        s.gm().OnMissionBriefings();
        EXPECT_EQ(s.gm().starupBrief, row.stepAfter) << "written before the first letter";
        // For a row without a line this is the empty string, so the same check covers both kinds
        // of row.
        EXPECT_EQ(s.typed(), row.line.substr(0, 1));
        EXPECT_EQ(s.LineUntilHidden(), row.line);
        EXPECT_FALSE(s.briefingShown()) << "the panel hides itself, a line or none";
        EXPECT_EQ(s.typed(), "");
    }
}

// Here the step moves on by itself from one showing to the next, where the table test sets it by
// hand. Level 1 needs three showings to reach step 3 and then repeats that line; level 3 is there
// after its first.
TEST(MissionBriefing, TheOpeningStepsAdvanceShowingByShowing) {
    struct Case {
        int level;
        std::vector<std::string> lines;
    };
    for (const Case& c : {Case{1,
                               {"Everything looks fine inside police station....!!!",
                                "Emergency rings vibrating...!!! ",
                                "Some One Robbed into Central Bank...!!! Go and catch the robber",
                                "Some One Robbed into Central Bank...!!! Go and catch the robber"}},
                          Case{3, {"We need Help", "Police Convay Need Help, Go for help"}}}) {
        SCOPED_TRACE(c.level);
        MissionScene s;
        s.Load(c.level);
        for (const std::string& line : c.lines) {
            // The event reaches the manager by way of the layout's opening object. The line has to
            // run out before the next event, since a showing panel does not start again.
            s.layout(c.level).starUp->SendMessage("AtAnimStart");
            EXPECT_EQ(s.LineUntilHidden(), line);
        }
        EXPECT_EQ(s.gm().starupBrief, 3);
    }
}

TEST(MissionBriefing, TypesOneCharacterEveryOtherFrameAndHidesOneSecondAfter) {
    MissionScene s;
    s.StartDrive(1);
    s.gm().task = 4;
    const std::string line = "Caught, Hit the Robber and take him to the police station";
    s.gm().Invoke("OnMissionBriefings", 0);  // inside a frame, as the game shows it
    s.Step();
    // The first character is typed in the frame that opens the panel, so its frame number starts
    // the list.
    std::vector<int64_t> grewAt{s.h.world.time().frameCount};
    size_t length = s.typed().size();
    ASSERT_EQ(length, 1u);
    double lastLetterAt = 0;
    while (s.briefingShown()) {
        s.Step();
        // Growth alone is recorded; the drop to an empty text when the panel hides falls through.
        // The check inside rejects two characters arriving in one frame.
        if (s.typed().size() > length) {
            EXPECT_EQ(s.typed().size(), length + 1);
            length = s.typed().size();
            grewAt.push_back(s.h.world.time().frameCount);
            lastLetterAt = s.h.world.time().time;
        }
    }
    // The line has 57 characters, so if the first falls on frame f, the last is due on frame f +
    // 112.
    ASSERT_EQ(grewAt.size(), line.size());
    for (size_t i = 1; i < grewAt.size(); ++i) EXPECT_EQ(grewAt[i] - grewAt[i - 1], 2) << i;
    // The wait after the last letter, then one second.
    EXPECT_NEAR(s.h.world.time().time - lastLetterAt, 1.0 + 2.0 / 60, 0.5 / 60);
}

TEST(MissionBriefing, PauseHoldsTheTyping) {
    MissionScene s;
    s.StartDrive(1);
    s.gm().task = 4;
    s.gm().OnMissionBriefings();
    s.Step(10);
    const std::string before = s.typed();
    s.h.world.SetTimeScale(0);
    // With time running, thirty frames would bring about fifteen more characters. The world is
    // still stepped here, so it is the time scale of zero that holds the typing.
    s.Step(30);
    EXPECT_EQ(s.typed(), before);
    s.h.world.SetTimeScale(1);
    // Four frames are enough for at least one more character at a pace of one every other frame.
    s.Step(4);
    EXPECT_GT(s.typed().size(), before.size());
}

TEST(MissionBriefing, AnInterruptedLineDoesNotResume) {
    MissionScene s;
    s.StartDrive(1);
    s.gm().OnMissionBriefings();  // "Follow the Arrow to go to Central Bank"
    s.Step(10);
    ASSERT_EQ(s.typed(), "Follo");
    // Hidden in the middle of the line. Both the text on screen and the text kept by the
    // typewriter have to be emptied.
    s.briefing->SetActive(false);
    EXPECT_EQ(s.typed(), "") << "hiding empties the panel";
    EXPECT_TRUE(s.briefingText->GetComponent<TyppingText>()->text.empty());

    s.gm().task = 4;
    s.gm().OnMissionBriefings();
    // The new line must start from its own first character. Anything left of the old one, such as
    // "w the Arrow", would also break the exact comparison that follows.
    EXPECT_EQ(s.typed(), "C");
    EXPECT_EQ(s.LineUntilHidden(), "Caught, Hit the Robber and take him to the police station");
}

TEST(MissionBriefing, AShowingPanelIsNotRestarted) {
    MissionScene s;
    s.StartDrive(1);
    s.gm().OnMissionBriefings();
    s.Step(4);
    // The task changes while the line of task 2 is still being typed. The second call must neither
    // start over nor switch to the line of task 4.
    s.gm().task = 4;
    s.gm().OnMissionBriefings();
    EXPECT_EQ(s.LineUntilHidden(), "Follow the Arrow to go to Central Bank");
}

// A panel with the typewriter and no manager: its own showing types nothing.
struct BarePanel {
    // The order of these members matters: each reference is initialised from the ones declared
    // above it.
    testing::Harness h;
    GameObject& panel = h.Object("Panel");
    GameObject& label = h.Object("Label", &panel);
    Text& text = label.AddComponent<Text>();
    TyppingText& typer = label.AddComponent<TyppingText>();

    // The texts the element held, one entry per change.
    std::vector<std::string> Type(const std::string& msg) {
        std::vector<std::string> seen;
        // The coroutine is started by hand, which gets a text of the test's choosing typed without
        // a mission or a manager.
        typer.StartCoroutine(typer.TypeText(msg));
        for (int frame = 0; frame < 40; ++frame) {
            // Reading before the step catches the character typed as the coroutine starts. Equal
            // neighbours are dropped, so the list does not depend on the pace. Forty frames leave
            // room for about twenty characters and are over in 0.67 s, before the one-second wait
            // ends and hiding empties the text.
            if (seen.empty() || seen.back() != text.text) seen.push_back(text.text);
            h.Step();
        }
        return seen;
    }
};

TEST(MissionBriefing, MultiByteCharactersAreTypedWhole) {
    BarePanel p;
    // Characters of one, two, three and four bytes. Each entry adds a complete one, so no entry
    // ends inside a sequence.
    EXPECT_EQ(p.Type("A\xC3\xB1\xE2\x82\xAC\xF0\x9F\x98\x80"),
              (std::vector<std::string>{"A", "A\xC3\xB1", "A\xC3\xB1\xE2\x82\xAC",
                                        "A\xC3\xB1\xE2\x82\xAC\xF0\x9F\x98\x80"}));
}

TEST(MissionBriefing, ACarriageReturnClearsTheTextFirst) {
    BarePanel p;
    // The return removes "ab" but is itself kept and counted as a character: it takes a turn of
    // its own, and "c" is added behind it.
    EXPECT_EQ(p.Type("ab\rc"), (std::vector<std::string>{"a", "ab", "\r", "\rc"}));
}

TEST(MissionBriefing, WithoutAManagerThePanelStillHides) {
    BarePanel p;
    // Switching off and on makes a fresh showing begin here, so the 1.1 s below cover the whole
    // one-second wait.
    p.panel.SetActive(false);
    p.panel.SetActive(true);
    EXPECT_TRUE(p.typer.text.empty());
    p.h.Advance(1.1);
    EXPECT_FALSE(p.panel.activeSelf());
}

// A malformed byte becomes a part of its own and nothing is dropped, so the parts joined together
// give back the input. In "x\xE2\x82" the lead asks for two more bytes and finds one, which makes
// two parts of one byte each. In "\xC3z" the "z" cannot continue the sequence and stays a
// character by itself.
TEST(MissionCharacters, SplitsUtf8ByCodePointAndMalformedBytesAlone) {
    using Parts = std::vector<std::string_view>;
    EXPECT_EQ(SplitCharacters("ab"), (Parts{"a", "b"}));
    EXPECT_EQ(SplitCharacters("\xC3\xA9t\xC3\xA9"), (Parts{"\xC3\xA9", "t", "\xC3\xA9"}));
    EXPECT_EQ(SplitCharacters("\xF0\x9F\x9A\x93!"), (Parts{"\xF0\x9F\x9A\x93", "!"}));
    // A cut-off sequence, a stray continuation byte, a lead without its tail.
    EXPECT_EQ(SplitCharacters("x\xE2\x82"), (Parts{"x", "\xE2", "\x82"}));
    EXPECT_EQ(SplitCharacters("\x80y"), (Parts{"\x80", "y"}));
    EXPECT_EQ(SplitCharacters("\xC3z"), (Parts{"\xC3", "z"}));
    EXPECT_TRUE(SplitCharacters("").empty());
}

TEST(MissionAutoType, TypesWithAPauseReadAnewForEveryLetter) {
    testing::Harness h;
    GameObject& o = h.Object("Typer");
    Text& text = o.AddComponent<Text>();
    auto& typer = o.AddComponent<ZentaAutoType>();
    text.text = "old";
    typer.typeText(text, "Hello");
    EXPECT_EQ(text.text, "H") << "the first letter comes at once";
    // One time per character, so the size of the list is also the number of characters seen so
    // far.
    std::vector<double> letterAt{h.world.time().time};
    // The limit of five seconds ends the loop if the typing stalls; the check after it then fails
    // instead of the test hanging.
    while (text.text.size() < 5 && h.world.time().time < 5) {
        h.Step();
        if (text.text.size() > letterAt.size()) {
            letterAt.push_back(h.world.time().time);
            // Changed as soon as the third letter is seen, while the message is still being typed.
            // The very next gap must already have the new length.
            if (letterAt.size() == 3) typer.letterPause = 0.5f;
        }
    }
    ASSERT_EQ(text.text, "Hello");
    const double frame = 1.0 / 60;
    for (size_t i = 1; i < letterAt.size(); ++i) {
        // Gaps 1 and 2 were over before the change and have the default of 0.2 s; gaps 3 and 4
        // have 0.5 s. On top of the pause come one to three frames, so the early gaps may last
        // from 0.217 to 0.25 s.
        const double pause = i <= 2 ? 0.2 : 0.5;
        EXPECT_GE(letterAt[i] - letterAt[i - 1], pause + frame - 1e-6) << i;
        EXPECT_LE(letterAt[i] - letterAt[i - 1], pause + 3 * frame) << i;
    }
    h.Advance(2);
    EXPECT_EQ(text.text, "Hello") << "nothing hides or clears afterwards";
}

TEST(MissionAutoType, ASecondMessageEmptiesTheTextAndTypesBesideTheFirst) {
    testing::Harness h;
    GameObject& o = h.Object("Typer");
    Text& text = o.AddComponent<Text>();
    auto& typer = o.AddComponent<ZentaAutoType>();
    typer.typeText(text, "Hello");
    while (text.text.size() < 2) h.Step();
    // This wipes the "He" typed so far, which leaves "llo" still to come from the first message.
    typer.typeText(text, "xyz");
    EXPECT_EQ(text.text, "x");
    h.Advance(3);
    std::string rest = text.text;
    EXPECT_EQ(rest.size(), 6u) << rest;
    std::string mine, theirs;
    // How the two messages interleave is left open. Their letters can be told apart afterwards
    // because "Hello" and "xyz" have none in common.
    for (char ch : rest) (std::string("xyz").find(ch) != std::string::npos ? theirs : mine) += ch;
    EXPECT_EQ(theirs, "xyz");
    EXPECT_EQ(mine, "llo") << "the first message keeps typing its own letters";
}

TEST(MissionDescription, ShowsTheSavedMissionsTextAndOpensAndCloses) {
    MissionScene s;  // for its prefs
    Preferences::Instance().SetLevel(3);
    GameObject& panel = s.h.Object("Mission Panel");
    panel.SetActive(false);
    GameObject& holder = s.h.Object("Mission UI");
    Text& text = holder.AddComponent<Text>();
    auto& ui = holder.AddComponent<MissionUI>();
    ui.txtMission = &text;
    ui.panelMission = &panel;
    ui.missions = {"one", "two", "three", "four", "five", "six", "seven", "eight"};
    // The first frame opens the panel, which was switched off above, and writes the text. Levels
    // count from one, so the saved level 3 picks missions[2].
    s.Step();
    EXPECT_TRUE(panel.activeSelf());
    EXPECT_EQ(text.text, "three");
    ui.btnCloseBriefing();
    EXPECT_FALSE(panel.activeSelf());
    ui.btnOpenBriefing();
    EXPECT_TRUE(panel.activeSelf());
}

// 0 and 9 lie just outside the eight descriptions, and -3 stands for a negative level.
// panelMission is not set here, so the component also has to run without a panel.
TEST(MissionDescription, ALevelWithoutADescriptionLeavesTheTextAndSaysSo) {
    for (int saved : {0, 9, -3}) {
        SCOPED_TRACE(saved);
        // A new scene for each value keeps the log of one round from satisfying the search in the
        // next.
        MissionScene s;
        Preferences::Instance().SetLevel(saved);
        GameObject& holder = s.h.Object("Mission UI");
        Text& text = holder.AddComponent<Text>();
        text.text = "unchanged";
        auto& ui = holder.AddComponent<MissionUI>();
        ui.txtMission = &text;
        ui.missions = {"one", "two", "three", "four", "five", "six", "seven", "eight"};
        s.Step();
        EXPECT_EQ(text.text, "unchanged");
        EXPECT_TRUE(s.h.log.Contains("MissionUI: no description for level " +
                                     std::to_string(saved) +
                                     " (missions holds 8); add one per mission in the scene."));
    }
}

}  // namespace
}  // namespace siren
