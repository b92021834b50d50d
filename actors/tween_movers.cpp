/*
 * Runs a timed chain on one object: enabling it records a start, a delayed call records it again,
 * a second delay leads to the move, and the move's end opens a briefing and schedules funcName,
 * depending on the level. The steps reach each other through Invoke by name, so the operation
 * names must match those strings. DoTweenSample is separate and makes a single move when it
 * starts.
 */
#include "actors/tween_movers.h"

#include <nlohmann/json.hpp>

#include "platform/audio/audio.h"
#include "platform/core/log.h"
#include "platform/tween/tween.h"

namespace siren {

SIREN_COMPONENT(DoTweenMoves) {
    c.field("a", &DoTweenMoves::a);
    c.field("b", &DoTweenMoves::b);
    c.field("other", &DoTweenMoves::other);
    c.field("brf", &DoTweenMoves::brf);
    c.field("timeToCall", &DoTweenMoves::timeToCall);
    c.field("funcName", &DoTweenMoves::funcName);
    c.field("deltaTime", &DoTweenMoves::deltaTime);
    c.field("walkie", &DoTweenMoves::walkie);
    c.op("GetInatialPosition", &DoTweenMoves::GetInatialPosition);
    c.op("MoveMe", &DoTweenMoves::MoveMe);
    c.op("SetFasleMe", &DoTweenMoves::SetFasleMe);
    c.op("CallAnother", &DoTweenMoves::CallAnother);
    c.op("CallFadeAnimation", &DoTweenMoves::CallFadeAnimation);
    c.op("Nothing", &DoTweenMoves::Nothing);
}

SIREN_COMPONENT(DoTweenSample) {
    c.field("targetPos", &DoTweenSample::targetPos);
}

void DoTweenMoves::OnEnable() {
    a = transform().position();
    Invoke("GetInatialPosition", 0.5f);
}

void DoTweenMoves::GetInatialPosition() {
    // Replaces the position taken at enable, so a shift during the first half second moves the
    // target as well. A later shift, while timeToCall runs, does not.
    a = transform().position();
    Invoke("MoveMe", timeToCall);
    if (brf.levelNum() == 4) {
        brf.SetStarupBrief(1);
        brf.OnMissionBriefings();
    }
}

void DoTweenMoves::MoveMe() {
    const Vec3 to = a + b;
    Tweens& tweens = world().Service<Tweens>();
    Transform& t = transform();
    tweens.MoveX(t, to.x, deltaTime).SetEase(Ease::Linear);
    tweens.MoveY(t, to.y, deltaTime).SetEase(Ease::Linear);
    // Only z eases, so a move with z and x or y parts follows a curve.
    Ref<DoTweenMoves> self(this);
    // All three tweens last deltaTime, so the end of z stands for the end of the whole move. The
    // Ref lets the callback do nothing if this component is gone by then.
    tweens.MoveZ(t, to.z, deltaTime).SetEase(Ease::InOutQuad).OnComplete([self] {
        if (DoTweenMoves* me = self.get()) me->MoveEnded();
    });
}

// Levels other than 3 and 4 stop here, and funcName is not called. With timeToCall 2 and deltaTime
// 5, the move ends 7.5 s after enabling, and funcName follows at 10.5 s in level 4 or 11.5 s in
// level 3.
void DoTweenMoves::MoveEnded() {
    switch (brf.levelNum()) {
        case 4:
            brf.SetStarupBrief(3);
            Invoke(funcName, 3);
            brf.OnMissionBriefings();
            break;
        case 3:
            if (AudioSource* source = walkie ? walkie->GetComponent<AudioSource>() : nullptr)
                source->volume = 1;
            else
                Log::Error("DoTweenMoves on \"" + name() +
                           "\" has no walkie audio source to turn up; set walkie.");
            Log::Info("Move Me");
            brf.SetStarupBrief(1);
            brf.OnMissionBriefings();
            Invoke(funcName, 4);
            break;
        default:
            break;
    }
}

void DoTweenMoves::SetFasleMe() {
    gameObject().SetActive(false);
    if (other)
        other->SetActive(true);
    else
        Log::Error("DoTweenMoves.SetFasleMe on \"" + name() +
                   "\" has no other to show; set other.");
}

void DoTweenMoves::CallAnother() {
    // The link is made from `other` for this one call; brf is not used here.
    MissionLink(other).OnFadeAnimation();
    gameObject().SetActive(false);
}

void DoTweenSample::Start() {
    // targetPos is the end point itself, not an offset like b, and the move takes 20 seconds.
    world().Service<Tweens>().Move(transform(), targetPos, 20).SetEase(Ease::Linear);
}

}  // namespace siren
