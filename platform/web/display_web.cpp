#include "platform/desktop/display.h"
#include "platform/desktop/frame_pump.h"

namespace siren {

bool HasDisplay() {
    return FramesReturnToHost();  // the page's canvas; node has none
}

}  // namespace siren
