/*
 * Flattens the canvas tree into a frame of drawable items and pressable buttons, then answers
 * pointer and focus queries from it. CollectUi walks the sorted canvases depth first, so later
 * items lie on top and HitTest searches from the end. UiInteraction keeps its hovered, pressed and
 * focused buttons as Refs across frames. Update drops those a new frame no longer lists, so it
 * belongs before that frame's input.
 */
#include "platform/desktop/ui_layout.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace siren {
namespace {

// Looks at the object and all its ancestors: one enabled group with blocksRaycasts off lets the
// pointer through the whole subtree, and a group further down cannot turn it back on.
bool BlocksRaycasts(const GameObject& object) {
    for (const GameObject* o = &object; o; o = o->parent())
        for (Component* c : o->components())
            if (auto* g = dynamic_cast<const CanvasGroup*>(c);
                g && g->enabled() && !g->blocksRaycasts)
                return false;
    return true;
}

struct Walker {
    UiFrame& frame;

    // `rect` comes in as the parent's and is resolved to this object's own before it is passed to
    // the children. An object without a RectTransform hands the parent's on, and a root keeps the
    // full canvas.
    void Visit(const GameObject& object, RectTransform::Rect rect, Button* above, bool isRoot) {
        if (!object.activeInHierarchy()) return;
        if (!isRoot && object.GetComponent<Canvas>()) return;  // drawn in its own sorting order
        if (!isRoot)
            if (auto* rt = object.GetComponent<RectTransform>()) rect = rt->ResolveIn(rect);
        Button* here = object.GetComponent<Button>();
        if (here && here->CanPress()) frame.buttons.push_back({here, rect});
        // The nearest button owns the items even when it cannot be pressed, so a click on a
        // disabled button does not fall to an outer one.
        Button* owner = here ? here : above;
        const float alpha = CanvasGroup::AlphaAt(object);
        const bool raycast = BlocksRaycasts(object);
        for (Component* c : object.components()) {
            if (!c->isActiveAndEnabled()) continue;
            UiItem::Kind kind;
            if (dynamic_cast<const Image*>(c))
                kind = UiItem::Kind::Image;
            else if (dynamic_cast<const RawImage*>(c))
                kind = UiItem::Kind::RawImage;
            else if (dynamic_cast<const Text*>(c))
                kind = UiItem::Kind::Text;
            else
                continue;
            frame.items.push_back({kind, c, rect, alpha, owner, raycast});
        }
        // Children follow the object's own components, which puts them in front of it.
        for (const GameObject* child : object.children()) Visit(*child, rect, owner, false);
    }
};

Vec2 Centre(const RectTransform::Rect& r) {
    return {r.x + r.width / 2, r.y + r.height / 2};
}

}  // namespace

// The smaller ratio sets the scale, so the reference layout fits and the other axis gains room:
// 1920 x 1440 pixels give 1.5 and a 1280 x 960 canvas. A window without area gets the reference
// size, avoiding a division by zero.
Vec2 UiCanvasSize(int pixelWidth, int pixelHeight) {
    if (pixelWidth <= 0 || pixelHeight <= 0) return {kUiReferenceWidth, kUiReferenceHeight};
    const float scale =
        std::min(float(pixelWidth) / kUiReferenceWidth, float(pixelHeight) / kUiReferenceHeight);
    return {float(pixelWidth) / scale, float(pixelHeight) / scale};
}

Vec2 WindowSizeForDpi(Vec2 points, float displayDpi, bool systemScales, Vec2 usable) {
    // Within a sixth of 96 dpi a screen counts as plain: no odd window sizes.
    const float scale = displayDpi / 96.0f;
    // An unknown DPI of zero or less gives a scale that also ends here.
    if (systemScales || scale < 1.16f) return points;
    Vec2 size = points * std::min(scale, 3.0f);
    // One factor for both axes keeps the shape. 1280 x 720 points at 192 dpi become 2560 x 1440; a
    // usable 1920 x 1040 shrinks that by 0.722 to about 1849 x 1040.
    if (usable.x > 0 && usable.y > 0)
        size *= std::min({1.0f, usable.x / size.x, usable.y / size.y});
    return glm::max(glm::round(size), points);
}

UiFrame CollectUi(const World& world, Vec2 canvasSize) {
    UiFrame frame;
    frame.canvasSize = canvasSize;
    Walker w{frame};
    for (Canvas* canvas : Canvas::AllSorted(world))
        w.Visit(canvas->gameObject(), {0, 0, canvasSize.x, canvasSize.y}, nullptr, true);
    return frame;
}

Button* HitTest(const UiFrame& frame, Vec2 point) {
    for (auto it = frame.items.rbegin(); it != frame.items.rend(); ++it) {
        if (!it->raycast || it->alpha <= 0 || !Contains(it->rect, point)) continue;
        // An item without a pressable button ends the search, so a panel shields the buttons
        // behind it. CanPress is asked again because it may have changed since the frame was
        // collected.
        if (!it->button || !it->button->CanPress()) return nullptr;
        return it->button;
    }
    return nullptr;
}

Button* FocusToward(const UiFrame& frame, const Button* current, Vec2 direction) {
    const UiButtonPlace* from = nullptr;
    for (const UiButtonPlace& b : frame.buttons)
        if (b.button == current) from = &b;
    if (!from) return frame.buttons.empty() ? nullptr : frame.buttons.front().button;
    // The direction must not be zero, which cannot be normalized.
    const Vec2 dir = glm::normalize(direction);
    const Vec2 origin = Centre(from->rect);
    Button* best = nullptr;
    float bestScore = std::numeric_limits<float>::max();
    for (const UiButtonPlace& b : frame.buttons) {
        if (&b == from) continue;
        const Vec2 d = Centre(b.rect) - origin;
        const float along = glm::dot(d, dir);
        // Skips buttons behind or level with the current one.
        if (along <= 1) continue;
        // The cross product gives the distance from the line of travel. A button 100 ahead and 60
        // aside scores 220 and loses to one 200 straight ahead.
        const float across = std::fabs(d.x * dir.y - d.y * dir.x);
        const float score = along + 2 * across;  // straight ahead beats nearer but aside
        if (score < bestScore) {
            bestScore = score;
            best = b.button;
        }
    }
    return best ? best : from->button;
}

Button* FocusNext(const UiFrame& frame, const Button* current, bool backwards) {
    const auto n = std::ptrdiff_t(frame.buttons.size());
    if (n == 0) return nullptr;
    std::ptrdiff_t i = -1;
    for (std::ptrdiff_t k = 0; k < n; ++k)
        if (frame.buttons[size_t(k)].button == current) i = k;
    if (i < 0) return (backwards ? frame.buttons.back() : frame.buttons.front()).button;
    // Going back adds n - 1 because % keeps a negative sign in C++: from 0 of 4, (0 + 3) % 4 is 3,
    // where -1 % 4 would be -1.
    return frame.buttons[size_t((i + (backwards ? n - 1 : 1)) % n)].button;
}

void UiInteraction::Update(const UiFrame& frame) {
    auto onScreen = [&](const Ref<Button>& r) {
        const Button* b = r.get();
        return b && std::any_of(frame.buttons.begin(), frame.buttons.end(),
                                [&](const UiButtonPlace& p) { return p.button == b; });
    };
    if (!onScreen(focused_)) {
        // The focused screen went away (a scene change, a closed panel): in
        // play, the arrows drive again until the focus is asked for.
        focused_ = {};
        focusVisible_ = false;
    }
    if (!onScreen(hovered_)) hovered_ = {};
    if (!onScreen(pressed_)) pressed_ = {};
}

void UiInteraction::PointerMove(const UiFrame& frame, Vec2 point) {
    hovered_ = Ref<Button>(HitTest(frame, point));
    // Only hides the focus; focused_ is remembered, so the keys can bring it back on the same
    // button.
    focusVisible_ = false;
}

void UiInteraction::PointerDown(const UiFrame& frame, Vec2 point) {
    pressed_ = Ref<Button>(HitTest(frame, point));
}

void UiInteraction::PointerUp(const UiFrame& frame, Vec2 point) {
    Button* down = pressed_.get();
    // Cleared wherever the release lands, and before Press runs, so one press cannot click twice.
    pressed_ = {};
    if (down && HitTest(frame, point) == down) down->Press();
}

void UiInteraction::Navigate(const UiFrame& frame, Vec2 direction, bool mayShow) {
    if (focusVisible_ && focused_.get()) {
        focused_ = Ref<Button>(FocusToward(frame, focused_.get(), direction));
        return;
    }
    if (!mayShow) return;
    // The first press shows where the focus is before moving it.
    if (!focused_.get()) focused_ = Ref<Button>(FocusToward(frame, nullptr, direction));
    focusVisible_ = focused_.get() != nullptr;
}

void UiInteraction::Tab(const UiFrame& frame, bool backwards) {
    // focused() is null while the focus is hidden, so Tab then starts at the first button, or the
    // last when going backwards.
    focused_ = Ref<Button>(FocusNext(frame, focused(), backwards));
    focusVisible_ = focused_.get() != nullptr;
}

bool UiInteraction::Submit(const UiFrame& frame) {
    if (Button* b = focused()) return b->Press();
    // Shows the remembered button or else the first one; the direction has no effect here, since
    // no focus is visible to move.
    Navigate(frame, {0, -1}, true);
    return false;
}

}  // namespace siren
