/*
 * Stands the driven vehicle upright on the nearest lane after a countdown. Key and operation both
 * go through Reset, which starts left_; Update runs it down and calls PutBack. That takes place
 * and facing from NearestLane and height from RoadHeight, then stills the body.
 */
#include "actors/car_reset.h"

#include <cmath>
#include <limits>

#include "actors/traffic_lanes.h"
#include "actors/traffic_manager.h"
#include "platform/physics/physics_components.h"
#include "platform/physics/physics_service.h"
#include "vehicle/vehicle_controller.h"

namespace siren {

SIREN_COMPONENT(CarReset) {
    c.field("key", &CarReset::key);
    c.field("delay", &CarReset::delay);
    c.field("height", &CarReset::height);
    c.op("Reset", &CarReset::Reset);
}

// point and heading are written only when a lane is found; PutBack relies on this to keep its own
// defaults.
bool NearestLane(const World& world, Vec2 at, Vec2& point, Vec2& heading) {
    const TrafficManager* traffic = world.FindObjectOfType<TrafficManager>();
    if (!traffic || traffic->nodes.empty()) return false;
    // Every road, closed to traffic or not: a car stuck by a mission's set
    // belongs on the road beside it.
    const TrafficLanes lanes(traffic->nodes, traffic->edges, traffic->laneOffset,
                             traffic->junctionHalf);
    float best = std::numeric_limits<float>::max();
    for (const auto& edge : traffic->edges) {
        if (edge.size() != 2) continue;
        for (const auto [a, b] : {std::pair{edge[0], edge[1]}, std::pair{edge[1], edge[0]}}) {
            if (a < 0 || b < 0 || size_t(a) >= lanes.nodes().size() ||
                size_t(b) >= lanes.nodes().size())
                continue;
            const LanePiece lane = lanes.Lane(a, b);
            const Vec2 along = lane.to - lane.from;
            const float length2 = glm::dot(along, along);
            // A lane of no length would divide by zero below and has no heading.
            if (length2 < 1e-4f) continue;
            // For a lane from (0,0) to (10,0) and a car at (4,3), t is 40/100 and the distance 3.
            // Clamping keeps p between the lane's ends.
            const float t = std::clamp(glm::dot(at - lane.from, along) / length2, 0.0f, 1.0f);
            const Vec2 p = lane.from + along * t;
            const float d = glm::length(at - p);
            if (d < best) {
                best = d;
                point = p;
                heading = glm::normalize(along);
            }
        }
    }
    return best < std::numeric_limits<float>::max();
}

bool CarReset::Driven() const {
    const auto* controller = GetComponent<VehicleController>();
    return controller && controller->isActiveAndEnabled() && controller->useWorldInput &&
           world().application().device.playerDrivers > 0;
}

// A second request during the countdown does not restart it. A negative delay counts as 0, since
// below zero means none asked.
void CarReset::Reset() {
    if (pending() || !Driven()) return;
    left_ = std::max(delay, 0.0f);
}

void CarReset::Update() {
    if (world().timeScale() > 0 && world().input().GetKeyDown(key)) Reset();
    if (!pending()) return;
    left_ -= world().time().deltaTime;
    if (left_ > 0) return;
    left_ = -1;
    // Checked again, because the player may have left the vehicle during the delay; the request is
    // then dropped.
    if (Driven()) PutBack();
}

void CarReset::PutBack() {
    Transform& t = transform();
    const Vec3 now = t.position();
    Vec2 point{now.x, now.z};
    Vec3 forward = t.forward();
    // A vehicle on its nose or tail has almost no flat forward to normalize, so it falls back to
    // +z.
    Vec2 heading = glm::length(Vec2{forward.x, forward.z}) > 1e-3f
                       ? glm::normalize(Vec2{forward.x, forward.z})
                       : Vec2{0, 1};
    // No roads (a test yard): it stands up where it is.
    NearestLane(world(), {now.x, now.z}, point, heading);
    t.SetPosition({point.x, RoadHeight(point) + height, point.y});
    t.SetRotation(glm::quatLookAtLH(glm::normalize(Vec3{heading.x, 0, heading.y}), kUp));
    if (auto* body = GetComponent<Rigidbody>()) {
        body->SetVelocity(Vec3{0});
        body->SetAngularVelocity(Vec3{0});
    }
}

// The first surface under the point that is not this vehicle (it may lie there).
float CarReset::RoadHeight(Vec2 at) const {
    auto* physics = world().FindService<PhysicsService>();
    if (!physics) return 0;
    float top = 60;
    for (int tries = 0; tries < 4; ++tries) {
        PhysicsService::RaycastHit hit;
        if (!physics->Raycast({at.x, top, at.y}, {at.x, -20, at.y}, hit)) return 0;
        if (&physics->BodyOwnerOf(*hit.gameObject) != &gameObject()) return hit.point.y;
        // If the ray met this vehicle's roof at 1.4, the next one starts at 1.35, beneath that
        // surface. After four such hits the height is 0, as when nothing is hit.
        top = hit.point.y - 0.05f;
    }
    return 0;
}

}  // namespace siren
