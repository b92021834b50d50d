// Small builders for physics tests: a ground, boxes, and stepping at the
// engine's fixed rate.
#pragma once

#include <cmath>

#include "platform/physics/physics_world.h"

namespace siren::test {

inline constexpr float kStep = 0.02f;

inline int StepsIn(float seconds) {
    return static_cast<int>(std::lround(seconds / kStep));
}

inline void StepFor(PhysicsWorld& world, float seconds) {
    for (int i = 0, n = StepsIn(seconds); i < n; ++i) world.Step(kStep);
}

inline BodyId AddGroundPlane(PhysicsWorld& world) {
    BodyDef def;
    def.type = BodyType::Static;
    def.shapes = {ShapeDef::Plane()};
    def.friction = 0.8f;
    return world.CreateBody(def);
}

inline BodyDef BoxDef(BodyType type, glm::vec3 position, glm::vec3 halfExtents) {
    BodyDef def;
    def.type = type;
    def.position = position;
    def.shapes = {ShapeDef::Box(halfExtents)};
    return def;
}

inline BodyId AddBox(PhysicsWorld& world, BodyType type, glm::vec3 position,
                     glm::vec3 halfExtents = glm::vec3{0.5f}) {
    return world.CreateBody(BoxDef(type, position, halfExtents));
}

inline BodyId AddTrigger(PhysicsWorld& world, glm::vec3 position, glm::vec3 halfExtents) {
    BodyDef def = BoxDef(BodyType::Static, position, halfExtents);
    def.isTrigger = true;
    return world.CreateBody(def);
}

// A world without gravity, for bodies that should keep the velocity given.
inline WorldDef Weightless() {
    WorldDef def;
    def.gravity = glm::vec3{0};
    return def;
}

}  // namespace siren::test
