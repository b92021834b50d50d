/*
 * Each fixed step measures the distance to the target and either walks towards it, settles into
 * idle or does nothing. Start takes the controller link once; WalkTowards turns, builds up
 * moveDirection_ and hands the step's motion to that link.
 */
#include "actors/player_follower.h"

#include <cmath>

#include "platform/core/log.h"
#include "platform/core/numbers.h"

namespace siren {

SIREN_COMPONENT(PlayerFollower) {
    c.field("maxForwardSpeed", &PlayerFollower::maxForwardSpeed);
    c.field("gravity", &PlayerFollower::gravity);
    c.field("Idle", &PlayerFollower::Idle);
    c.field("Walk", &PlayerFollower::Walk);
    c.field("targetPlayer", &PlayerFollower::targetPlayer);
    c.field("followRange", &PlayerFollower::followRange);
}

namespace {

// The orientation that looks along dir, with the engine's LookAt convention.
Quat LookRotation(Vec3 dir) {
    const Vec3 f = glm::normalize(dir);
    // Looking almost straight up or down, kUp would be parallel to f and give no sideways axis.
    const Vec3 up = std::abs(glm::dot(f, kUp)) > 0.9999f ? kForward : kUp;
    return glm::quatLookAtLH(f, up);
}

}  // namespace

void PlayerFollower::Start() {
    controller_ = world().Service<CharacterLinks>().Find(gameObject());
    if (!controller_)
        Log::Error("PlayerFollower on \"" + name() +
                   "\" has no character controller; it will turn but not move.");
    if (!GetComponent<ClipPlayer>())
        Log::Error("PlayerFollower on \"" + name() + "\" has no ClipPlayer for its clips.");
    PlayClip(Idle, WrapMode::Loop);
}

void PlayerFollower::FixedUpdate() {
    GameObject* target = targetPlayer.get();
    if (!target) {
        if (!warnedNoTarget_)
            Log::Error("PlayerFollower on \"" + name() + "\" has no targetPlayer to follow.");
        warnedNoTarget_ = true;
        return;
    }
    const Vec3 targetPos = target->transform().position();
    const float d = glm::distance(targetPos, transform().position());
    Log::Info("Distance: " + ShortFloat(d));
    // With followRange 20 it still walks at 4.9, so isNear_ is first set at 3 or less. From then
    // on this branch is closed, however far the target goes.
    if (d <= float(followRange) && d > 3 && !isNear_) {
        WalkTowards(targetPos);
    } else if (d <= 5) {
        isNear_ = true;
        PlayClip(Idle, WrapMode::Once);
    }
}

void PlayerFollower::WalkTowards(Vec3 targetPos) {
    const float dt = world().time().fixedDeltaTime;
    Transform& t = transform();
    // A step of 0.02 s closes a fifth of the remaining turn, so the turning slows as it lines up.
    t.SetRotation(glm::slerp(t.rotation(), LookRotation(targetPos - t.position()), dt * 10));
    Log::Info("InSide Outer IF");
    if (controller_ && controller_.isGrounded()) {
        Log::Info("Inside Inner IF");
        // On the ground this replaces the whole vector, including any fall gathered so far; in the
        // air the last forward motion carries on while gravity adds to y.
        moveDirection_ = t.forward() * 10.0f * maxForwardSpeed;
    }
    moveDirection_.y -= gravity * dt;
    if (controller_) controller_.move(moveDirection_ * dt);
    PlayClip(Walk, WrapMode::Once);
}

void PlayerFollower::PlayClip(const std::string& clip, WrapMode wrap) {
    ClipPlayer* player = GetComponent<ClipPlayer>();
    if (!player) return;
    player->wrapMode = wrap;
    player->Play(clip);  // the clip that is playing already runs on, not from the start
}

}  // namespace siren
