/*
 * Runs a chain of position tweens in which each shake books the next by name, and a due time lets
 * only the newest booking through.
 */
#include "actors/shake_me.h"

#include "platform/tween/tween.h"

namespace siren {

SIREN_COMPONENT(shakeMe) {
    // Invoke's "OnEnable" lands on ShakeAgain, so a repeat passes the due-time check.
    c.op("OnEnable", &shakeMe::ShakeAgain);
}

void shakeMe::OnEnable() {
    Shake();
}

void shakeMe::OnDisable() {
    world().Service<Tweens>().Kill(transform());
    repeatDue_ = kNoRepeat;
}

void shakeMe::ShakeAgain() {
    if (isActiveAndEnabled() && world().time().time >= repeatDue_) Shake();
}

void shakeMe::Shake() {
    ShakeSettings s;
    s.duration = 5;
    s.strength = {20, 20, 20};
    s.vibrato = 5;
    s.randomness = 20;
    s.snapping = true;
    s.fadeOut = true;
    s.looksOnly = true;
    world().Service<Tweens>().ShakePosition(transform(), s);
    Invoke("OnEnable", 8);
    repeatDue_ = world().time().time + 8.0;
}

}  // namespace siren
