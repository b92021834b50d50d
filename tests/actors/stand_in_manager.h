// A stand-in for the mission manager: the fields and operations that the
// movers and fades use, on an object named "Game Manager" and tagged
// "GameManager", recording each call with the game time and briefing step.
#pragma once

#include <vector>

#include "tests/support/harness.h"

namespace siren::testing {

struct StandInManager : Component {
    int levelNum = 1;
    int task = 1;
    int starupBrief = 1;

    struct Briefing {
        double time;
        int starupBrief;
    };
    std::vector<Briefing> briefings;
    std::vector<double> fades;

    void OnMissionBriefings() { briefings.push_back({world().time().time, starupBrief}); }
    void OnFadeAnimation() { fades.push_back(world().time().time); }

    static StandInManager& Create(Harness& h, int level, int task) {
        GameObject& o = h.Object("Game Manager");
        o.SetTag("GameManager");
        auto& gm = o.AddComponent<StandInManager>();
        gm.levelNum = level;
        gm.task = task;
        return gm;
    }
};

}  // namespace siren::testing
