#include "vehicle/chase_camera.h"

#include <cmath>

#include "vehicle/vehicle_controller.h"

namespace siren {

SIREN_COMPONENT(ChaseCamera) {
    c.field("target", &ChaseCamera::target);
    c.field("distance", &ChaseCamera::distance);
    c.field("height", &ChaseCamera::height);
    c.field("lookHeight", &ChaseCamera::lookHeight);
    c.field("positionDamping", &ChaseCamera::positionDamping);
    c.field("rotationDamping", &ChaseCamera::rotationDamping);
    c.field("shakeMagnitude", &ChaseCamera::shakeMagnitude);
}

namespace {

bool Drivable(const GameObject* o) {
    if (!o || !o->activeInHierarchy()) return false;
    const auto* controller = o->GetComponent<VehicleController>();
    return controller && controller->isActiveAndEnabled();
}

// The share of the way to the goal that `damping` covers in dt seconds.
float Ease(float damping, float dt) {
    return 1 - std::exp(-std::max(damping, 0.0f) * dt);
}

}  // namespace

GameObject* ChaseCamera::FindTarget() {
    if (GameObject* set = target.get()) return set->activeInHierarchy() ? set : nullptr;
    if (Drivable(followed_.get())) return followed_.get();
    // Searched only when the vehicle changed, not every frame.
    for (VehicleController* c : world().FindObjectsOfType<VehicleController>())
        if (c->isActiveAndEnabled()) return &c->gameObject();
    return nullptr;
}

void ChaseCamera::OnEnable() {
    snap_ = true;
}

void ChaseCamera::LateUpdate() {
    GameObject* vehicle = FindTarget();
    if (vehicle != followed_.get()) snap_ = true;
    followed_ = vehicle;
    if (!vehicle) return;
    const float dt = world().time().deltaTime;
    if (snap_) {
        Place(*vehicle, 1, 1);
        snap_ = false;
    } else {
        Place(*vehicle, Ease(positionDamping, dt), Ease(rotationDamping, dt));
    }
}

void ChaseCamera::Place(const GameObject& vehicle, float positionT, float rotationT) {
    const Transform& v = vehicle.transform();
    // The heading only: the camera neither rolls nor pitches with the body.
    Vec3 heading = v.forward();
    heading.y = 0;
    heading = glm::length(heading) > 1e-4f ? glm::normalize(heading) : kForward;
    const Vec3 goal = v.position() - heading * distance + kUp * height;
    smoothed_ = glm::mix(smoothed_, goal, positionT);

    Transform& t = transform();
    const Vec3 look = v.position() + kUp * lookHeight - smoothed_;
    if (glm::length(look) > 1e-4f) {
        const Vec3 f = glm::normalize(look);
        const Vec3 up = std::abs(glm::dot(f, kUp)) > 0.9999f ? kForward : kUp;
        t.SetRotation(glm::slerp(t.rotation(), glm::quatLookAtLH(f, up), rotationT));
    }

    // The shake rides on top of the eased place, so it never drags it along.
    float shake = 0;
    if (const auto* controller = vehicle.GetComponent<VehicleController>())
        shake = controller->cameraShake() * shakeMagnitude;
    const float time = float(world().time().time);
    const Vec3 wobble = t.right() * std::sin(time * 37.0f) + t.up() * std::sin(time * 53.0f + 1);
    t.SetPosition(smoothed_ + wobble * shake);
}

}  // namespace siren
