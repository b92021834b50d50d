#include "actors/keep_alive.h"

#include "platform/core/log.h"

namespace siren {

SIREN_COMPONENT(StayAwake) {}
SIREN_COMPONENT(DontDestroyOnLoad) {}

bool StayAwake::created_ = false;
bool DontDestroyOnLoad::created_ = false;

namespace {

// The shared pattern: survive if first, otherwise go. Returns whether this
// instance is the survivor.
bool KeepFirst(Component& self, bool& created) {
    if (created) {
        self.world().Destroy(self.gameObject());
        return false;
    }
    self.world().DontDestroyOnLoad(self.gameObject());
    created = true;
    return true;
}

}  // namespace

void StayAwake::Awake() {
    survivor_ = KeepFirst(*this, created_);
    world().application().sleepTimeout = -1;  // never sleep
}

void DontDestroyOnLoad::Awake() {
    Log::Info("Dont destroy : " + name());
    survivor_ = KeepFirst(*this, created_);
}

// The survivor only dies with its world (the end of the process, or of a
// test); the next world starts afresh.
void StayAwake::OnDestroy() {
    if (survivor_) created_ = false;
}

void DontDestroyOnLoad::OnDestroy() {
    if (survivor_) created_ = false;
}

}  // namespace siren
