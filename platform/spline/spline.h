// Named spline paths and the mover that follows them. A path is a list of
// way points with a smooth (Catmull-Rom) curve through them; a mover
// travels it at a speed in units per second along the curve and calls its
// way points' events by name as it passes them, in order, also several in
// one long frame. It moves in its Update, on game time.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/core/world.h"

namespace siren {

// At the last way point: stop there, start again from the first, or turn
// back (and again at the first).
enum class PathLoop { None, Loop, PingPong };
const EnumTable& SirenEnumTable(PathLoop*);

// A path in the scene: its way points are `points` (objects) or, when
// empty, its children in order. Registers under pathName from its Awake
// until it is destroyed.
class SplinePath : public Component {
public:
    std::string pathName;
    std::vector<ObjectRef> points;
    bool curved = true;  // false: straight lines between the way points

    // World positions, read now.
    [[nodiscard]] std::vector<Vec3> WayPoints() const;
    void WayPoints(std::vector<Vec3>& out) const;  // into a kept buffer
    [[nodiscard]] size_t wayPointCount() const;
    void Prepare() override;
    void Awake() override;
    void OnDestroy() override;

private:
    std::string registered_;
};

// The global table of named paths.
class SplinePaths : public WorldService {
public:
    static constexpr int kOrder = ServiceOrder::kSplinePaths;
    explicit SplinePaths(World&) {}
    // A second path under a taken name replaces the first, with a warning.
    void Register(const std::string& name, SplinePath* path);
    // Only removes the entry when it is still `path`.
    void Unregister(const std::string& name, SplinePath* path);
    [[nodiscard]] SplinePath* Find(const std::string& name) const;
    // The most way points of a path built so far, registered or not: what a
    // mover reserves for, since it may be given any path later.
    [[nodiscard]] size_t mostWayPoints() const { return mostWayPoints_; }
    void NoteWayPoints(size_t count) { mostWayPoints_ = std::max(mostWayPoints_, count); }

private:
    std::unordered_map<std::string, Ref<SplinePath>> paths_;
    size_t mostWayPoints_ = 0;
};

// One call at a way point: `op` with its optional argument on the
// components of `target` that have it.
struct WayPointEvent {
    ObjectRef target;
    std::string op;
    Arg argument;
    static void Describe(Fields<WayPointEvent>& f);
};

struct WayPointEvents {
    int wayPoint = 0;
    std::vector<WayPointEvent> calls;
    static void Describe(Fields<WayPointEvents>& f);
};

class SplineMover : public Component {
public:
    std::string pathName;
    float speed = 5;           // units per second along the curve
    bool onStart = false;      // start moving at Start
    bool moveToPath = false;   // travel in a straight line to the first way point first
    bool orientToPath = true;  // face along the curve
    PathLoop loopType = PathLoop::None;
    std::vector<WayPointEvents> events;

    // Takes the path by name; a moving mover starts on it at once.
    void SetPath(const std::string& name);
    // From the first way point (or, with moveToPath, from where it stands).
    void StartMove();
    void Stop();
    void Pause() { paused_ = true; }
    void Resume() { paused_ = false; }
    // Units per second; 0 stops it where it is, a later speed goes on.
    void ChangeSpeed(float unitsPerSecond);
    [[nodiscard]] bool moving() const { return moving_ && !paused_ && speed > 0; }
    // The last way point passed; -1 before the first.
    [[nodiscard]] int currentWayPoint() const { return wayPoint_; }

    void Prepare() override;
    void Start() override;
    void Update() override;

private:
    bool BuildCurve();
    void ReserveCurve(size_t wayPoints);
    void Place();
    void ArriveAt(int wayPoint);
    [[nodiscard]] bool Interrupted(uint32_t run) const;

    bool moving_ = false, paused_ = false;
    int wayPoint_ = -1;   // the last way point passed
    int next_ = 0;        // the next way point in the direction of travel
    float distance_ = 0;  // along the curve
    int direction_ = 1;
    uint32_t run_ = 0;  // moves on at every StartMove and Stop
    std::vector<Vec3> samples_;
    std::vector<float> lengths_;     // arc length at each sample
    std::vector<float> wayPointAt_;  // arc length at each way point
    std::vector<Vec3> points_;       // the path's way points, read at each start
    WayPointEvent calling_;          // the event being called, copied out of the list
};

}  // namespace siren
