#include "platform/desktop/ui_layout.h"

#include <gtest/gtest.h>

#include "tests/support/harness.h"

namespace siren {
namespace {

class UiLayoutTest : public ::testing::Test {
protected:
    GameObject& CanvasObject(const char* name, int order) {
        GameObject& o = h.Object(name);
        o.AddComponent<Canvas>().sortingOrder = order;
        return o;
    }
    // A box of `size` centred at `centre` (canvas units), with an image.
    GameObject& Box(const char* name, GameObject& parent, Vec2 centre, Vec2 size) {
        GameObject& o = h.Object(name, &parent);
        auto& rt = o.AddComponent<RectTransform>();
        rt.anchorMin = rt.anchorMax = {0, 0};
        rt.anchoredPosition = centre;
        rt.sizeDelta = size;
        o.AddComponent<Image>();
        return o;
    }
    Button& ButtonBox(const char* name, GameObject& parent, Vec2 centre) {
        return Box(name, parent, centre, {100, 40}).AddComponent<Button>();
    }
    UiFrame Frame() { return CollectUi(h.world, {kUiReferenceWidth, kUiReferenceHeight}); }

    testing::Harness h;
};

TEST_F(UiLayoutTest, ItemsComeInCanvasOrderThenTreeOrder) {
    GameObject& top = CanvasObject("Top", 5);
    GameObject& bottom = CanvasObject("Bottom", -1);
    Box("A", top, {100, 100}, {10, 10});
    GameObject& b = Box("B", bottom, {100, 100}, {10, 10});
    Box("B child", b, {5, 5}, {2, 2});
    GameObject& nested = Box("Nested", b, {0, 0}, {1, 1});
    nested.AddComponent<Canvas>().sortingOrder = 10;  // drawn once, on its own, last
    Box("Hidden", top, {0, 0}, {1, 1}).SetActive(false);
    h.Step();
    std::vector<std::string> names;
    for (const UiItem& i : Frame().items) names.push_back(i.component->gameObject().name());
    EXPECT_EQ(names, (std::vector<std::string>{"B", "B child", "A", "Nested"}));
    // A child's anchors are in its parent's rectangle: B spans 95..105, so the
    // child's centre is 5 in from B's corner.
    const UiFrame frame = Frame();
    EXPECT_EQ(frame.items[1].rect, (RectTransform::Rect{99, 99, 2, 2}));
}

TEST_F(UiLayoutTest, ThePointerReachesTheTopmostThing) {
    GameObject& canvas = CanvasObject("HUD", 0);
    Button& under = ButtonBox("Under", canvas, {200, 200});
    Button& free = ButtonBox("Free", canvas, {600, 200});
    h.Step();
    EXPECT_EQ(HitTest(Frame(), {200, 200}), &under);
    EXPECT_EQ(HitTest(Frame(), {600, 210}), &free);
    EXPECT_EQ(HitTest(Frame(), {400, 200}), nullptr);

    // A panel drawn over a button takes its clicks...
    GameObject& panel = Box("Panel", canvas, {200, 200}, {300, 300});
    h.Step();
    EXPECT_EQ(HitTest(Frame(), {200, 200}), nullptr);
    // ...unless its group lets raycasts through.
    panel.AddComponent<CanvasGroup>().blocksRaycasts = false;
    h.Step();
    EXPECT_EQ(HitTest(Frame(), {200, 200}), &under);
    // A button that cannot be pressed takes the click and does nothing.
    free.interactable = false;
    EXPECT_EQ(HitTest(Frame(), {600, 200}), nullptr);
    EXPECT_EQ(Frame().buttons.size(), 1u);
}

TEST_F(UiLayoutTest, FocusMovesToTheNearestButtonThatWay) {
    GameObject& canvas = CanvasObject("Menu", 0);
    Button& play = ButtonBox("Play", canvas, {640, 400});
    Button& options = ButtonBox("Options", canvas, {640, 300});
    Button& quit = ButtonBox("Quit", canvas, {640, 200});
    Button& shop = ButtonBox("Shop", canvas, {900, 280});
    h.Step();
    const UiFrame f = Frame();
    EXPECT_EQ(FocusToward(f, nullptr, {0, -1}), &play) << "no focus yet: the first button";
    EXPECT_EQ(FocusToward(f, &play, {0, -1}), &options);
    EXPECT_EQ(FocusToward(f, &options, {0, -1}), &quit);
    EXPECT_EQ(FocusToward(f, &quit, {0, -1}), &quit) << "nothing further down: stay";
    EXPECT_EQ(FocusToward(f, &options, {1, 0}), &shop);
    EXPECT_EQ(FocusNext(f, &shop, false), &play) << "Tab wraps";
    EXPECT_EQ(FocusNext(f, &play, true), &shop);
}

TEST_F(UiLayoutTest, AClickPressesOnlyWhenReleasedOnTheSameButton) {
    GameObject& canvas = CanvasObject("HUD", 0);
    Button& a = ButtonBox("A", canvas, {200, 200});
    ButtonBox("B", canvas, {600, 200});
    int presses = 0;
    a.AddListener([&] { ++presses; });
    h.Step();
    const UiFrame f = Frame();
    UiInteraction ui;
    ui.PointerMove(f, {200, 200});
    EXPECT_EQ(ui.hovered(), &a);
    ui.PointerDown(f, {200, 200});
    EXPECT_EQ(ui.pressed(), &a);
    ui.PointerUp(f, {600, 200});  // dragged off onto B
    EXPECT_EQ(presses, 0);
    ui.PointerDown(f, {200, 200});
    ui.PointerUp(f, {210, 205});
    EXPECT_EQ(presses, 1);
    // Keys: in play the arrows leave the focus hidden; Enter shows it, the
    // next Enter presses it, and then the arrows move it.
    ui.Navigate(f, {0, 1}, false);
    EXPECT_EQ(ui.focused(), nullptr);
    EXPECT_FALSE(ui.Submit(f));
    EXPECT_EQ(ui.focused(), &a);
    EXPECT_TRUE(ui.Submit(f));
    EXPECT_EQ(presses, 2);
    ui.Navigate(f, {1, 0}, false);
    EXPECT_NE(ui.focused(), &a);
    ui.PointerMove(f, {0, 0});
    EXPECT_EQ(ui.focused(), nullptr) << "the mouse hides the focus";
    // On a paused screen the arrows bring it up themselves.
    ui.Navigate(f, {0, 1}, true);
    EXPECT_NE(ui.focused(), nullptr);
}

TEST_F(UiLayoutTest, AFocusThatLeavesTheScreenIsForgotten) {
    GameObject& canvas = CanvasObject("Pause", 0);
    Button& resume = ButtonBox("Resume", canvas, {640, 360});
    h.Step();
    UiInteraction ui;
    ui.Tab(Frame(), false);
    ASSERT_EQ(ui.focused(), &resume);
    canvas.SetActive(false);  // back to play
    h.Step();
    ui.Update(Frame());
    canvas.SetActive(true);
    h.Step();
    ui.Update(Frame());
    ui.Navigate(Frame(), {0, 1}, false);
    EXPECT_EQ(ui.focused(), nullptr) << "driving with the arrows does not bring it back";
}

TEST(WindowSizeForDpi, GrowsOnDenseScreensTheSystemDoesNotScale) {
    struct Case {
        float dpi;
        bool systemScales;
        Vec2 usable, expected;
    };
    const Case cases[] = {
        {96, false, {3840, 2160}, {1280, 720}},    // a plain screen
        {0, false, {3840, 2160}, {1280, 720}},     // the DPI is unknown (Xvfb)
        {105, false, {3840, 2160}, {1280, 720}},   // near enough to plain
        {192, false, {3840, 2160}, {2560, 1440}},  // twice as dense
        {192, true, {3840, 2160}, {1280, 720}},    // the system doubled it already
        {288, false, {2560, 1400}, {2489, 1400}},  // held inside the display, same shape
        {960, false, {0, 0}, {3840, 2160}},        // at most three times
    };
    for (const Case& c : cases)
        EXPECT_EQ(WindowSizeForDpi({1280, 720}, c.dpi, c.systemScales, c.usable), c.expected)
            << c.dpi << " dpi";
}

TEST_F(UiLayoutTest, TheCanvasWidensForOtherWindowShapes) {
    EXPECT_EQ(UiCanvasSize(1920, 1080), Vec2(1280, 720));
    EXPECT_EQ(UiCanvasSize(1024, 768), Vec2(1280, 960));
    EXPECT_EQ(UiCanvasSize(2560, 720), Vec2(2560, 720));
    GameObject& canvas = CanvasObject("HUD", 0);
    GameObject& full = Box("Full", canvas, {0, 0}, {0, 0});
    auto& rt = *full.GetComponent<RectTransform>();
    rt.anchorMax = {1, 1};
    h.Step();
    EXPECT_EQ(CollectUi(h.world, {1280, 960}).items[0].rect,
              (RectTransform::Rect{0, 0, 1280, 960}));
}

}  // namespace
}  // namespace siren
