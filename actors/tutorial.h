// The first mission's tutorial: nine prompts, shown one after another. Each
// step operation hides the current prompt and shows the next a second
// later, only in mission 1 and only when it is that prompt's turn.
#pragma once

#include <vector>

#include "platform/core/world.h"

namespace siren {

class Tutorial : public Component {
public:
    static constexpr int kSteps = 9;
    std::vector<ObjectRef> tutorials;  // the prompts, at least nine

    void Start() override;

    void CharacterMove();
    void CharacterRotate() { Step(1); }
    void PickUpCar() { Step(2); }
    void GunAimSet() { Step(3); }
    void ShootFire() { Step(4); }
    void PlayerHealth() { Step(5); }
    void MissionHelp() { Step(6); }
    void MissionKey() { Step(7); }
    void Radar() { Step(8); }

    Routine WaitNextMessage(int t);

    [[nodiscard]] int count() const { return count_; }

private:
    void Step(int k);
    void SetPromptActive(int index, bool active);
    int count_ = 0;  // the prompt showing or about to show; 9 when done
};

// Shows the Canvas on its own object only while `drive` (the drive's
// controls) is up: the prompts stay out of the pause, fail and complete
// screens and the cut-scenes, and come back as they were, since the
// tutorial's own object and routines run on meanwhile.
class TutorialCanvas : public Component {
public:
    ObjectRef drive;

    void Update() override;
};

}  // namespace siren
