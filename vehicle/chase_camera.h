// The camera that follows the vehicle while driving: behind and above it,
// eased towards that place and towards looking at the vehicle. The easing
// is exponential in game time, so it reads the same at any frame rate, and
// a pause holds the camera. The mission switches its object off during
// cut-scenes; when it comes back on it starts at its place, not eased in
// from wherever it was left.
#pragma once

#include "platform/core/world.h"

namespace siren {

class VehicleController;

class ChaseCamera : public Component {
public:
    // Whom to follow; when empty, the first enabled vehicle controller on
    // an active object.
    ObjectRef target;
    float distance = 6;         // behind, along the vehicle's heading
    float height = 2.5f;        // above the vehicle
    float lookHeight = 1;       // the point looked at, above the vehicle
    float positionDamping = 5;  // per second: larger follows tighter
    float rotationDamping = 8;
    float shakeMagnitude = 0.3f;  // metres at the vehicle's full crash shake

    [[nodiscard]] GameObject* following() const { return followed_.get(); }

    void OnEnable() override;
    void LateUpdate() override;

private:
    GameObject* FindTarget();
    void Place(const GameObject& vehicle, float positionT, float rotationT);

    ObjectRef followed_;
    Vec3 smoothed_{0};  // the eased place, before the shake
    bool snap_ = true;
};

}  // namespace siren
