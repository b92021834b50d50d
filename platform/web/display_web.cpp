#include "platform/desktop/display.h"

namespace siren {

bool HasDisplay() {
    return true;  // the page's canvas
}

}  // namespace siren
