// What the window's host offers besides the window: whether there is a
// display at all (an X11 or Wayland display on the desktop; the browser
// always has its canvas), keeping the screen on, and a tilt sensor that SDL
// does not know (the browser's deviceorientation).
#pragma once

namespace siren {

[[nodiscard]] bool HasDisplay();

// While on, the screen neither dims nor locks (StayAwake): SDL's screen
// saver switch on the desktop, a Screen Wake Lock in the browser.
void KeepScreenOn(bool on);

// The host's own tilt reading, as an accelerometer along the screen's
// width would give it (m/s^2, positive with the right edge down), or false
// when it has none. Off while `wanted` is false, so a sensor that needs a
// listener costs nothing then.
[[nodiscard]] bool HostTilt(bool wanted, float& sideways);

}  // namespace siren
