// Switches on the saved mission's layout when a scene starts and can put an
// object at that mission's spawn point. In test mode the scene forces its own
// mission number and saves it as the current mission.
//
// Unlike the mission manager's `level`, these arrays start at mission 1:
// mission n is element n - 1.
#pragma once

#include <vector>

#include "platform/core/world.h"

namespace siren {

class LevelManager : public Component {
public:
    std::vector<ObjectRef> Levels;
    ObjectRef Player;  // may be left empty
    bool respawnPlayer = false;
    std::vector<ObjectRef> playerSpawns;
    bool testLevel = false;
    int testLevelNum = 1;

    void Start() override;

    [[nodiscard]] int currentLevel() const { return curLevel; }

private:
    int curLevel = 0;
};

}  // namespace siren
