/*
 * Copies the manager's fail cause into the read-out at every enable; without a manager the line is
 * emptied, so no earlier text stays.
 */
#include "mission/fail_reason.h"

#include <string>

#include "mission/game_manager.h"

namespace siren {

void FailReason::OnEnable() {
    GameObject* manager = gm.get();
    const auto* mission = manager ? manager->GetComponent<GameManager>() : nullptr;
    if (Text* t = reason.get()) t->text = mission ? std::string(mission->failCause()) : "";
}

SIREN_COMPONENT(FailReason) {
    c.field("gm", &FailReason::gm);
    c.field("reason", &FailReason::reason);
}

}  // namespace siren
