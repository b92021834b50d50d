// Fades: FadeCoroutine lowers its renderer's alpha frame by frame;
// callFadeAnimation and CallFadeAnim_Rescue hand the mission on to the
// manager's fade a few seconds after they are enabled in the right task.
#pragma once

#include "actors/mission_link.h"
#include "platform/core/world.h"

namespace siren {

class FadeCoroutine : public Component {
public:
    // 1.0, 0.9, ... down to about 0.1, one alpha per frame; never 0.
    Routine Fade();
    void StartFade() { StartCoroutine(Fade()); }
};

// In task 1: the third start-up briefing, then the fade 3 seconds later.
class callFadeAnimation : public Component {
public:
    MissionLink gm;
    void OnEnable() override;
    void InvokeMe();
    void callMe();
};

// In task 3: the fade 4 seconds later.
class CallFadeAnim_Rescue : public Component {
public:
    MissionLink gm;
    void OnEnable() override;
    void InvokeMe();
    void callMe();
};

}  // namespace siren
