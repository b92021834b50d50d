// The loading screen with the native ad: shows its animation and the native
// ad for five seconds, then loads `nextScene` in the background. Leaving the
// screen takes the native ad away.
#pragma once

#include <string>

#include "platform/anim/animation.h"
#include "platform/core/world.h"
#include "shell/prepared_routine.h"

namespace siren {

class Loading : public Component {
public:
    std::string nextScene;
    Ref<Animator> myAnim;
    float animSpeed = 1;
    ObjectRef loading;

    void Start() override;
    void OnDisable() override;

    void NextSceneLoad();
    Routine LoadNxtScn(std::string scene);

private:
    PreparedRoutine cortn;
};

}  // namespace siren
