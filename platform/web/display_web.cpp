/*
 * Answers the display questions through calls into the page's JavaScript, passing a bool as 1 or 0
 * and reading a nonzero int back as true.
 */
#include "platform/desktop/display.h"
#include "platform/desktop/frame_pump.h"

// platform/web/js/library-siren.js
extern "C" void siren_keep_screen_on(int on);
extern "C" int siren_tilt(int wanted, float* sideways);

namespace siren {

bool HasDisplay() {
    return FramesReturnToHost();  // the page's canvas; node has none
}

void KeepScreenOn(bool on) {
    siren_keep_screen_on(on ? 1 : 0);
}

bool HostTilt(bool wanted, float& sideways) {
    return siren_tilt(wanted ? 1 : 0, &sideways) != 0;
}

}  // namespace siren
