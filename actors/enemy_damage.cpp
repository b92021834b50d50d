/*
 * Starts a shake burst on the enemy in each frame at time scale 1 and publishes when the trembling
 * begins or ends. The bursts share damageTime, so Update can end them all by setting it to 0.
 */
#include "actors/enemy_damage.h"

#include "platform/core/log.h"
#include "platform/core/trace_events.h"

namespace siren {

void EnemyDamage::Trembling(bool on) {
    if (on == trembling_) return;
    trembling_ = on;
    if (GameObject* target = enemy.get()) Publish(world(), EnemyTrembled{target->name(), on});
}

SIREN_COMPONENT(EnemyDamage) {
    c.field("enemy", &EnemyDamage::enemy);
    c.field("damageTime", &EnemyDamage::damageTime);
    c.field("shakeRange", &EnemyDamage::shakeRange);
}

void EnemyDamage::Update() {
    const float scale = world().timeScale();
    Trembling(scale == 1.0f && enemy);
    if (scale == 1.0f) {
        if (enemy) {
            StartCoroutine(ShakeBurst());
        } else if (!warnedNoEnemy_) {
            warnedNoEnemy_ = true;
            Log::Error("EnemyDamage on \"" + name() + "\" has no enemy to shake; set its enemy.");
        }
    }
    // A value set in a scene lasts only until the first Update.
    damageTime = scale == 0.0f ? 0.0f : 0.1f;
}

void EnemyDamage::OnDisable() {
    Trembling(false);
}

Routine EnemyDamage::ShakeBurst() {
    if (world().timeScale() != 1.0f) co_return;
    float elapsed = 0;
    const Quat captured = enemy->transform().rotation();
    while (true) {
        // Looked up again at every step, since the enemy may be gone after a frame's wait.
        GameObject* target = enemy.get();
        if (!target) co_return;
        // With frames of 0.03 s a burst twists at 0, 0.03, 0.06 and 0.09, then puts the captured
        // rotation back at 0.12.
        if (!(elapsed < damageTime)) {
            target->transform().SetRotation(captured);
            co_return;
        }
        elapsed += world().time().deltaTime;
        const float z = world().LooksRandomValue() * shakeRange - shakeRange * 0.5f;
        // The captured quaternion's components serve as the angles: the
        // tremble stays near the zero orientation instead of drifting.
        target->transform().SetEulerAngles({captured.x, captured.y, captured.z + z});
        co_await NextFrame{};
    }
}

}  // namespace siren
