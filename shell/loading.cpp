#include "shell/loading.h"

#include "ads/zenta_sdk.h"

namespace siren {

void Loading::Start() {
    world().SetTimeScale(1);
    if (loading) loading->SetActive(true);
    cortn = LoadNxtScn(nextScene);
    if (myAnim) myAnim->speed = animSpeed;
    Invoke("NextSceneLoad", 5);
    if (ZentaSdk* ads = ZentaSdk::Instance()) {
        ads->ShowNative();
        ads->HideBanner();
    }
}

void Loading::OnDisable() {
    if (ZentaSdk* ads = ZentaSdk::Instance()) ads->HideNative();
}

void Loading::NextSceneLoad() {
    cortn.StartOn(*this);
}

Routine Loading::LoadNxtScn(std::string scene) {
    // An unknown scene has been reported by the world and gives an invalid
    // operation, which the wait passes at once.
    co_await world().LoadSceneAsync(scene);
}

SIREN_COMPONENT(Loading) {
    c.field("nextScene", &Loading::nextScene);
    c.field("myAnim", &Loading::myAnim);
    c.field("animSpeed", &Loading::animSpeed);
    c.field("loading", &Loading::loading);
    c.op("NextSceneLoad", &Loading::NextSceneLoad);
}

}  // namespace siren
