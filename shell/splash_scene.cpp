/*
 * Start launches a coroutine that waits out the delay, then loads the menu.
 */
#include "shell/splash_scene.h"

namespace siren {

void SplashScene::Start() {
    StartCoroutine(lateStart());
}

Routine SplashScene::lateStart() {
    co_await WaitForSeconds{3};
    world().LoadScene("MainMenu");
}

SIREN_COMPONENT(SplashScene) {}

}  // namespace siren
