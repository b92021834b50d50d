// Named spline paths and the mover that follows them. A path is a list of
// way points with a smooth (Catmull-Rom) curve through them; a mover
// travels it at a speed in units per second and calls its way points'
// events by name as it passes them.
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include "platform/core/world.h"

namespace siren {

enum class PathLoop { None, Loop, PingPong };
const EnumTable& SirenEnumTable(PathLoop*);

// A path in the scene: its way points are `points` (objects) or, when
// empty, its children in order. Registers under pathName while it lives.
class SplinePath : public Component {
public:
    std::string pathName;
    std::vector<ObjectRef> points;
    bool curved = true;

    [[nodiscard]] std::vector<Vec3> WayPoints() const;
    void Awake() override;
    void OnDestroy() override;
};

// The global table of named paths.
class SplinePaths : public WorldService {
public:
    explicit SplinePaths(World& world) {}
    void Register(const std::string& name, SplinePath* path);
    void Unregister(const std::string& name, SplinePath* path);
    [[nodiscard]] SplinePath* Find(const std::string& name) const;

private:
    std::unordered_map<std::string, Ref<SplinePath>> paths_;
};

// One call at a way point: `op` with its optional argument on `target`.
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
    float speed = 5;
    bool onStart = false;      // start moving at Start
    bool moveToPath = false;   // travel to the first way point first
    bool orientToPath = true;  // face along the curve
    PathLoop loopType = PathLoop::None;
    std::vector<WayPointEvents> events;

    void SetPath(const std::string& name);
    void StartMove();
    void Stop();
    void Pause() { paused_ = true; }
    void Resume() { paused_ = false; }
    // Units per second; 0 stops it where it is.
    void ChangeSpeed(float unitsPerSecond);
    [[nodiscard]] bool moving() const { return moving_ && !paused_ && speed > 0; }
    [[nodiscard]] int currentWayPoint() const { return wayPoint_; }

    void Start() override;
    void Update() override;

private:
    bool moving_ = false, paused_ = false;
    int wayPoint_ = 0;     // the last way point passed
    float distance_ = 0;   // along the curve
    int direction_ = 1;
};

}  // namespace siren
