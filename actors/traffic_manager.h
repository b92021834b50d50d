// The city's ambient traffic: spawns civilian cars on the right-hand lanes of
// the road graph, as many as `density` says per kilometre of lane, out of
// the camera's view and away from the player, and tells each car what stands
// ahead of it. Roads near the mission's cut-scene sets, markers, targets
// and their paths are closed to traffic, so no car drives into a scene. Every choice (lane,
// place, colour) comes from the world's seeded generator, in a fixed order,
// so a seed repeats a run exactly.
#pragma once

#include <optional>
#include <vector>

#include "actors/point_grid.h"
#include "actors/traffic_car.h"
#include "actors/traffic_lanes.h"
#include "actors/traffic_signal.h"
#include "platform/core/world.h"

namespace siren {

class TrafficManager : public Component {
public:
    float density = 10;                   // cars per kilometre of open lane; 0 for none
    std::vector<Vec2> nodes;              // junctions (x, z)
    std::vector<std::vector<int>> edges;  // roads, as junction index pairs
    float laneOffset = 3.5f;              // lane centre from the road's centre line
    float junctionHalf = 6;               // half the width of a junction square
    float keepOut = 18;                   // roads this near a cut-scene set close
    float playerClearance = 40;           // no car spawns nearer the player
    ObjectRef carTemplate;                // an inactive car to copy
    std::vector<Color> colors;            // paint, picked per car

    // Lists what each lane can see from the scene's roads, so the first
    // step does not (unless the roads have changed since).
    void Prepare() override;
    void FixedUpdate() override;

    // The free distance ahead of `car` before it must stand: the nearest
    // car, player, person or stop line in its way. `byCar` says whether a
    // car was the nearest.
    [[nodiscard]] float GapAhead(const TrafficCar& car, bool ignoreCars, bool& byCar) const;

    // From the front bumper of `car` to the nearest part of a player's
    // vehicle in its path (its width and `margin` each side) within `look`.
    [[nodiscard]] float PlayerFront(const TrafficCar& car, float margin, float look) const;
    // How far `car` can back along its lane before it meets anyone.
    [[nodiscard]] float RoomBehind(const TrafficCar& car) const;

    [[nodiscard]] const TrafficLanes* lanes() const { return lanes_ ? &*lanes_ : nullptr; }
    [[nodiscard]] int Pick(int count);  // from the world's generator
    [[nodiscard]] const std::vector<Ref<TrafficCar>>& cars() const { return cars_; }
    // One buffer for every car's choice of turn, made with the lanes.
    [[nodiscard]] std::vector<int>& turnBuffer() { return turns_; }
    void Add(TrafficCar& car);  // one placed on a lane
    // A car of this manager's has moved onto another piece (from `fromId`).
    void Moved(const TrafficCar& car, int fromId);
    [[nodiscard]] int pendingCars() const { return pending_; }

private:
    struct Thing {
        Vec2 position;
        Vec2 heading;
        Vec2 half{0};  // a vehicle's half width and half length
    };
    void Setup();
    void CloseScenes();
    void Look();
    void TrySpawn();
    [[nodiscard]] bool InView(Vec2 at) const;
    [[nodiscard]] bool Crowded(Vec2 at) const;
    [[nodiscard]] float StopLine(const TrafficCar& car) const;
    void LookAlongLanes(const TrafficLanes& lanes);
    void List(int car, int piece);
    void Unlist(int car, int piece);

    std::optional<TrafficLanes> lanes_;        // from the first step on
    std::vector<std::pair<int, int>> open_;    // lanes cars may spawn on
    std::vector<Ref<TrafficSignal>> signals_;  // by junction
    // The same, as this step's look found them (as carsSeen_).
    std::vector<const TrafficSignal*> signalsSeen_;
    std::vector<Ref<TrafficCar>> cars_;
    // The cars as this step's look found them, good while the world's gone
    // count stands where it stood then: every car asks about the others.
    std::vector<TrafficCar*> carsSeen_;
    uint64_t seenGone_ = ~uint64_t(0);
    [[nodiscard]] const TrafficCar* CarAt(size_t i) const {
        return world().goneCount() == seenGone_ ? carsSeen_[i] : cars_[i].get();
    }
    std::vector<Thing> players_, people_;  // seen this step
    // Cars and people by where they stood this step, for the gaps ahead.
    PointGrid carGrid_, peopleGrid_;
    std::vector<Vec2> gridPoints_;
    // The look ahead along a lane: a car on a lane can only have a car in
    // its way on one of the pieces listed for that lane, each with how far
    // along the lane's line it reaches, so it asks a few short lists of the
    // cars on those pieces instead of searching. Listed by stretch of the
    // lane (kSightStretch metres each), nearest first, leaving out what
    // lies wholly behind the stretch's start.
    struct Sight {
        int piece;
        // Metres along the lane's line from its start, widened by the slack.
        float nearest, farthest;
    };
    std::vector<Sight> sights_;
    std::vector<uint32_t> stretchSights_;  // by stretch: its first sight; one past the end last
    std::vector<uint32_t> laneStretches_;  // by lane: its first stretch; one past the end last
    struct Roads {
        std::vector<Vec2> nodes;
        std::vector<std::vector<int>> edges;
        float laneOffset = 0, junctionHalf = 0;
        bool operator==(const Roads&) const = default;
    };
    std::optional<Roads> sightsOf_;  // the roads the sights were made for
    [[nodiscard]] Roads roads() const { return {nodes, edges, laneOffset, junctionHalf}; }
    // The cars on each piece, as a list threaded through the car numbers,
    // so a car moving on allocates nothing.
    std::vector<int> firstOn_;           // by piece: a car's number in cars_, or -1
    std::vector<int> nextOn_, onPiece_;  // by car
    std::vector<int> turns_;
    int pending_ = 0;
};

}  // namespace siren
