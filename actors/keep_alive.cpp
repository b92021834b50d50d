#include "actors/keep_alive.h"

#include "platform/core/log.h"

namespace siren {

SIREN_COMPONENT(StayAwake) {}
SIREN_COMPONENT(DontDestroyOnLoad) {}

namespace {

// Whether each kind has its survivor, kept by the world so that the next
// world in the same process (a test, a replay) starts without one.
struct KeepAliveFlags final : WorldService {
    explicit KeepAliveFlags(World&) {}
    bool stayAwake = false;
    bool dontDestroyOnLoad = false;
};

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

bool StayAwake::created(const World& world) {
    const KeepAliveFlags* flags = world.FindService<KeepAliveFlags>();
    return flags && flags->stayAwake;
}

bool DontDestroyOnLoad::created(const World& world) {
    const KeepAliveFlags* flags = world.FindService<KeepAliveFlags>();
    return flags && flags->dontDestroyOnLoad;
}

void StayAwake::Awake() {
    survivor_ = KeepFirst(*this, world().Service<KeepAliveFlags>().stayAwake);
    world().application().sleepTimeout = -1;  // never sleep
}

void DontDestroyOnLoad::Awake() {
    Log::Info("Dont destroy : " + name());
    survivor_ = KeepFirst(*this, world().Service<KeepAliveFlags>().dontDestroyOnLoad);
}

// The survivor only dies with its world, and the flags with it; this keeps
// a survivor destroyed by hand from blocking the next one.
void StayAwake::OnDestroy() {
    if (survivor_) world().Service<KeepAliveFlags>().stayAwake = false;
}

void DontDestroyOnLoad::OnDestroy() {
    if (survivor_) world().Service<KeepAliveFlags>().dontDestroyOnLoad = false;
}

}  // namespace siren
