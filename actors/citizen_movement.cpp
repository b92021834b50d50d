#include "actors/citizen_movement.h"

#include "platform/tween/tween.h"

namespace siren {

SIREN_COMPONENT(CitizenMovement) {
    c.field("a", &CitizenMovement::a);
    c.field("b", &CitizenMovement::b);
    c.field("deltaTime", &CitizenMovement::deltaTime);
    c.op("MoveMe", &CitizenMovement::MoveMe);
    c.op("MoveMeBack", &CitizenMovement::MoveMeBack);
    c.op("GetInatialPos", &CitizenMovement::GetInatialPos);
}

void CitizenMovement::OnEnable() {
    GetInatialPos();
    ScheduleLeg("MoveMe", 0.5f);
}

void CitizenMovement::OnDisable() {
    // Killed tweens fire no completion: the walk stops where it stands.
    world().Service<Tweens>().Kill(transform());
    legDue_ = kNoLeg;
}

void CitizenMovement::GetInatialPos() {
    a = transform().position();
}

void CitizenMovement::MoveMe() {
    if (LegDue()) Leg(+1, "MoveMeBack");
}

void CitizenMovement::MoveMeBack() {
    if (LegDue()) Leg(-1, "MoveMe");
}

bool CitizenMovement::LegDue() const {
    // The one awaited call runs at exactly legDue_; a stale one comes
    // earlier, or while a leg is walking (legDue_ is then kNoLeg).
    return isActiveAndEnabled() && world().time().time >= legDue_;
}

void CitizenMovement::ScheduleLeg(const char* op, float seconds) {
    Invoke(op, seconds);
    legDue_ = world().time().time + double(seconds);
}

void CitizenMovement::Leg(float sign, const char* next) {
    legDue_ = kNoLeg;
    GetInatialPos();
    const Vec3 to = a + sign * b;
    Tweens& tweens = world().Service<Tweens>();
    Transform& t = transform();
    // The three axes in one tween: a walker's position is set once a frame.
    // The callback holds the handle alone, small enough to be kept without
    // an allocation; the next leg's name waits on the component.
    nextLeg_ = next;
    Ref<CitizenMovement> self(this);
    tweens.MoveAxes(t, to, deltaTime).SetEase(Ease::Linear).OnComplete([self] {
        if (CitizenMovement* me = self.get()) me->LegEnded(me->nextLeg_);
    });
}

void CitizenMovement::LegEnded(const char* next) {
    const Vec3 e = transform().localEulerAngles();
    world().Service<Tweens>().Rotate(transform(), {e.x, e.y + 180, e.z}, 1);
    ScheduleLeg(next, 2);
}

}  // namespace siren
