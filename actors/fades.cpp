/*
 * Runs one frame-by-frame alpha fade and two timed chains that drive the mission manager through a
 * MissionLink. Each chain starts on enable, checks the task once after two seconds, and ends there
 * if the task is a different one.
 */
#include "actors/fades.h"

#include <nlohmann/json.hpp>

#include "platform/core/log.h"
#include "platform/render/render.h"

namespace siren {

SIREN_COMPONENT(FadeCoroutine) {
    c.op("Fade", &FadeCoroutine::StartFade);
}

SIREN_COMPONENT(callFadeAnimation) {
    c.field("gm", &callFadeAnimation::gm);
    c.op("InvokeMe", &callFadeAnimation::InvokeMe);
    c.op("callMe", &callFadeAnimation::callMe);
}

SIREN_COMPONENT(CallFadeAnim_Rescue) {
    c.field("gm", &CallFadeAnim_Rescue::gm);
    c.op("InvokeMe", &CallFadeAnim_Rescue::InvokeMe);
    c.op("callMe", &CallFadeAnim_Rescue::callMe);
}

Routine FadeCoroutine::Fade() {
    // Ten steps of 0.1 in single precision end just below zero, so the
    // last alpha written is about 0.1.
    for (float f = 1.0f; f >= 0; f -= 0.1f) {
        // Looked up in every step because frames pass between them and the renderer may have been
        // removed.
        MeshRenderer* renderer = GetComponent<MeshRenderer>();
        if (!renderer) {
            Log::Error("FadeCoroutine on \"" + name() + "\" has no MeshRenderer to fade.");
            co_return;
        }
        // Only alpha changes; red, green and blue are carried over from the material.
        Color color = renderer->material.color;
        color.a = f;
        renderer->material.color = color;
        co_await NextFrame{};
    }
}

void callFadeAnimation::OnEnable() {
    Invoke("InvokeMe", 2);
}

void callFadeAnimation::InvokeMe() {
    if (gm.task() != 1) return;
    // Stored before the briefing operation runs, as that call carries no argument to name the
    // step.
    gm.SetStarupBrief(3);
    gm.OnMissionBriefings();
    Invoke("callMe", 3);
}

void callFadeAnimation::callMe() {
    gm.OnFadeAnimation();
}

void CallFadeAnim_Rescue::OnEnable() {
    Invoke("InvokeMe", 2);
}

void CallFadeAnim_Rescue::InvokeMe() {
    // The fade therefore comes 2 + 4 = 6 seconds after enabling.
    if (gm.task() == 3) Invoke("callMe", 4);
}

void CallFadeAnim_Rescue::callMe() {
    gm.OnFadeAnimation();
}

}  // namespace siren
