#include <SDL2/SDL.h>

#include <cstdlib>

#include "platform/desktop/display.h"

namespace siren {

bool HasDisplay() {
    auto set = [](const char* name) {
        const char* v = std::getenv(name);
        return v && *v;
    };
    // An explicit SDL driver (offscreen, kmsdrm) is the user's call.
    return set("DISPLAY") || set("WAYLAND_DISPLAY") || set("SDL_VIDEODRIVER");
}

void KeepScreenOn(bool on) {
    on ? SDL_DisableScreenSaver() : SDL_EnableScreenSaver();
}

bool HostTilt(bool, float&) {
    return false;  // SDL's sensors are read by the loop itself
}

}  // namespace siren
