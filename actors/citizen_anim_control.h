// A citizen's animation state, chosen once per enable by writing one integer
// into its animator. The animator controllers were built against the
// integers of AnimatorValue, which differ from the enumeration at 7 to 12.
#pragma once

#include <optional>
#include <string>

#include "platform/anim/animation.h"
#include "platform/core/world.h"

namespace siren {

class CitizenAnimControl : public Component {
public:
    enum class myEnum {
        idle,
        fall,
        wave,
        sitting,
        death,
        runningJump,
        standingJump,
        idleCheckTime,
        idleLeaningWall,
        idleSmoking,
        idleSexyDance,
        idleWipeMouth,
        walking,
        running,
        handWaving,
        Injured,
        climbing_Ladder,
        typing,
        talking,
        walkTalkingPhone,
        chairSitting,
        fightingIdle,
    };

    Ref<Animator> myAnim;  // taken from the own object at every enable
    std::string animParameter = "CitizenAnim";
    float speed = 1;
    bool loop = false;  // cull completely while not visible
    myEnum animationState = myEnum::idle;

    // The animator integer for a state; none for a value outside the table.
    [[nodiscard]] static std::optional<int> AnimatorValue(myEnum state);

    void OnEnable() override;
};

const EnumTable& SirenEnumTable(CitizenAnimControl::myEnum*);

}  // namespace siren
