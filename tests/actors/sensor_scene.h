// A stand-in mission manager for the sensor tests: named "Game Manager",
// tagged "GameManager", with the fields and operations the sensors use, and
// a record of every operation it received with the physics step and game
// time. The real manager lives in mission/, which actors/ does not see.
#pragma once

#include <string>
#include <vector>

#include "tests/vehicle/drive_scene.h"

namespace siren::testing {

struct SensorTestManager : Component {
    int levelNum = 1;
    int task = 2;
    int playerNum = 0;
    std::vector<ObjectRef> Player;

    struct Call {
        std::string op;
        int step;
        double time;
        int task;  // when it arrived
    };
    std::vector<Call> calls;

    void OnPlayerCollision_Citizen() { Note("OnPlayerCollision_Citizen"); }
    void OnPlayerCollision_Env() { Note("OnPlayerCollision_Env"); }
    void OnPlayerCollision_Water() { Note("OnPlayerCollision_Water"); }
    void OnPlayerCollision_Actor() { Note("OnPlayerCollision_Actor"); }
    void OnMissionBriefings() { Note("OnMissionBriefings"); }
    void OnFadeAnimation() { Note("OnFadeAnimation"); }

    [[nodiscard]] int Count(const std::string& op) const {
        int n = 0;
        for (const Call& c : calls) n += c.op == op;
        return n;
    }
    [[nodiscard]] std::vector<int> StepsOf(const std::string& op) const {
        std::vector<int> out;
        for (const Call& c : calls)
            if (c.op == op) out.push_back(c.step);
        return out;
    }

    static SensorTestManager& Create(Harness& h, int level = 1, int task = 2) {
        GameObject& o = h.Object("Game Manager");
        o.SetTag("GameManager");
        auto& gm = o.AddComponent<SensorTestManager>();
        gm.levelNum = level;
        gm.task = task;
        return gm;
    }

private:
    void Note(std::string op) {
        calls.push_back({std::move(op), StepNumber(world()), world().time().time, task});
    }
};

// The player's police car, tagged "Player", in the manager's Player list.
inline VehicleController& PlayerCar(Harness& h, SensorTestManager* gm,
                                    Vec3 position = {0, 1.2f, 0}) {
    VehicleController& car = Car(h, "Police Car", position);
    car.gameObject().SetTag("Player");
    if (gm) gm->Player = {&car.gameObject()};
    return car;
}

}  // namespace siren::testing
