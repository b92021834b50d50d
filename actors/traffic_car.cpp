#include "actors/traffic_car.h"

#include <algorithm>
#include <cmath>

#include "actors/traffic_manager.h"

namespace siren {

SIREN_COMPONENT(TrafficCar) {
    c.field("cruiseSpeed", &TrafficCar::cruiseSpeed);
    c.field("turnSpeed", &TrafficCar::turnSpeed);
    c.field("acceleration", &TrafficCar::acceleration);
    c.field("braking", &TrafficCar::braking);
    c.field("length", &TrafficCar::length);
}

namespace {
constexpr float kCarY = 0.8f;  // the body's centre above the road
}

void TrafficCar::Place(TrafficManager& manager, int from, int to, float distance) {
    manager_ = Ref<TrafficManager>(&manager);
    const int was = piece_.id;
    piece_ = manager.lanes()->Lane(from, to);
    if (number_ >= 0) manager.Moved(*this, was);
    along_ = std::clamp(distance, 0.0f, piece_.length);
    speed_ = 0;
    posed_.valid = false;
    Pose();
}

void TrafficCar::FixedUpdate() {
    TrafficManager* manager = manager_.get();
    if (!manager || !manager->lanes()) return;
    const float dt = world().time().fixedDeltaTime;

    float want = piece_.curve ? turnSpeed : cruiseSpeed;
    if (!piece_.curve) {
        // Slow for the junction at the lane's end.
        const float left = piece_.length - along_;
        want = std::min(want, turnSpeed + left * 0.35f);
    }
    bool byCar = false;
    const float gap = manager->GapAhead(*this, ignoreCarsFor_ > 0, byCar);
    // The speed from which the car still stops a metre and a half short.
    const float stoppable = std::sqrt(2 * braking * std::max(0.0f, gap - 1.5f));
    const float target = std::min(want, stoppable);
    // The player stands against the bumper, or has stood in the way a
    // while: make room, back along the lane until there is a car's length
    // to get round in, and never creep into them meanwhile.
    const float front = manager->PlayerFront(*this, 0.4f, 6);
    if (front < 1.2f || (front < 3.5f && stillFor_ > 3)) backing_ = true;
    if (front > 4.5f) backing_ = false;
    if (backing_) {
        speed_ = manager->RoomBehind(*this) > 0.5f ? -1.5f : 0;
    } else if (target < speed_) {
        speed_ = std::max(target, speed_ - 2 * braking * dt);
    } else {
        speed_ = std::min(target, speed_ + acceleration * dt);
    }

    stillFor_ = std::abs(speed_) < 1 ? stillFor_ + dt : 0;
    ignoreCarsFor_ = std::max(0.0f, ignoreCarsFor_ - dt);
    blockedFor_ = byCar && std::abs(speed_) < 0.2f ? blockedFor_ + dt : 0;
    if (blockedFor_ > 6) {
        ignoreCarsFor_ = 2;
        blockedFor_ = 0;
    }

    along_ = std::max(0.0f, along_ + speed_ * dt);
    while (along_ >= piece_.length && Advance()) {
    }
    Pose();
}

bool TrafficCar::Advance() {
    TrafficManager& manager = *manager_.get();
    const TrafficLanes& lanes = *manager.lanes();
    const int was = piece_.id;
    along_ -= piece_.length;
    if (piece_.curve) {
        piece_ = lanes.Lane(piece_.toNode, piece_.nextNode);
        manager.Moved(*this, was);
        return true;
    }
    std::vector<int>& exits = manager.turnBuffer();
    lanes.Exits(piece_.toNode, piece_.fromNode, exits);
    if (exits.empty()) {  // every road out is closed: wait at the line
        along_ = piece_.length;
        speed_ = 0;
        return false;
    }
    const int next = exits[size_t(manager.Pick(int(exits.size())))];
    piece_ = lanes.Turn(piece_.fromNode, piece_.toNode, next);
    manager.Moved(*this, was);
    return true;
}

void TrafficCar::Pose() {
    position_ = piece_.PointAt(along_);
    heading_ = piece_.HeadingAt(along_);
    Transform& t = transform();
    // Setting what is set already gives the same transform, bit for bit,
    // but costs the yaw's trigonometry and the physics a sync.
    const bool kept = posed_.valid && t.changeCount() == posed_.changes;
    if (!kept || position_ != posed_.position) t.SetPosition({position_.x, kCarY, position_.y});
    if (!kept || heading_ != posed_.heading) {
        const float yaw = glm::degrees(std::atan2(heading_.x, heading_.y));
        t.SetRotation(QuatFromEuler({0, yaw, 0}));
    }
    posed_ = {true, t.changeCount(), position_, heading_};
}

}  // namespace siren
