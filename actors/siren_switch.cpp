#include "actors/siren_switch.h"

namespace siren {

SIREN_COMPONENT(SirenSwitch) {
    c.field("siren", &SirenSwitch::siren);
    c.field("key", &SirenSwitch::key);
    c.op("Toggle", &SirenSwitch::Toggle);
}

void SirenSwitch::Toggle() {
    if (AudioSource* s = siren.get()) s->mute = !s->mute;
}

void SirenSwitch::Update() {
    // A paused game keeps the siren as it is.
    if (world().timeScale() > 0 && world().input().GetKeyDown(key)) Toggle();
}

}  // namespace siren
