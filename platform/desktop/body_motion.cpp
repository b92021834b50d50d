/*
 * Blends each moving body between its last two recorded poses and keeps the result as a matrix per
 * object. Update refreshes the records and rebuilds the matrices; the two lookups then climb the
 * parent chain to the nearest recorded object, so a body's children follow it.
 */
#include "platform/desktop/body_motion.h"

#include <algorithm>
#include <vector>

#include "platform/physics/physics_components.h"
#include "platform/physics/physics_service.h"

namespace siren {

void BodyMotion::Update(World& world) {
    const Time& t = world.time();
    // At time 1.03 with the last step at 1.02 and steps of 0.02, alpha is 0.5: halfway from the
    // previous pose to the latest.
    const float alpha = t.fixedDeltaTime > 0
                            ? float(std::clamp((t.time - t.fixedTime) / t.fixedDeltaTime, 0.0, 1.0))
                            : 1.0f;
    for (auto& [key, b] : bodies_) b.seen = false;
    corrections_.clear();
    std::vector<const GameObject*> moving;
    for (Rigidbody* rb : world.FindObjectsOfType<Rigidbody>())
        if (!rb->isKinematic && rb->isActiveAndEnabled()) moving.push_back(&rb->gameObject());
    // A vehicle's chassis is a body of its own, with no Rigidbody component.
    if (const auto* physics = world.FindService<PhysicsService>())
        physics->AppendVehicleOwners(moving);
    for (const GameObject* o : moving) {
        if (corrections_.contains(o)) continue;
        const Transform& tr = o->transform();
        const Vec3 pos = tr.position();
        const Quat rot = tr.rotation();
        Body& b = bodies_[o];
        // A fresh entry's empty ref fails this test too, so a new body starts with both poses
        // equal and no roll.
        if (b.ref.get() != o)
            b = Body{ObjectRef(o), pos, pos, rot, rot, t.fixedTime, false, 0, pos};
        b.seen = true;
        if (b.fixedTime != t.fixedTime) {
            // Steps since the last frame: the old latest pose is the new previous one.
            // After several (a slow frame), the one before the latest is lost: start there.
            const bool oneStep = t.fixedTime - b.fixedTime < t.fixedDeltaTime * 1.5;
            b.prevPos = oneStep ? b.pos : pos;
            b.prevRot = oneStep ? b.rot : rot;
            b.fixedTime = t.fixedTime;
        } else if (glm::length(pos - b.pos) > 0 || rot != b.rot) {
            // Placed by code between steps (a teleport): shown there at once.
            b.prevPos = pos;
            b.prevRot = rot;
        }
        b.pos = pos;
        b.rot = rot;
        const Vec3 drawnPos = glm::mix(b.prevPos, b.pos, alpha);
        const Quat drawnRot = glm::slerp(b.prevRot, b.rot, alpha);
        const Mat4 drawn = glm::translate(Mat4(1), drawnPos) * glm::mat4_cast(drawnRot);
        const Mat4 latest = glm::translate(Mat4(1), pos) * glm::mat4_cast(rot);
        // Undoes the latest pose, then applies the drawn one: latest x = 2, drawn x = 1.5 shifts
        // the object by -0.5.
        corrections_[o] = drawn * glm::inverse(latest);
        const Vec3 moved = drawnPos - b.lastRollPos;
        // Only motion along the body's own +Z counts, so reversing subtracts; a jump of 5 or more
        // adds nothing.
        if (glm::length(moved) < 5) b.roll += glm::dot(moved, drawnRot * Vec3(0, 0, 1));
        b.lastRollPos = drawnPos;
    }
    // Drops bodies that no longer move or exist.
    for (auto it = bodies_.begin(); it != bodies_.end();)
        it = it->second.seen ? std::next(it) : bodies_.erase(it);
}

Mat4 BodyMotion::CorrectionOf(const GameObject* o) const {
    for (; o; o = o->parent())
        if (auto it = corrections_.find(o); it != corrections_.end()) return it->second;
    return Mat4(1);
}

float BodyMotion::RollOf(const GameObject* o) const {
    for (; o; o = o->parent())
        if (auto it = bodies_.find(o); it != bodies_.end()) return it->second.roll;
    return 0;
}

}  // namespace siren
