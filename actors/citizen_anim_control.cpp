/*
 * Translates the scene's chosen state into the integer the animator controller expects and writes
 * it on enable. The enumeration, the name table and the translation array run in the same order,
 * so a new state has to be added to all three at the same position.
 */
#include "actors/citizen_anim_control.h"

#include <array>

#include "platform/core/log.h"

namespace siren {

SIREN_COMPONENT(CitizenAnimControl) {
    c.field("myAnim", &CitizenAnimControl::myAnim);
    c.field("animParameter", &CitizenAnimControl::animParameter);
    c.field("speed", &CitizenAnimControl::speed);
    c.field("loop", &CitizenAnimControl::loop);
    c.field("animationState", &CitizenAnimControl::animationState);
}

const EnumTable& SirenEnumTable(CitizenAnimControl::myEnum*) {
    // Static because callers receive a reference that must outlive the call.
    static const EnumTable table{
        {"idle", 0},
        {"fall", 1},
        {"wave", 2},
        {"sitting", 3},
        {"death", 4},
        {"runningJump", 5},
        {"standingJump", 6},
        {"idleCheckTime", 7},
        {"idleLeaningWall", 8},
        {"idleSmoking", 9},
        {"idleSexyDance", 10},
        {"idleWipeMouth", 11},
        {"walking", 12},
        {"running", 13},
        {"handWaving", 14},
        {"Injured", 15},
        {"climbing_Ladder", 16},
        {"typing", 17},
        {"talking", 18},
        {"walkTalkingPhone", 19},
        {"chairSitting", 20},
        {"fightingIdle", 21},
    };
    return table;
}

// Examples: idleCheckTime (7) gives 8, idleWipeMouth (11) gives 12, walking (12) gives 7, and from
// running (13) on both numbers agree again.
std::optional<int> CitizenAnimControl::AnimatorValue(myEnum state) {
    // walking sits at 7 in the controllers; the idle variants after it.
    static constexpr std::array<int, 22> kAnimatorValue{0,  1, 2,  3,  4,  5,  6,  8,  9,  10, 11,
                                                        12, 7, 13, 14, 15, 16, 17, 18, 19, 20, 21};
    const int index = int(state);
    // An enum class can hold an integer that none of its names has, so the index is checked before
    // it reaches the array.
    if (index < 0 || index >= int(kAnimatorValue.size())) return std::nullopt;
    return kAnimatorValue[size_t(index)];
}

void CitizenAnimControl::OnEnable() {
    myAnim = GetComponent<Animator>();
    Animator* animator = myAnim.get();
    if (!animator) {
        Log::Error("CitizenAnimControl on \"" + name() +
                   "\" finds no Animator on its object; add one with an integer parameter \"" +
                   animParameter + "\".");
        return;
    }
    animator->speed = speed;
    // With loop off the culling mode stays as the animator already has it.
    if (loop) animator->cullingMode = CullingMode::CullCompletely;
    if (const std::optional<int> value = AnimatorValue(animationState))
        animator->SetInteger(animParameter, *value);
}

}  // namespace siren
