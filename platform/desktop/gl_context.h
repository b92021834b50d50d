// What the window asks of its GL context, per platform: the desktop's
// OpenGL 3.3 core, the browser's WebGL 2 (GLES 3).
#pragma once

#include <string>

namespace siren {

// Whether there is anything to open a window on (an X11 or Wayland
// display; the browser always has its canvas).
[[nodiscard]] bool HasDisplay();

// Sets SDL's context attributes before the window is made.
void RequestGlContext();

// Empty when the current context is one the renderers can draw with;
// otherwise what is missing, for the error line.
[[nodiscard]] std::string GlContextProblem();

// Multisampled drawing on, where the platform has a switch for it.
void EnableMultisampling();

}  // namespace siren
