// What PlayerFollower needs of its character controller: whether it stands
// on the ground, and a swept move. Each world's CharacterLinks finds the link
// for an object: the object's CharacterController, unless a finder is set
// (tests put stand-ins there).
#pragma once

#include <functional>

#include "platform/core/world.h"
#include "platform/physics/physics_components.h"

namespace siren {

struct CharacterLink {
    std::function<bool()> isGrounded;
    std::function<void(Vec3 motion)> move;
    [[nodiscard]] explicit operator bool() const { return isGrounded && move; }
};

class CharacterLinks : public WorldService {
public:
    explicit CharacterLinks(World&) {}
    // Returns an empty link for an object without a controller.
    std::function<CharacterLink(GameObject&)> finder;
    [[nodiscard]] CharacterLink Find(GameObject& object) const {
        if (finder) return finder(object);
        Ref<CharacterController> controller = object.GetComponent<CharacterController>();
        if (!controller) return {};
        // Through the reference: a controller destroyed later reads as not grounded.
        return {[controller] { return controller && controller->isGrounded(); },
                [controller](Vec3 motion) {
                    if (controller) controller->Move(motion);
                }};
    }
};

}  // namespace siren
