#include "mission/animation_event.h"

#include <string>

#include "platform/core/log.h"

namespace siren {

void AnimationEvent::Start() {
    if (GameObject* o = world().FindWithTag("GameManager")) gM = o->GetComponent<GameManager>();
}

// An event may fire before this component's first start (a clip event at
// time 0 runs as the object comes on), so look the manager up then too.
GameManager* AnimationEvent::Manager() {
    if (!gM) Start();
    return gM.get();
}

void AnimationEvent::AnimationOver() {
    GameManager* gm = Manager();
    if (!gm) return;
    switch (gm->task) {
        case 1:
            if (gm->starupBrief != 3) return;  // the opening is still running
            Log::Info("Inside B3 GP");
            gm->task = 2;
            gm->Player_GamePlay();
            break;
        case 2:
            Log::Info("Inside task 2-3 Rescue");
            gm->task = 3;
            gm->OnRescueactorAnim();
            break;
        case 3:
            Log::Info("Inside task 3-4 Rescue");
            gm->task = 4;
            gm->Player_GamePlay();
            break;
        case 5:
            gm->OnFinalAnim();
            break;
        case 6:
            gm->OnLevelComplete();
            break;
        case 10:
        case 11:
        case 12:
            gm->OnLevelFail();
            break;
        default:  // 4 included: level 8 fades between catches and hunts on
            break;
    }
}

void AnimationEvent::AtAnimStart() {
    if (GameManager* gm = Manager()) gm->OnMissionBriefings();
}

void AnimationEvent::AtAnimEnd_Van() {
    GameManager* gm = Manager();
    if (!gm) return;
    gm->task = 3;
    Log::Info("Task:" + std::to_string(gm->task));
    gm->OnFadeAnimation();
}

void AnimationEvent::SlowMotion() {
    world().SetTimeScale(0.5f);
}

void AnimationEvent::NormalTime() {
    world().SetTimeScale(1);
}

void AnimationEvent::SetMeFalse() {
    gameObject().SetActive(false);
}

SIREN_COMPONENT(AnimationEvent) {
    c.op("AnimationOver", &AnimationEvent::AnimationOver);
    c.op("AtAnimStart", &AnimationEvent::AtAnimStart);
    c.op("AtAnimEnd_Van", &AnimationEvent::AtAnimEnd_Van);
    c.op("SlowMotion", &AnimationEvent::SlowMotion);
    c.op("NormalTime", &AnimationEvent::NormalTime);
    c.op("SetMeFalse", &AnimationEvent::SetMeFalse);
}

}  // namespace siren
