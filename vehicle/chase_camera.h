// The camera that follows the vehicle while driving: behind and above it,
// eased towards that place and towards looking at the vehicle. The easing
// is exponential in game time, so it reads the same at any frame rate, and
// a pause holds the camera. The mission switches its object off during
// cut-scenes; when it comes back on it starts at its place, not eased in
// from wherever it was left. A wall, fence or building between the vehicle
// and the camera's place pulls the camera in at once, in front of it; it
// eases back out once the way is clear. While `lookBackKey` is held it looks
// back from in front of the vehicle, cut to and from at once.
#pragma once

#include "platform/core/input.h"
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
    float wallMargin = 0.4f;      // metres kept in front of what stands in the way
    KeyCode lookBackKey = KeyCode::C;

    [[nodiscard]] GameObject* following() const { return followed_.get(); }
    [[nodiscard]] bool lookingBack() const { return back_; }

    void OnEnable() override;
    void LateUpdate() override;

private:
    GameObject* FindTarget();
    void Place(const GameObject& vehicle, float positionT, float rotationT);
    // The share (0..1) of the way from `look` to `eye` that is clear.
    [[nodiscard]] float ClearShare(const GameObject& vehicle, Vec3 look, Vec3 eye);

    ObjectRef followed_;
    Vec3 smoothed_{0};  // the eased place, before the shake
    float reach_ = 1;   // the share of the eased place's distance in use
    bool snap_ = true;
    bool back_ = false;
};

}  // namespace siren
