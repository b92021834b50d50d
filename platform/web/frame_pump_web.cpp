#include <emscripten.h>
#include <emscripten/html5.h>

#include "platform/desktop/desktop.h"
#include "platform/desktop/frame_pump.h"

// platform/web/js/library-siren.js
extern "C" void siren_keep_alive(int on);
extern "C" int siren_in_page();

namespace siren {
namespace {

// Fast runs step for this long per display frame, then draw once: the page
// still draws and answers between callbacks.
constexpr double kFastSliceMs = 25;
bool pumping = false;

void OneCallback(void* arg) {
    auto* source = static_cast<FrameSource*>(arg);
    const bool fast = source->fast();
    const double until = emscripten_get_now() + kFastSliceMs;
    bool goesOn = true, drawn = false;
    while (goesOn && !drawn) {
        drawn = !fast || emscripten_get_now() >= until;
        goesOn = source->Step(drawn);
    }
    if (goesOn) return;
    emscripten_cancel_main_loop();
    const int code = source->Finish();
    delete source;
    siren_keep_alive(0);
    emscripten_force_exit(code);
}

}  // namespace

int PumpFrames(std::unique_ptr<FrameSource> source) {
    pumping = true;
    siren_keep_alive(1);
    // One callback per display frame, fast or not: callbacks chained without
    // a wait starve the page's own drawing, and the canvas stays black.
    emscripten_set_main_loop_arg(OneCallback, source.release(), 0, 0);
    return kDesktopLoopGoesOn;
}

bool FramesRunAfterMain() {
    return pumping;
}

bool FramesReturnToHost() {
    return siren_in_page() != 0;
}

}  // namespace siren
