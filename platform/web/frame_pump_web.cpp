#include <emscripten.h>
#include <emscripten/html5.h>

#include "platform/desktop/desktop.h"
#include "platform/desktop/frame_pump.h"

// platform/web/js/library-siren.js
extern "C" void siren_keep_alive(int on);

namespace siren {
namespace {

// Fast runs step for this long per callback, then let the page breathe.
constexpr double kFastSliceMs = 12;
bool pumping = false;

void OneCallback(void* arg) {
    auto* source = static_cast<FrameSource*>(arg);
    bool goesOn = source->Step();
    if (goesOn && source->fast()) {
        const double until = emscripten_get_now() + kFastSliceMs;
        while (goesOn && emscripten_get_now() < until) goesOn = source->Step();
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
    const bool fast = source->fast();
    pumping = true;
    siren_keep_alive(1);
    emscripten_set_main_loop_arg(OneCallback, source.release(), 0, 0);
    // A fast run does not wait for the display's refresh.
    if (fast) emscripten_set_main_loop_timing(EM_TIMING_SETIMMEDIATE, 0);
    return kDesktopLoopGoesOn;
}

bool FramesRunAfterMain() {
    return pumping;
}

}  // namespace siren
