// What the mission selection's cards say: each mission's name and the
// player's best time (from the mission results), and, for a tap on a locked
// mission, how to open it. On the selection panel, beside LevelSelection,
// whose buttons it writes on. A locked card's tap reaches this through the
// card's "Locked Tap" child, since the card's own button is off then.
#pragma once

#include <string>
#include <vector>

#include "platform/core/world.h"
#include "platform/ui/ui.h"

namespace siren {

class MissionCards : public Component {
public:
    std::vector<std::string> names;  // element 0 names mission 1
    Ref<Text> hint;                  // the line under the cards

    void OnEnable() override;
    void Update() override;
    void btnLockedMission(int levelNum);

    // "Bank Robbery\nBest 40.4 s", or "Not yet completed" below the name.
    [[nodiscard]] std::string CardText(int levelNum) const;
};

}  // namespace siren
