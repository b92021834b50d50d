// One civilian car of the ambient traffic: it drives the right-hand lane of
// its road, picks a road at every junction from the world's seeded
// generator, and slows for whatever the traffic manager sees ahead of it (a
// car, the player, a pedestrian, a red light). Kinematic: it moves its own
// transform along the lane, and its collider, tagged "EnvObjs", is a crash
// for the player like any wall.
#pragma once

#include "actors/traffic_lanes.h"
#include "platform/core/world.h"

namespace siren {

class TrafficManager;

class TrafficCar : public Component {
public:
    float cruiseSpeed = 10;  // m/s on a straight road
    float turnSpeed = 5;     // across a junction
    float acceleration = 2.5f;
    float braking = 7;
    float length = 4.4f;  // bumper to bumper

    void FixedUpdate() override;

    // Puts the car `distance` along the lane from junction `from` to `to`.
    void Place(TrafficManager& manager, int from, int to, float distance);

    [[nodiscard]] float speed() const { return speed_; }
    [[nodiscard]] Vec2 position() const { return position_; }
    [[nodiscard]] Vec2 heading() const { return heading_; }
    [[nodiscard]] const LanePiece& piece() const { return piece_; }
    [[nodiscard]] float along() const { return along_; }
    [[nodiscard]] float stillFor() const { return stillFor_; }  // seconds at a crawl or standing

private:
    friend class TrafficManager;
    bool Advance();  // onto the next piece; false when there is none
    void Pose();

    Ref<TrafficManager> manager_;
    LanePiece piece_;
    float along_ = 0, speed_ = 0;
    Vec2 position_{0}, heading_{0, 1};
    // The pose last put on the transform, and its change count after: a car
    // standing, or on a straight, sets nothing (or only its position).
    struct Posed {
        bool valid = false;
        uint32_t changes = 0;
        Vec2 position{0}, heading{0};
    } posed_;
    // Two cars can each stand in the other's way in a junction: one that
    // waited long enough for a car goes on through.
    float blockedFor_ = 0, ignoreCarsFor_ = 0;
    float stillFor_ = 0;
    bool backing_ = false;  // away from a player in the way
    int number_ = -1;       // in the manager's cars, once added
};

}  // namespace siren
