/*
 * Runs and draws frames on the calling thread until Step returns false.
 */
#include "platform/desktop/frame_pump.h"

namespace siren {

int PumpFrames(std::unique_ptr<FrameSource> source) {
    while (source->Step(true)) {
    }
    return source->Finish();
}

bool FramesRunAfterMain() {
    return false;
}

bool FramesReturnToHost() {
    return false;
}

}  // namespace siren
