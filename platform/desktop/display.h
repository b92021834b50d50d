// Whether there is anything to open a window on: an X11 or Wayland display
// on the desktop; the browser always has its canvas.
#pragma once

namespace siren {

[[nodiscard]] bool HasDisplay();

}  // namespace siren
