// Skipping a cut-scene of a mission whose opening the player has seen once:
// a tap on the screen, Space or Enter runs the rest of the scene at
// kSkipScale times the speed, so it ends the way it always does (its fade
// and the fade's animation-over call), with every phase in its order. The
// next drive, the complete or the fail screen stops the skip. On the
// mission manager's object, beside the GameManager it reads.
#pragma once

#include "platform/core/world.h"

namespace siren {

class GameManager;

class CutSceneSkip : public Component {
public:
    // Under the physics' cap of steps per frame at 60 frames a second.
    static constexpr float kSkipScale = 8;

    ObjectRef skipButton;  // full-screen, with the prompt; shown while a skip is offered

    void Update() override;
    void Skip();  // the skip button's press

    [[nodiscard]] bool skipping() const { return skipping_; }

private:
    [[nodiscard]] bool InCutScene(const GameManager& gm) const;

    bool skipping_ = false;
};

}  // namespace siren
