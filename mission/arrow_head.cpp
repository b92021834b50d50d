#include "mission/arrow_head.h"

#include <cmath>
#include <string>

#include "platform/ui/ui.h"

namespace siren {

void ArrowHead::Update() {
    GameObject* t = target.get();
    if (!t) return;  // level 5's second drive may leave it without one
    const Vec3 goal = t->transform().position();
    transform().LookAt(goal);
    const float distance = glm::length(goal - transform().position());
    if (GameObject* readout = distanceText.get())
        if (auto* text = readout->GetComponent<Text>())
            // Far or infinite (a position off any map) shows as the most the readout takes.
            text->text =
                std::to_string(distance < 1e9f ? static_cast<long long>(distance) : 999'999'999LL) +
                " m";
}

SIREN_COMPONENT(ArrowHead) {
    c.field("target", &ArrowHead::target);
    c.field("distanceText", &ArrowHead::distanceText);
}

}  // namespace siren
