// What the UI shows this frame, in drawing order, and what the pointer and
// the focus keys reach. Plain code over the UI model: the desktop renderer
// draws the items, and tests read them without a window.
//
// The canvas is the window in reference units: the 1280 x 720 layout scaled
// by min(width / 1280, height / 720), so a 16:9 window shows the reference
// exactly and another shape widens (or heightens) it, anchors following.
#pragma once

#include <vector>

#include "platform/core/handle.h"
#include "platform/ui/ui.h"

namespace siren {

struct UiItem {
    enum class Kind { Image, RawImage, Text };
    Kind kind;
    const Component* component;
    RectTransform::Rect rect;
    float alpha = 1;           // canvas groups' product
    Button* button = nullptr;  // the button on this object or the nearest above it
    bool raycast = true;       // false under a group that does not block raycasts
};

struct UiButtonPlace {
    Button* button;
    RectTransform::Rect rect;
};

struct UiFrame {
    Vec2 canvasSize{kUiReferenceWidth, kUiReferenceHeight};
    std::vector<UiItem> items;           // back to front
    std::vector<UiButtonPlace> buttons;  // pressable ones, in drawing order
};

[[nodiscard]] Vec2 UiCanvasSize(int pixelWidth, int pixelHeight);

// The window's size in pixels for a size in 96-dpi points, so that text and
// icons (which follow the window) read as large on a dense screen as on a
// plain one. A system that scales windows itself (drawable pixels beyond
// the window's size) has done it already; an unknown DPI (<= 0) or a plain
// screen keeps the size. Never larger than `usable`, keeping the shape.
[[nodiscard]] Vec2 WindowSizeForDpi(Vec2 points, float displayDpi, bool systemScales, Vec2 usable);
[[nodiscard]] UiFrame CollectUi(const World& world, Vec2 canvasSize);

[[nodiscard]] inline bool Contains(const RectTransform::Rect& r, Vec2 p) {
    return p.x >= r.x && p.x <= r.x + r.width && p.y >= r.y && p.y <= r.y + r.height;
}

// The button under `point` (canvas units): the topmost item there takes the
// pointer, and it counts only when it belongs to a pressable button.
[[nodiscard]] Button* HitTest(const UiFrame& frame, Vec2 point);

// Focus moves: `direction` picks the nearest button that way (nullptr focus:
// the first); Tab order is drawing order, wrapping.
[[nodiscard]] Button* FocusToward(const UiFrame& frame, const Button* current, Vec2 direction);
[[nodiscard]] Button* FocusNext(const UiFrame& frame, const Button* current, bool backwards);

// Pointer, keyboard and gamepad state of the UI across frames.
class UiInteraction {
public:
    void Update(const UiFrame& frame);  // forgets buttons that left the screen
    void PointerMove(const UiFrame& frame, Vec2 point);
    void PointerDown(const UiFrame& frame, Vec2 point);
    // A click presses the button when released over the one it went down on.
    void PointerUp(const UiFrame& frame, Vec2 point);
    // Moves a shown focus. A hidden one is shown (on the first button) only
    // when `mayShow`: the arrows also drive, so in play they wait for Tab,
    // Enter or the gamepad to bring the focus up.
    void Navigate(const UiFrame& frame, Vec2 direction, bool mayShow);
    void Tab(const UiFrame& frame, bool backwards);
    // Presses the shown focus; with none shown, shows it instead.
    bool Submit(const UiFrame& frame);

    [[nodiscard]] Button* hovered() const { return hovered_.get(); }
    [[nodiscard]] Button* pressed() const { return pressed_.get(); }
    [[nodiscard]] Button* focused() const { return focusVisible_ ? focused_.get() : nullptr; }

private:
    Ref<Button> hovered_, pressed_, focused_;
    bool focusVisible_ = false;  // shown once keys move it, hidden again by the mouse
};

}  // namespace siren
