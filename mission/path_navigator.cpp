/*
 * `point` is the state of a small machine. A trigger call from the player reads it, hides one
 * checkpoint, shows the other three and aims the arrow at the next one. States 1 and 2 also move
 * the state on, while state 3 keeps itself, so further calls repeat the same switches.
 */
#include "mission/path_navigator.h"

#include "mission/arrow_head.h"
#include "platform/core/log.h"

namespace siren {

void PathNavigator::Start() {
    if (navPath.size() < 4)
        Log::Warning("PathNavigator on \"" + name() + "\": navPath holds " +
                     std::to_string(navPath.size()) + " checkpoints; it needs 4.");
    PointArrowAt(0);
    // Overrides a value loaded from the scene, to match the arrow just aimed at element 0.
    point = 1;
}

void PathNavigator::PointArrowAt(size_t index) {
    GameObject* arrow = arrowHead.get();
    auto* head = arrow ? arrow->GetComponent<ArrowHead>() : nullptr;
    // A missing arrow or a path too short for the index leaves the previous target in place.
    if (head && index < navPath.size()) head->target = navPath[index];
}

void PathNavigator::Switch(bool on0, bool on1, bool on2, bool on3) {
    const bool on[4] = {on0, on1, on2, on3};
    // The second bound lets a short path ignore the surplus flags.
    for (size_t i = 0; i < 4 && i < navPath.size(); ++i)
        if (GameObject* o = navPath[i].get()) o->SetActive(on[i]);
}

void PathNavigator::OnTriggerStay(GameObject& other) {
    if (!other.CompareTag("Player") && !other.CompareTag("PlayerBody")) return;
    switch (point) {
        case 1:
            Switch(false, true, true, true);
            point = 2;
            PointArrowAt(1);
            break;
        case 2:
            Switch(true, false, true, true);
            point = 3;
            PointArrowAt(2);
            break;
        case 3:
            Switch(true, true, false, true);
            PointArrowAt(3);
            break;
        default:
            break;
    }
}

SIREN_COMPONENT(PathNavigator) {
    c.field("arrowHead", &PathNavigator::arrowHead);
    c.field("point", &PathNavigator::point);
    c.field("navPath", &PathNavigator::navPath);
}

}  // namespace siren
