// What PlayerFollower needs of its character controller: whether it stands
// on the ground, and a swept move. The engine's character controller is not
// wired in yet; each world's CharacterLinks finds the link for an object,
// and its finder is pointed at the engine's controller once that exists.
#pragma once

#include <functional>

#include "platform/core/world.h"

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
        return finder ? finder(object) : CharacterLink{};
    }
};

}  // namespace siren
