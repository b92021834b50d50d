/*
 * Switches on a light found on or under the prop and hands the world's tween service a rotation
 * shake. A prop without a light still shakes.
 */
#include "mission/walkie_talkie.h"

#include "platform/core/world.h"
#include "platform/render/render.h"
#include "platform/tween/tween.h"

namespace siren {

void RingWalkieTalkie(GameObject& prop, bool looksOnly) {
    if (auto* light = prop.GetComponentInChildren<Light>(true)) light->SetEnabled(true);
    ShakeSettings shake;
    shake.duration = 10;
    shake.strength = Vec3(45);
    shake.vibrato = 10;
    shake.randomness = 45;
    shake.fadeOut = true;
    shake.looksOnly = looksOnly;
    prop.world().Service<Tweens>().ShakeRotation(prop.transform(), shake);
}

}  // namespace siren
