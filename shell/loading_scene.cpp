#include "shell/loading_scene.h"

namespace siren {

void LoadingScene::Start() {
    // The scene before may have been paused; the time scale outlives scenes.
    world().SetTimeScale(1);
    world().LoadScene("GamePlay");
}

SIREN_COMPONENT(LoadingScene) {}

}  // namespace siren
