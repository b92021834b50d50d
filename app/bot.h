// The bot: a driver that plays a mission like a player would. It reads the
// arrow's target, plans a route on the city's road graph (content/roads.json,
// written by scripts/gen-city.py), and drives through the world's input
// (throttle, steer, brake) and the screens' buttons, nothing else.
//
// Modes: win (plays to the complete screen), hit-citizen, crash, water,
// idle, pause (pauses and resumes during a drive, then wins).
#pragma once

#include <cmath>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "actors/traffic_manager.h"
#include "platform/core/world.h"
#include "platform/scene/road_graph.h"

namespace siren {
class GameManager;
}

namespace siren::app {

enum class BotMode { Win, HitCitizen, Crash, Water, Idle, Pause };
[[nodiscard]] std::optional<BotMode> ParseBotMode(const std::string& name);

class Bot {
public:
    Bot(World& world, BotMode mode, RoadGraph roads);

    // Before every frame: looks at the mission and sets the input.
    void Update();

private:
    struct Drive {
        float throttle = 0, steer = 0;
        bool brake = false;
    };
    [[nodiscard]] GameObject* ChooseTarget(GameObject* arrowTarget, GameObject& car);
    void Follow(GameObject& car, Vec2 goal, bool ram, Drive& out);
    [[nodiscard]] Vec2 SteerDirection(Vec2 p, Vec2 aim, Vec2 dir, float speed) const;
    [[nodiscard]] float WantedSpeed(Vec2 aim, Vec2 dir, float distAim, float angle, bool ram) const;
    bool BackOff(float steerAngle, float want, float speed, Drive& out);
    void NoteStuck(float angle, float want, float speed);
    bool PauseStep(bool driving);
    [[nodiscard]] Vec2 WaterGoal(Vec2 here) const;
    void Plan(GameObject* target, Vec2 goal, Vec2 here);
    void DebugLine(const GameManager& gm, GameObject& car, Vec2 goal, const Drive& d);
    void WatchHealth(const GameManager& gm, GameObject& car);
    void WatchCrashTarget(const GameManager& gm, GameObject* target);
    // Steers round the traffic car nearest in the way and slows for it.
    // `lineFrom` to `lineTo` is the stretch of road being driven; the car
    // passes on the side of the other car nearer the road's middle.
    void AvoidTraffic(Vec2 at, Vec2 fwd, float speed, Vec2 lineFrom, Vec2 lineTo, float& angle,
                      float& want);
    void Apply(const Drive& d);

    World& world_;
    BotMode mode_;
    RoadGraph roads_;

    ObjectRef target_;
    Vec2 goal_{0};
    std::vector<Vec2> route_;
    size_t next_ = 0;

    // Getting unstuck: reverse for a while with the wheel turned.
    double reverseUntil_ = 0;
    float reverseSteer_ = 0;
    double slowSince_ = -1;
    double waitingSince_ = -1;  // for traffic in the way

    Ref<TrafficManager> traffic_;  // looked for again while there is none
    int64_t trafficLookFrame_ = -1000;
    double wideUntil_ = 0;  // after a hit, pass the traffic wider
    // From the bumpers to the nearest traffic in the car's path, this frame.
    float trafficFront_ = INFINITY, trafficBehind_ = INFINITY;
    Vec2 half_{1.1f, 2.3f};  // the driven vehicle's half width and length

    // crash mode: back off after each hit
    float healthSeen_ = 1;  // the health bar's fill
    // and leave a target that no hit has come from for this long
    static constexpr double kGiveUpAfter = 12;
    ObjectRef chased_;
    double chasedSince_ = 0;
    std::vector<ObjectRef> givenUp_;

    // SIREN_BOT_DEBUG=N: a line every N seconds (1 for anything else) on stderr
    bool debug_ = false;
    double debugEvery_ = 1;
    double debugAt_ = 0;

    // pause mode
    int pauseStage_ = 0;
    double pauseAt_ = 0;
};

}  // namespace siren::app
