#include "mission/get_transfer.h"

namespace siren {

// The mission manager has switched the mission's vehicle on at creation, so
// this finds the vehicle of the current mission.
void GetTransfer::Start() {
    player = world().FindWithTag("Player");
}

void GetTransfer::Update() {
    GameObject* p = player.get();
    if (!p) return;
    transform().SetPosition(p->transform().position());
    transform().SetLocalEulerAngles(p->transform().localEulerAngles());
}

SIREN_COMPONENT(GetTransfer) {}

}  // namespace siren
