// On-screen driving controls for touch screens: steer left and right and the
// car reset at the bottom left, throttle, brake and handbrake at the bottom
// right, placed in
// canvas units (so they grow with the window like the rest of the UI) in
// the corners the HUD leaves free. Any number of fingers press at once.
// Plain code: the desktop feeds it finger positions and draws it.
#pragma once

#include <array>
#include <vector>

#include "platform/core/input.h"
#include "platform/desktop/overlay.h"

namespace siren {

enum class TouchButton { SteerLeft, SteerRight, Throttle, Brake, Handbrake, Reset, Count };

struct TouchLayout {
    std::array<RectTransform::Rect, size_t(TouchButton::Count)> rects;
};

[[nodiscard]] TouchLayout LayoutTouchControls(Vec2 canvas);
// The button under a point, or TouchButton::Count.
[[nodiscard]] TouchButton TouchButtonAt(const TouchLayout& layout, Vec2 point);

struct TouchDrive {
    float throttle = 0, steer = 0;
    bool brake = false, handbrake = false;
    bool reset = false;  // held: the car reset's key
    [[nodiscard]] bool any() const { return throttle != 0 || steer != 0 || brake || handbrake; }
};
[[nodiscard]] TouchDrive DriveFromTouches(const TouchLayout& layout,
                                          const std::vector<Vec2>& fingers);

// Steering from an accelerometer's sideways reading (m/s^2) with the device
// held in landscape: half a g is full lock, and a small dead zone keeps a
// resting hand from drifting the car.
[[nodiscard]] float SteerFromTilt(float sidewaysAccel);

void DrawTouchControls(OverlayPainter& painter, const TouchLayout& layout,
                       const std::vector<Vec2>& fingers);

}  // namespace siren
