/*
 * Copies the manager's current vehicle, arrow and target into the speedometer and minimap each
 * frame. Nothing is cached here, so a changed vehicle or target reaches both without an event.
 */
#include "mission/hud_links.h"

#include "mission/arrow_head.h"
#include "mission/game_manager.h"

namespace siren {

SIREN_COMPONENT(HudLinks) {
    c.field("gm", &HudLinks::gm);
    c.field("speedometer", &HudLinks::speedometer);
    c.field("minimap", &HudLinks::minimap);
}

void HudLinks::LateUpdate() {
    const GameObject* o = gm.get();
    const auto* manager = o ? o->GetComponent<GameManager>() : nullptr;
    if (!manager) return;
    ObjectRef vehicle;
    // An index outside Player leaves vehicle empty, and both widgets then receive that empty
    // reference instead of keeping the previous vehicle.
    if (manager->playerNum >= 0 && size_t(manager->playerNum) < manager->Player.size())
        vehicle = manager->Player[size_t(manager->playerNum)];
    if (Speedometer* s = speedometer.get()) s->vehicle = vehicle;
    if (Minimap* m = minimap.get()) {
        m->player = vehicle;
        m->arrow = manager->arrowHead;
        const GameObject* arrow = manager->arrowHead.get();
        const auto* head = arrow ? arrow->GetComponent<ArrowHead>() : nullptr;
        // A hidden arrow means no target to show.
        m->target = head && arrow->activeInHierarchy() ? head->target : ObjectRef{};
    }
}

}  // namespace siren
