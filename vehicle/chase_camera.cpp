#include "vehicle/chase_camera.h"

#include <algorithm>
#include <cmath>

#include "platform/physics/physics_service.h"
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
    c.field("wallMargin", &ChaseCamera::wallMargin);
    c.field("lookBackKey", &ChaseCamera::lookBackKey);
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
    // The camera is drawn moving with the vehicle's drawn pose between steps.
    auto* draw = GetComponent<DrawParams>();
    if (!draw) draw = &gameObject().AddComponent<DrawParams>();
    draw->moveWith = followed_;
    if (!vehicle) return;
    const float dt = world().time().deltaTime;
    // A pause holds the view as it was.
    const bool back = world().timeScale() > 0 ? world().input().GetKey(lookBackKey) : back_;
    if (back != back_) {
        back_ = back;
        snap_ = true;
        reach_ = 1;
    }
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
    const Vec3 goal = v.position() + heading * (back_ ? distance : -distance) + kUp * height;
    smoothed_ = glm::mix(smoothed_, goal, positionT);

    Transform& t = transform();
    const Vec3 target = v.position() + kUp * lookHeight;
    // In at once before a wall, out again at the easing's pace.
    reach_ = std::min(glm::mix(reach_, 1.0f, positionT), ClearShare(vehicle, target, smoothed_));
    const Vec3 eye = target + (smoothed_ - target) * reach_;
    const Vec3 look = target - eye;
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
    t.SetPosition(eye + wobble * shake);
}

float ChaseCamera::ClearShare(const GameObject& vehicle, Vec3 look, Vec3 eye) {
    auto* physics = world().FindService<PhysicsService>();
    const float length = glm::length(eye - look);
    if (!physics || length < 1e-3f) return 1;
    PhysicsService::RaycastHit hit;
    if (!physics->Raycast(look, eye, hit)) return 1;
    // The vehicle itself and the people on the pavement do not push the camera about.
    const GameObject& owner = physics->BodyOwnerOf(*hit.gameObject);
    if (&owner == &vehicle || hit.gameObject->CompareTag("Citizens")) return 1;
    return std::clamp((hit.distance - wallMargin) / length, 0.0f, 1.0f);
}

}  // namespace siren
