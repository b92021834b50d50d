// What the window tests share: finding xvfb-run, re-running the current test
// inside it, and pushing keys through SDL's event queue.
#pragma once

#include <SDL2/SDL.h>

#include <string>

namespace siren::testing {

// Whether `program` is an executable on $PATH.
[[nodiscard]] bool OnPath(const std::string& program);

// Runs this test binary again inside xvfb-run with `childFlag` set in its
// environment and only `filter` selected; the child's exit status.
int RunUnderXvfb(const char* childFlag, const std::string& filter);

// A press and release of `key`, queued for the window's next event poll.
void PushKey(SDL_Scancode key);

}  // namespace siren::testing
