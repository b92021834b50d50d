#include "platform/desktop/touch_controls.h"

#include <algorithm>
#include <cmath>

#include "platform/desktop/ui_layout.h"

namespace siren {

TouchLayout LayoutTouchControls(Vec2 canvas) {
    // Between the briefing band (up to 205 below the middle) and the mission
    // panel (from 70 below it), which keep to the middle of a taller canvas;
    // the handbrake sits right of the band's end.
    constexpr float kSize = 130, kGap = 10, kSide = 20;
    const float w = canvas.x;
    const float low = canvas.y / 2 - 340, high = canvas.y / 2 - 200;
    TouchLayout l;
    l.rects[size_t(TouchButton::SteerLeft)] = {kSide, high, kSize, kSize};
    l.rects[size_t(TouchButton::SteerRight)] = {kSide + kSize + kGap, high, kSize, kSize};
    l.rects[size_t(TouchButton::Throttle)] = {w - kSide - kSize, high, kSize, kSize};
    l.rects[size_t(TouchButton::Brake)] = {w - kSide - 2 * kSize - kGap, high, kSize, kSize};
    l.rects[size_t(TouchButton::Handbrake)] = {w - kSide - kSize + 20, low, kSize - 20,
                                               kSize - kGap};
    l.rects[size_t(TouchButton::Reset)] = {kSide, low, kSize - 20, kSize - kGap};
    return l;
}

TouchButton TouchButtonAt(const TouchLayout& layout, Vec2 point) {
    for (size_t i = 0; i < layout.rects.size(); ++i)
        if (Contains(layout.rects[i], point)) return TouchButton(i);
    return TouchButton::Count;
}

TouchDrive DriveFromTouches(const TouchLayout& layout, const std::vector<Vec2>& fingers) {
    std::array<bool, size_t(TouchButton::Count)> held{};
    for (Vec2 f : fingers)
        if (const TouchButton b = TouchButtonAt(layout, f); b != TouchButton::Count)
            held[size_t(b)] = true;
    TouchDrive d;
    d.steer =
        float(held[size_t(TouchButton::SteerRight)]) - float(held[size_t(TouchButton::SteerLeft)]);
    // The brake pedal reverses once the car stands, as the keyboard's Down does.
    d.throttle =
        float(held[size_t(TouchButton::Throttle)]) - float(held[size_t(TouchButton::Brake)]);
    d.handbrake = held[size_t(TouchButton::Handbrake)];
    d.reset = held[size_t(TouchButton::Reset)];
    return d;
}

float SteerFromTilt(float sidewaysAccel) {
    constexpr float kFullLock = 9.80665f * 0.5f;  // half a standard gravity
    if (!std::isfinite(sidewaysAccel)) return 0;  // a sensor glitch must not steer
    const float tilt = std::clamp(sidewaysAccel / kFullLock, -1.0f, 1.0f);
    return std::fabs(tilt) < 0.1f ? 0 : tilt;
}

void DrawTouchControls(OverlayPainter& painter, const TouchLayout& layout,
                       const std::vector<Vec2>& fingers) {
    static constexpr const char* kLabels[] = {"<", ">", "GO", "BRAKE", "HAND", "RESET"};
    for (size_t i = 0; i < layout.rects.size(); ++i) {
        bool down = false;
        for (Vec2 f : fingers) down = down || Contains(layout.rects[i], f);
        const RectTransform::Rect& r = layout.rects[i];
        painter.FillRect(r, down ? Color{1, 1, 1, 0.55f} : Color{0.05f, 0.1f, 0.2f, 0.45f});
        painter.DrawText(r, kLabels[i], i < 2 ? 64 : 30, Color{1, 1, 1, 0.9f},
                         TextAnchor::MiddleCenter);
    }
}

}  // namespace siren
