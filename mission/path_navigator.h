// A checkpoint chain on a trigger zone: while the player's vehicle stays in
// the zone the arrow moves on along navPath, one checkpoint per physics step.
#pragma once

#include <vector>

#include "platform/core/world.h"
#include "platform/physics/physics_components.h"

namespace siren {

class PathNavigator : public Component, public PhysicsListener {
public:
    ObjectRef arrowHead;
    int point = 1;                   // 1 to 3
    std::vector<ObjectRef> navPath;  // elements 0 to 3 are used

    void Start() override;
    // Every physics step while `other` is inside the zone's trigger.
    void OnTriggerStay(const Collider& other) override { OnTriggerStay(other.gameObject()); }
    void OnTriggerStay(GameObject& other);

private:
    void PointArrowAt(size_t index);
    void Switch(bool on0, bool on1, bool on2, bool on3);
};

}  // namespace siren
