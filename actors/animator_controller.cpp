/*
 * Exposes the six flags and their argument-free operations to scenes, and funnels every operation
 * through one call that writes to the Animator on the same object. An operation sends the stored
 * flag, not a fixed true, so it can switch the parameter off as well as on.
 */
#include "actors/animator_controller.h"

#include "platform/anim/animation.h"
#include "platform/core/log.h"

namespace siren::actors {

SIREN_COMPONENT(AnimatorController) {
    c.field("parameterName", &AnimatorController::parameterName);
    c.field("walk", &AnimatorController::walk);
    c.field("run", &AnimatorController::run);
    c.field("jump", &AnimatorController::jump);
    c.field("runningJump", &AnimatorController::runningJump);
    c.field("death", &AnimatorController::death);
    c.field("falling", &AnimatorController::falling);
    c.op("SetWalk", &AnimatorController::SetWalk);
    c.op("SetRun", &AnimatorController::SetRun);
    c.op("SetJump", &AnimatorController::SetJump);
    c.op("SetRunningJump", &AnimatorController::SetRunningJump);
    c.op("SetDeath", &AnimatorController::SetDeath);
    c.op("SetFall", &AnimatorController::SetFall);
}

void AnimatorController::SetAnimationState(const std::string& parameter, bool condition) {
    // Looked up at every call, so an Animator added later is found; without one, the call logs an
    // error and changes nothing.
    Animator* animator = GetComponent<Animator>();
    if (!animator) {
        Log::Error("AnimatorController on \"" + name() +
                   "\" finds no Animator on its object; add one with a bool parameter \"" +
                   parameter + "\".");
        return;
    }
    animator->SetBool(parameter, condition);
}

}  // namespace siren::actors
