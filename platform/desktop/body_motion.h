// Where moving bodies are drawn: between the poses of their last two fixed
// steps, by how far the frame's time has gone into the next step. Bodies
// step at 50 Hz while the screen runs at 60, so drawing the latest pose
// would judder. It only reads the world; no GL, so tests run it headless.
#pragma once

#include <unordered_map>

#include "platform/core/world.h"

namespace siren {

class BodyMotion {
public:
    // Call once per drawn frame, after the world's frame: records the poses
    // of dynamic bodies and vehicles, and what to draw them at.
    void Update(World& world);

    // The matrix that moves an object's latest pose to its drawn one: its
    // nearest moving ancestor's (or its own), identity when none moves.
    [[nodiscard]] Mat4 CorrectionOf(const GameObject* o) const;
    // How far the nearest moving ancestor has rolled forward, in metres:
    // wheels turn by it.
    [[nodiscard]] float RollOf(const GameObject* o) const;

private:
    struct Body {
        ObjectRef ref;  // the address could be reused by a new object
        Vec3 prevPos{0}, pos{0};
        Quat prevRot{1, 0, 0, 0}, rot{1, 0, 0, 0};
        double fixedTime = -1;
        bool seen = false;
        float roll = 0;
        Vec3 lastRollPos{0};
    };
    std::unordered_map<const GameObject*, Body> bodies_;
    std::unordered_map<const GameObject*, Mat4> corrections_;
};

}  // namespace siren
