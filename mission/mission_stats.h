// What a mission comes to: the time its clock ran, the health left and the
// score, kept in the mission results and shown on the complete screen; the
// first drive marks the mission's opening as seen. On the mission
// manager's object, beside the GameManager it reads.
#pragma once

#include "platform/core/world.h"
#include "platform/ui/ui.h"

namespace siren {

class GameManager;

// Points for a completion: 10 for each whole second left on the clock and
// 5 for each percent of health, so a clean and quick drive scores most.
[[nodiscard]] int ScoreFor(float secondsLeft, int healthPercent);

class MissionStats : public Component {
public:
    Ref<Text> report;  // on the complete screen

    void Update() override;

    [[nodiscard]] double driveSeconds() const { return driveSeconds_; }
    // The completion has been kept and shown (the frame after the complete screen came up).
    [[nodiscard]] bool reported() const { return reported_; }

private:
    void Complete(GameManager& gm);

    double driveSeconds_ = 0;
    bool droveOnce_ = false;
    bool reported_ = false;
};

}  // namespace siren
