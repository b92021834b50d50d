// Receives the events of the fade and cut-scene animations. Its AnimationOver
// is the mission's phase step: fired when the fade ends, it acts on the task
// the mission manager holds at that moment.
#pragma once

#include "mission/game_manager.h"
#include "platform/core/world.h"

namespace siren {

class AnimationEvent : public Component {
public:
    Ref<GameManager> gM;  // found through the object tagged "GameManager"

    void Start() override;

    void AnimationOver();
    void AtAnimStart();
    void AtAnimEnd_Van();
    void SlowMotion();
    void NormalTime();
    void SetMeFalse();

private:
    [[nodiscard]] GameManager* Manager();
};

}  // namespace siren
