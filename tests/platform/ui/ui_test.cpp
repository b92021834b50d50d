/*
 * Exercises buttons, image fill, canvas listing and rectangle layout on objects built in a harness
 * world. A button press runs its bindings, which find operations on the target object by name, and
 * then its code listeners. The receiving components and the listeners all append to one global
 * list, so its contents give the order of a whole press. That list outlives a test and has to be
 * cleared before a test relies on it.
 */
#include "platform/ui/ui.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tests/support/harness.h"

namespace siren {
namespace {

// ButtonTest clears it in SetUp; a test outside that fixture, such as ButtonCopy, has to do so
// itself.
std::vector<std::string> gCalls;  // "<object>.<what>", in call order

// name() is read when the operation runs, not when the binding is made, so renaming an object
// changes what later calls record.
struct PanelOps : Component {
    void Take(int v) { gCalls.push_back(name() + ".Take " + std::to_string(v)); }
    void Say(std::string s) { gCalls.push_back(name() + ".Say " + s); }
    void Ping() { gCalls.push_back(name() + ".Ping"); }
};
// Bindings find operations by these strings; a method left out here is reported as missing when
// the button is pressed.
SIREN_COMPONENT(PanelOps) {
    c.op("Take", &PanelOps::Take);
    c.op("Say", &PanelOps::Say);
    c.op("Ping", &PanelOps::Ping);
}

// A second class with one of the same operations: both must receive it.
struct PanelEcho : Component {
    void Take(int v) { gCalls.push_back(name() + ".EchoTake " + std::to_string(v)); }
};
SIREN_COMPONENT(PanelEcho) {
    c.op("Take", &PanelEcho::Take);
}

// Resolves object references in field JSON by object name.
struct NameReader : FieldReader {
    // Must be set before any fields are read, since ReadObject goes through it without a check.
    World* world = nullptr;
    ObjectRef ReadObject(const Json& j) override { return world->Find(j.get<std::string>()); }
    Component* ReadComponent(const Json&, const ClassInfo&) override { return nullptr; }
};

// The empty default argument is for operations that take none, such as Ping.
ButtonBinding Bind(GameObject& target, std::string op, Arg arg = {}) {
    return {&target, std::move(op), std::move(arg)};
}

class ButtonTest : public ::testing::Test {
protected:
    void SetUp() override { gCalls.clear(); }

    // Members are initialized in the order they are declared, so the harness comes first and a
    // parent comes before its children. The result is canvas > group > btnPause, which gives the
    // group tests two levels above the button.
    testing::Harness h;
    GameObject& manager = h.Object("Game Manager");
    GameObject& panel = h.Object("panel");
    GameObject& canvas = h.Object("canvas");
    GameObject& group = h.Object("group", &canvas);
    GameObject& buttonObject = h.Object("btnPause", &group);
    Button& button = buttonObject.AddComponent<Button>();
};

TEST_F(ButtonTest, PressCallsEveryBindingOnEveryReceiverThenListeners) {
    manager.AddComponent<PanelOps>();
    manager.AddComponent<PanelEcho>();
    panel.AddComponent<PanelOps>();
    button.onClick = {Bind(manager, "Take", 7), Bind(panel, "Say", std::string("hello")),
                      Bind(manager, "Ping")};
    button.AddListener([] { gCalls.push_back("listener"); });
    std::vector<CallVia> vias;
    h.world.observers().onCall = [&](const Component&, const OpInfo&, const Arg&, CallVia via) {
        vias.push_back(via);
    };

    EXPECT_TRUE(button.Press());
    EXPECT_EQ(gCalls,
              (std::vector<std::string>{"Game Manager.Take 7", "Game Manager.EchoTake 7",
                                        "panel.Say hello", "Game Manager.Ping", "listener"}));
    // Four calls from three bindings: Take reaches two components, Say and Ping one each. The
    // listener is plain code and is not reported to the observer.
    EXPECT_EQ(vias, std::vector<CallVia>(4, CallVia::Button));
}

TEST_F(ButtonTest, PressIsRefusedWhenTheButtonOrAGroupAboveForbidsIt) {
    manager.AddComponent<PanelOps>();
    button.onClick = {Bind(manager, "Ping")};
    button.AddListener([] { gCalls.push_back("listener"); });
    // One group on the direct parent and one a level higher, to show that the button looks past
    // the nearest group.
    CanvasGroup& inner = group.AddComponent<CanvasGroup>();
    CanvasGroup& outer = canvas.AddComponent<CanvasGroup>();

    struct Case {
        const char* what;
        std::function<void()> set, reset;
    };
    // Each case applies one lock and then takes it back, so a refusal can be put down to that lock
    // alone.
    const std::vector<Case> cases = {
        {"not interactable", [&] { button.interactable = false; },
         [&] { button.interactable = true; }},
        {"button disabled", [&] { button.SetEnabled(false); }, [&] { button.SetEnabled(true); }},
        {"object inactive", [&] { buttonObject.SetActive(false); },
         [&] { buttonObject.SetActive(true); }},
        {"parent inactive", [&] { canvas.SetActive(false); }, [&] { canvas.SetActive(true); }},
        {"group on the parent", [&] { inner.interactable = false; },
         [&] { inner.interactable = true; }},
        {"group two levels up", [&] { outer.interactable = false; },
         [&] { outer.interactable = true; }},
    };
    for (const Case& c : cases) {
        c.set();
        EXPECT_FALSE(button.CanPress()) << c.what;
        EXPECT_FALSE(button.Press()) << c.what;
        EXPECT_TRUE(gCalls.empty()) << c.what;
        c.reset();
    }

    // A disabled group no longer locks its subtree.
    outer.interactable = false;
    // The group still says not interactable; being disabled is what makes it lose its effect.
    outer.SetEnabled(false);
    EXPECT_TRUE(button.Press());
    EXPECT_EQ(gCalls, (std::vector<std::string>{"Game Manager.Ping", "listener"}));
}

TEST_F(ButtonTest, BrokenBindingsLogAndTheOthersStillRun) {
    manager.AddComponent<PanelOps>();
    GameObject& gone = h.Object("gone");
    // The two broken bindings come first, so the Ping on the manager proves that the loop carries
    // on after a failure.
    button.onClick = {Bind(panel, "Ping"), Bind(gone, "Ping"), Bind(manager, "Ping")};
    h.world.Destroy(gone);
    // The step lets the destruction take effect, after which the binding's reference reads as
    // having no target.
    h.Step();

    // A press counts as done even when some of its bindings could not run.
    EXPECT_TRUE(button.Press());
    EXPECT_EQ(gCalls, (std::vector<std::string>{"Game Manager.Ping"}));
    EXPECT_TRUE(h.log.Contains(
        "Button \"btnPause\" calls Ping on \"panel\", but no component there has that "
        "operation; fix the binding or register the operation with c.op(...)."));
    EXPECT_TRUE(h.log.Contains(
        "Button \"btnPause\" has a binding to Ping without a target object (unset or "
        "destroyed); set the binding's target."));
}

TEST_F(ButtonTest, SetActiveBindingShowsAndHidesItsTarget) {
    // The panel has no component with such an operation, so SetActive must be handled for the
    // object itself.
    button.onClick = {Bind(panel, "SetActive", false)};
    button.Press();
    EXPECT_FALSE(panel.activeSelf());
    button.onClick = {Bind(panel, "SetActive", true)};
    button.Press();
    EXPECT_TRUE(panel.activeSelf());
}

TEST_F(ButtonTest, HandlerThatRebindsTheButtonDoesNotDisturbThePress) {
    manager.AddComponent<PanelOps>();
    button.onClick = {Bind(manager, "Take", 1), Bind(manager, "Take", 2)};
    button.AddListener([&] {
        // The first listener empties both lists while the press is running. The press must work on
        // what it held at the start, or the second listener would be lost and the running one
        // destroyed under its own call.
        button.onClick.clear();
        button.RemoveAllListeners();
        gCalls.push_back("listener");
    });
    button.AddListener([] { gCalls.push_back("second listener"); });
    button.Press();
    EXPECT_EQ(gCalls, (std::vector<std::string>{"Game Manager.Take 1", "Game Manager.Take 2",
                                                "listener", "second listener"}));
}

TEST_F(ButtonTest, FieldsLoadFromSceneJson) {
    manager.AddComponent<PanelOps>();
    NameReader reader;
    reader.world = &h.world;
    const Json j = Json::parse(R"({
        "interactable": true,
        "onClick": [
            {"target": "Game Manager", "op": "Take", "argument": 3},
            {"target": "Game Manager", "op": "Say", "argument": "level"},
            {"target": "Game Manager", "op": "Ping", "argument": null}
        ]})");
    // The three arguments cover a number, a string and null, where null stands for no argument, as
    // Ping needs.
    LoadFields(&button, button.classInfo().fields, j, reader, "Button");
    button.Press();
    EXPECT_EQ(gCalls, (std::vector<std::string>{"Game Manager.Take 3", "Game Manager.Say level",
                                                "Game Manager.Ping"}));

    const Json bad = Json::parse(R"({"onClick": [{"op": "Take", "argument": [1]}]})");
    // Caught by hand rather than with EXPECT_THROW so that the text can be compared; it has to
    // lead to the faulty value by field, index and member.
    try {
        LoadFields(&button, button.classInfo().fields, bad, reader, "Button");
        ADD_FAILURE() << "an array argument must be refused";
    } catch (const FieldError& e) {
        EXPECT_EQ(std::string(e.what()),
                  "onClick: [0]: argument: expected null, a number, a string or true/false, "
                  "found an array");
    }
}

TEST(ButtonCopy, CopyTargetsItsOwnTreeAndDropsCodeListeners) {
    gCalls.clear();
    testing::Harness h;
    GameObject& dialog = h.Object("dialog");
    GameObject& body = h.Object("body", &dialog);
    body.AddComponent<PanelOps>();
    auto& original = h.Object("close", &dialog).AddComponent<Button>();
    original.onClick = {Bind(body, "Ping")};
    original.AddListener([] { gCalls.push_back("original listener"); });

    GameObject& copy = h.world.Instantiate(dialog);
    // Renamed after copying so that the recorded name tells the copy's body from the original's. A
    // binding still aimed at the original would record "body.Ping".
    copy.FindChild("body")->SetName("copied body");
    copy.FindChild("close")->GetComponent<Button>()->Press();
    EXPECT_EQ(gCalls, (std::vector<std::string>{"copied body.Ping"}));
}

TEST(FindButton, FindsActiveButtonsByNameOrPath) {
    testing::Harness h;
    // Two decoys come before the real button: an inactive one with a Button and an active one
    // without. The search must pass over both instead of stopping at the first name that matches.
    GameObject& hidden = h.Object("btnPlay");
    hidden.AddComponent<Button>();
    hidden.SetActive(false);
    h.Object("btnPlay");  // same name, no button
    GameObject& menu = h.Object("menu");
    auto& play = h.Object("btnPlay", &menu).AddComponent<Button>();

    EXPECT_EQ(FindButton(h.world, "btnPlay"), &play);
    EXPECT_EQ(FindButton(h.world, "menu/btnPlay"), &play);
    EXPECT_EQ(FindButton(h.world, "btnExit"), nullptr);
    EXPECT_FALSE(PressButton(h.world, "btnExit"));
    EXPECT_TRUE(h.log.Contains("No active button named \"btnExit\" to press."));
    EXPECT_TRUE(PressButton(h.world, "btnPlay"));
}

TEST(ImageFill, ClampedToUnitRange) {
    testing::Harness h;
    auto& image = h.Object("healthBar").AddComponent<Image>();
    // NaN needs its own case because comparisons with it are false, so an ordinary clamp would let
    // it through; here it becomes 0.
    const std::vector<std::pair<float, float>> cases = {
        {0.5f, 0.5f},
        {-0.2f, 0.0f},
        {1.3f, 1.0f},
        {0.0f, 0.0f},
        {1.0f, 1.0f},
        {std::numeric_limits<float>::quiet_NaN(), 0.0f},
        {std::numeric_limits<float>::infinity(), 1.0f}};
    for (auto [in, out] : cases) {
        image.SetFillAmount(in);
        EXPECT_EQ(image.fillAmount(), out) << in;
    }
    image.fillAmount_ = 4;  // a scene or animation writing the raw field
    // The getter clamps as well, so a value that bypassed SetFillAmount still reads within range.
    EXPECT_EQ(image.fillAmount(), 1.0f);
}

TEST(ImageFill, CrashStepsKeepSinglePrecisionAndStopAtZero) {
    testing::Harness h;
    auto& image = h.Object("healthBar").AddComponent<Image>();
    // 0 means not yet reached, which works because crashes are counted from 1.
    int firstBelowWarning = 0, firstBelowFail = 0;
    for (int crash = 1; crash <= 20; ++crash) {
        image.SetFillAmount(image.fillAmount() - 0.06f);
        if (!firstBelowWarning && image.fillAmount() < 0.3f) firstBelowWarning = crash;
        if (!firstBelowFail && image.fillAmount() < 0.1f) firstBelowFail = crash;
    }
    // From a full bar, 11 crashes leave 0.34 and the 12th leaves 0.28, the first value under 0.3.
    EXPECT_EQ(firstBelowWarning, 12);
    // Exactly 15 * 0.06 off 1 would leave 0.1, which is not below the limit. The rounding of
    // repeated float subtraction lands just under it, so changing the arithmetic to double could
    // shift this to 16.
    EXPECT_EQ(firstBelowFail, 15);
    EXPECT_EQ(image.fillAmount(), 0.0f);
}

TEST(Canvas, ListedAcrossTheLoadedScenesInSortingOrder) {
    testing::Harness h;
    GameObject& kit = h.Object("ad kit");
    // Keeps the kit, and the overlay canvas below it, through LoadScene, while "menu only" goes
    // away with its scene.
    h.world.DontDestroyOnLoad(kit);
    auto& overlay = h.Object("overlay", &kit).AddComponent<Canvas>();
    overlay.sortingOrder = 5;
    h.world.AddScene({"GamePlay", [](World& w) {
                          // Same order as the overlay, which was created earlier, so this pair
                          // shows how ties are settled.
                          w.CreateObject("hud").AddComponent<Canvas>().sortingOrder = 5;
                          w.CreateObject("screens").AddComponent<Canvas>().sortingOrder = 100;
                          w.CreateObject("back").AddComponent<Canvas>().sortingOrder = -1;
                          auto& off = w.CreateObject("off").AddComponent<Canvas>();
                          off.sortingOrder = 300;
                          off.SetEnabled(false);
                          GameObject& hidden = w.CreateObject("hidden");
                          hidden.AddComponent<Canvas>().sortingOrder = 400;
                          hidden.SetActive(false);
                      }});
    h.Object("menu only").AddComponent<Canvas>();
    h.world.LoadScene("GamePlay");
    h.Step();

    auto names = [](const std::vector<Canvas*>& list) {
        std::vector<std::string> out;
        for (Canvas* c : list) out.push_back(c->name());
        return out;
    };
    EXPECT_EQ(names(Canvas::AllSorted(h.world)),
              (std::vector<std::string>{"back", "overlay", "hud", "screens"}))
        << "ties keep creation order; disabled, inactive and unloaded canvases are left out";
    // Unlike AllSorted, this list keeps the disabled canvas and the creation order, but it too
    // leaves out the inactive object.
    EXPECT_EQ(names(Canvas::All(h.world)),
              (std::vector<std::string>{"overlay", "hud", "screens", "back", "off"}));
}

TEST(RectTransform, ResolvesAnchorsPivotAndParents) {
    using Rect = RectTransform::Rect;
    testing::Harness h;
    GameObject& canvas = h.Object("canvas");
    canvas.AddComponent<Canvas>();
    // A bar stretched across the top, 20 in from each side, 80 tall.
    GameObject& bar = h.Object("bar", &canvas);
    auto& barRect = bar.AddComponent<RectTransform>();
    barRect.anchorMin = {0, 1};
    barRect.anchorMax = {1, 1};
    barRect.pivot = {0.5f, 1};
    barRect.anchoredPosition = {0, -10};
    // Added to the span between the anchors: 1280 - 40 = 1240 wide, and 0 + 80 tall because both
    // anchors are at the top.
    barRect.sizeDelta = {-40, 80};
    // The canvas is 1280 x 720 with y pointing up and the rectangle given from its lower left
    // corner. The pivot sits on the top edge at 720 - 10 = 710, so the bottom is 710 - 80 = 630.
    EXPECT_EQ(barRect.CanvasRect(), (Rect{20, 630, 1240, 80}));

    // A plain holder passes the bar's rectangle through to a button at its right end.
    GameObject& holder = h.Object("holder", &bar);
    auto& button = h.Object("button", &holder).AddComponent<RectTransform>();
    button.anchorMin = button.anchorMax = {1, 0.5f};
    button.pivot = {1, 0.5f};
    button.sizeDelta = {60, 40};
    // The bar's right edge is at 1260 and its middle at y = 670. With the pivot on the button's
    // own right middle, x is 1260 - 60 = 1200 and y is 670 - 20 = 650.
    EXPECT_EQ(button.CanvasRect(), (Rect{1200, 650, 60, 40}));

    // Resolves against the rectangle passed in, not the real parents: the anchor is at (200, 50),
    // giving 140 and 30.
    EXPECT_EQ(button.ResolveIn({0, 0, 200, 100}), (Rect{140, 30, 60, 40}));
}

}  // namespace
}  // namespace siren
