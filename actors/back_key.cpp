/*
 * Turns an Escape key-down into at most one button press, looking the listed names up afresh each
 * time.
 */
#include "actors/back_key.h"

#include "platform/ui/ui.h"

namespace siren {

void BackKey::Update() {
    if (!world().input().GetKeyDown(KeyCode::Escape)) return;
    for (const std::string& name : buttons) {
        Button* button = FindButton(world(), name);
        if (button && button->gameObject().activeInHierarchy() && button->CanPress()) {
            button->Press();
            // Stops at the first press, before later buttons can react to it.
            return;
        }
    }
}

SIREN_COMPONENT(BackKey) {
    c.field("buttons", &BackKey::buttons);
}

}  // namespace siren
