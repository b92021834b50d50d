/*
 * Runs the settings screen inside the shipped scenes and checks its layout, its steppers and the
 * way in and out from the menu and the pause screen. A press changes the settings held by
 * SettingsService, which applies and saves them at once; the labels follow in a later frame, so
 * tests step the world before reading a text. Layout tests collect the drawn items for several
 * window shapes and compare their rectangles. Tests of saving read the file back through a second
 * service, which shares nothing with the first but the world.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "mission/game_manager.h"
#include "platform/audio/audio.h"
#include "platform/core/app_context.h"
#include "platform/desktop/ui_layout.h"
#include "platform/prefs/prefs_store.h"
#include "platform/scene/content.h"
#include "platform/settings/key_actions.h"
#include "platform/settings/settings.h"
#include "platform/ui/ui.h"
#include "shell/preferences.h"
#include "tests/support/harness.h"
#include "tests/support/temp_dir.h"

namespace siren {
namespace {

// The menu scene as shipped, with a settings file in a scratch folder.
class SettingsScreenTest : public ::testing::Test {
protected:
    void SetUp() override {
        PrefsStore::Open(dir / "prefs.sqlite3");
        Preferences::ForgetInstanceForTests();
        ASSERT_TRUE(RegisterContentScenes(h.world, ContentDir()));
        // The scratch folder has no settings file yet, so the result is not asserted here as it is
        // for the rereads further down.
        service().Load(file);
        h.world.LoadScene("MainMenu");
        h.Step(2);
    }
    void TearDown() override { Preferences::ForgetInstanceForTests(); }
    SettingsService& service() { return h.world.Service<SettingsService>(); }
    void Press(std::string_view name) { EXPECT_TRUE(PressButton(h.world, name)) << name; }
    bool Shown(std::string_view name) {
        const GameObject* o = h.world.Find(name);
        return o && o->activeInHierarchy();
    }
    GameObject& Get(std::string_view name) { return *h.world.Find(name); }
    // Counts from the start of the test, so opening the screen is already one click.
    size_t Clicks() {
        const auto& played = h.world.Service<Audio>().played();
        return size_t(std::count_if(played.begin(), played.end(),
                                    [](const PlayedSound& s) { return s.clip == "button_click"; }));
    }

    testing::TempDir dir;
    AppContext app;  // the test's prefs store, closed before its folder goes
    testing::Harness h;
    std::filesystem::path file = dir / "settings.json";
};

// True for the named object itself as well as for anything below it. A null object is simply not
// within, which lets callers pass items that have no component.
bool Within(const GameObject* o, std::string_view root) {
    for (; o; o = o->transform().parent() ? &o->transform().parent()->gameObject() : nullptr)
        if (o->name() == root) return true;
    return false;
}

// Nothing of the screen but its backdrop reaches into the band at the top
// where the banner ad shows (a standard banner: 50 dp of 1.25 units), at
// the usual window shapes.
TEST_F(SettingsScreenTest, NothingOnItSitsUnderTheBannerAtAnyWindowShape) {
    Press("btn_Settings");
    h.Step();
    constexpr float kBanner = 50 * 1.25f;
    // Only the first entry names its type; the others are converted to that same pair.
    for (auto [w, hgt] : {std::pair{1280, 720}, {1024, 768}, {2560, 1080}, {800, 600}}) {
        const Vec2 canvas = UiCanvasSize(w, hgt);
        int checked = 0;
        for (const UiItem& item : CollectUi(h.world, canvas).items) {
            const GameObject* o = item.component ? &item.component->gameObject() : nullptr;
            // The order matters: Within is false for a null object, so the name is read only from
            // one that exists. The second half skips the backdrop, which does fill the whole
            // canvas.
            if (!Within(o, "Settings Screen") || o->name() == "Settings Screen") continue;
            ++checked;
            // Here y grows upwards, so y plus height is an item's top edge. The band is 62.5 units
            // deep: on a canvas 720 high the top may reach 657.5.
            EXPECT_LE(item.rect.y + item.rect.height, canvas.y - kBanner)
                << o->name() << " at " << w << "x" << hgt;
        }
        // If nothing were collected the loop would pass without checking a thing, so a minimum is
        // required.
        EXPECT_GT(checked, 20) << "the screen was not drawn";
    }
}

// Every action has its row on one of the key column's two pages, and no
// button of the screen overlaps another on either page, at the usual
// window shapes.
TEST_F(SettingsScreenTest, TheKeyPagesHoldEveryActionAndNoButtonOverlapsAnother) {
    Press("btn_Settings");
    h.Step();
    // Each page adds one for a row it shows, so the total must be exactly 1: a 0 is an action with
    // no row, and a 2 one that is on both pages.
    int rowsSeen[kKeyActions.size()] = {};
    for (int page = 0; page < 2; ++page) {
        if (page == 1) Press("Keys Page");
        h.Step();
        for (size_t a = 0; a < kKeyActions.size(); ++a)
            rowsSeen[a] += Shown(std::string(kKeyActions[a].label) + " key");
        for (auto [w, hgt] : {std::pair{1280, 720}, {1024, 768}, {2560, 1080}, {800, 600}}) {
            const Vec2 canvas = UiCanvasSize(w, hgt);
            std::vector<std::pair<const GameObject*, RectTransform::Rect>> buttons;
            for (const UiItem& item : CollectUi(h.world, canvas).items) {
                const GameObject* o = item.component ? &item.component->gameObject() : nullptr;
                // Only the image of an object that is itself a button counts, so a button's own
                // label lying on top of it is not taken for an overlap.
                if (item.kind == UiItem::Kind::Image && o && o->GetComponent<Button>() &&
                    Within(o, "Settings Screen"))
                    buttons.emplace_back(o, item.rect);
            }
            EXPECT_GT(buttons.size(), 30u) << "the screen was not drawn";
            for (size_t i = 0; i < buttons.size(); ++i)
                for (size_t j = i + 1; j < buttons.size(); ++j) {
                    const auto& [a, ra] = buttons[i];
                    const auto& [b, rb] = buttons[j];
                    // Two rectangles are apart when a gap on either axis separates them. Edges
                    // that just touch pass: one ending at x 40 and another starting at 40 do not
                    // overlap.
                    const bool apart = ra.x + ra.width <= rb.x || rb.x + rb.width <= ra.x ||
                                       ra.y + ra.height <= rb.y || rb.y + rb.height <= ra.y;
                    EXPECT_TRUE(apart)
                        << a->transform().parent()->gameObject().name() << "/" << a->name()
                        << " and " << b->transform().parent()->gameObject().name() << "/"
                        << b->name() << " on page " << page << " at " << w << "x" << hgt;
                }
        }
    }
    for (size_t a = 0; a < kKeyActions.size(); ++a)
        EXPECT_EQ(rowsSeen[a], 1) << kKeyActions[a].label;
    // The loop ends on the second page, so one more press has to lead back to the first, where the
    // throttle row is.
    Press("Keys Page");
    h.Step();
    EXPECT_TRUE(Shown("Throttle key")) << "the page button goes back";
}

TEST_F(SettingsScreenTest, TheMenuOpensItOverItsPanelAndBackReturns) {
    Press("btn_Settings");
    h.Step();
    EXPECT_TRUE(Shown("Settings Screen"));
    EXPECT_FALSE(Shown("MainMenu")) << "the menu's buttons would take the focus";
    Press("Back");
    h.Step();
    EXPECT_FALSE(Shown("Settings Screen"));
    EXPECT_TRUE(Shown("MainMenu"));
    EXPECT_EQ(Clicks(), 2u);  // open and back
}

TEST_F(SettingsScreenTest, EachStepIsAppliedAndSavedAtOnce) {
    Press("btn_Settings");
    h.Step();
    Press("Music/-");
    Press("Music/-");
    Press("Master volume/-");
    Press("Controls/+");
    Press("Multisampling/-");
    Press("Fullscreen/+");
    const Settings& s = service().settings();
    EXPECT_FLOAT_EQ(s.musicVolume, 0.5f);
    EXPECT_FLOAT_EQ(s.masterVolume, 0.9f);
    EXPECT_EQ(s.controls, ControlScheme::Gamepad);
    EXPECT_EQ(s.multisampling, 2);
    EXPECT_TRUE(s.fullscreen);
    // What is played is the product of both volumes: 0.5 times the master's 0.9 gives 0.45.
    EXPECT_FLOAT_EQ(h.world.Service<Audio>().musicVolume, 0.45f);

    // Nothing has asked for a save and the screen is still open, so an equal result shows that
    // each press wrote the file.
    SettingsService reread(h.world);
    ASSERT_TRUE(reread.Load(file));
    EXPECT_EQ(reread.settings(), s);
    h.Step();
    EXPECT_EQ(Get("Music").transform().GetChild(2).gameObject().GetComponent<Text>()->text, "50%");
}

TEST_F(SettingsScreenTest, TheResolutionStepsFromAutoThroughPercentagesBackToAuto) {
    Press("btn_Settings");
    h.Step();
    // Steps a frame first so that the label has caught up with the last press; the third child of
    // a row holds its value.
    auto shown = [&] {
        h.Step();
        return Get("Resolution").transform().GetChild(2).gameObject().GetComponent<Text>()->text;
    };
    EXPECT_EQ(shown(), "auto");
    Press("Resolution/-");
    // A stored scale of 0 stands for auto, which sits above 100%. Stepping down from it gives 1.0
    // and then 0.9, and two steps up pass 1.0 again and end at 0.
    EXPECT_FLOAT_EQ(service().settings().resolutionScale, 1.0f);
    Press("Resolution/-");
    EXPECT_EQ(shown(), "90%");
    Press("Resolution/+");
    Press("Resolution/+");
    EXPECT_EQ(service().settings().resolutionScale, 0);
    EXPECT_EQ(shown(), "auto");
}

// Vsync flips; the cap steps through the list, stops at its top, and one the
// player wrote into the file steps to its neighbours.
TEST_F(SettingsScreenTest, VsyncFlipsAndTheFrameCapStepsThroughItsList) {
    Press("btn_Settings");
    h.Step();
    auto shown = [&](const char* row) {
        h.Step();
        return Get(row).transform().GetChild(2).gameObject().GetComponent<Text>()->text;
    };
    EXPECT_EQ(shown("Vsync"), "on");
    Press("Vsync/+");
    EXPECT_FALSE(service().settings().vsync);
    EXPECT_EQ(shown("Vsync"), "off");
    EXPECT_EQ(shown("Frame cap"), "off");
    Press("Frame cap/+");
    EXPECT_EQ(shown("Frame cap"), "30 fps");
    // More presses than the list has steps left, so the cap must stay at 240 and not wrap round to
    // off.
    for (int i = 0; i < 8; ++i) Press("Frame cap/+");
    EXPECT_EQ(service().settings().frameCap, 240);
    Settings s = service().settings();
    // A cap of 75 is not in the list: up takes the next larger entry, 90, and down the next
    // smaller, 60.
    s.frameCap = 75;
    service().Change(s);
    Press("Frame cap/+");
    EXPECT_EQ(service().settings().frameCap, 90);
    // This copy was taken after vsync was switched off, so handing it back whole changes only the
    // cap.
    s.frameCap = 75;
    service().Change(s);
    Press("Frame cap/-");
    EXPECT_EQ(service().settings().frameCap, 60);
    Press("Frame cap/-");
    Press("Frame cap/-");
    EXPECT_EQ(shown("Frame cap"), "off");
    // Pressed once more at off, which must hold at 0 rather than go below it or jump to the top.
    Press("Frame cap/-");
    EXPECT_EQ(service().settings().frameCap, 0);
    SettingsService reread(h.world);
    ASSERT_TRUE(reread.Load(file));
    EXPECT_EQ(reread.settings(), service().settings()) << "saved at once";
}

TEST_F(SettingsScreenTest, VolumesStopAtTheirEndsAndAKeyRowWaitsForAKey) {
    Press("btn_Settings");
    h.Step();
    // Effects already start at full volume, so each of these presses pushes against the end.
    for (int i = 0; i < 4; ++i) Press("Effects/+");
    EXPECT_FLOAT_EQ(service().settings().effectsVolume, 1.0f);
    Press("Brake key/Key 2");
    EXPECT_EQ(service().rebinding, "brake");
    // Slots count from 0, so the button named Key 2 is slot 1.
    EXPECT_EQ(service().rebindingSlot, 1);
    h.Step();
    EXPECT_EQ(Get("Brake key")
                  .transform()
                  .GetChild(2)
                  .GetChild(0)
                  .gameObject()
                  .GetComponent<Text>()
                  ->text,
              "press a key...");
    // While a key row waits, Escape belongs to it, not to the screen.
    h.Tap(KeyCode::Escape);
    h.Step();
    EXPECT_TRUE(Shown("Settings Screen"));
    // With no row waiting any more, the next Escape is the screen's own and closes it.
    service().rebinding.clear();  // as the desktop does once a key came
    h.Step();
    h.Tap(KeyCode::Escape);
    h.Step();
    EXPECT_FALSE(Shown("Settings Screen"));
}

TEST_F(SettingsScreenTest, ThePauseScreenOpensItAndGetsItBack) {
    h.world.LoadScene("GamePlay");
    h.Step(2);
    h.world.Find("Game Manager")->GetComponent<GameManager>()->OnPauseBtn();  // the II button
    h.Step();
    ASSERT_TRUE(Shown("Pause"));
    Press("Pause Settings");
    h.Step();
    EXPECT_TRUE(Shown("Settings Screen"));
    EXPECT_FALSE(Shown("Pause"));
    Press("Effects/-");
    EXPECT_FLOAT_EQ(service().settings().effectsVolume, 0.9f) << "the same settings as the menu's";
    // Back returns to whichever panel opened the screen: here the pause screen, in the earlier
    // test the main menu.
    Press("Back");
    h.Step();
    EXPECT_FALSE(Shown("Settings Screen"));
    EXPECT_TRUE(Shown("Pause"));
}

}  // namespace
}  // namespace siren
