// Keeps its object on the player's vehicle: same world position, same local
// Euler angles, every frame.
#pragma once

#include "platform/core/world.h"

namespace siren {

class GetTransfer : public Component {
public:
    ObjectRef player;  // the active object tagged "Player", found at the start

    void Start() override;
    void Update() override;
};

}  // namespace siren
