/*
 * Runs a chain of prompts from one counter, count_. Start shows prompt 0; an operation whose turn
 * it is goes through Step, which hides its prompt, advances the counter and starts the wait that
 * shows the next. Operations out of turn are dropped, not queued.
 */
#include "actors/tutorial.h"

#include <string>

#include "platform/core/log.h"
#include "platform/ui/ui.h"
#include "shell/preferences.h"

namespace siren {

SIREN_COMPONENT(Tutorial) {
    c.field("tutorials", &Tutorial::tutorials);
    c.op("CharacterMove", &Tutorial::CharacterMove);
    c.op("CharacterRotate", &Tutorial::CharacterRotate);
    c.op("PickUpCar", &Tutorial::PickUpCar);
    c.op("GunAimSet", &Tutorial::GunAimSet);
    c.op("ShootFire", &Tutorial::ShootFire);
    c.op("PlayerHealth", &Tutorial::PlayerHealth);
    c.op("MissionHelp", &Tutorial::MissionHelp);
    c.op("MissionKey", &Tutorial::MissionKey);
    c.op("Radar", &Tutorial::Radar);
}

SIREN_COMPONENT(TutorialCanvas) {
    c.field("drive", &TutorialCanvas::drive);
}

void TutorialCanvas::Update() {
    const GameObject* d = drive.get();
    const bool show = d && d->activeInHierarchy();
    // A null `drive` hides the canvas too. Comparing first means SetEnabled runs only on a change.
    if (auto* canvas = GetComponent<Canvas>(); canvas && canvas->enabled() != show)
        canvas->SetEnabled(show);
}

void Tutorial::Start() {
    count_ = 0;
    // A short list is logged but does not stop the tutorial: SetPromptActive skips indexes past
    // its end.
    if (tutorials.size() < size_t(kSteps))
        Log::Error("Tutorial on \"" + name() + "\" has " + std::to_string(tutorials.size()) +
                   " prompts; it needs " + std::to_string(kSteps) + ".");
    SetPromptActive(0, true);
}

void Tutorial::CharacterMove() {
    Log::Info("First Click" + std::to_string(Preferences::Instance().Level()));
    Step(0);
}

void Tutorial::Step(int k) {
    if (Preferences::Instance().Level() != 1 || count_ != k) return;
    SetPromptActive(k, false);
    // Advanced before the wait, so repeating the operation within that second fails the check
    // above. Step(8) makes it 9, equal to kSteps, and the wait then shows nothing.
    count_ = k + 1;
    StartCoroutine(WaitNextMessage(1));
}

Routine Tutorial::WaitNextMessage(int t) {
    co_await WaitForSeconds{double(t)};
    // The prompt of the count reached by then, which a fast second step
    // may have moved past the one this wait was for.
    if (count_ != kSteps) SetPromptActive(count_, true);
}

void Tutorial::SetPromptActive(int index, bool active) {
    if (index < 0 || size_t(index) >= tutorials.size()) return;
    if (GameObject* prompt = tutorials[size_t(index)].get()) prompt->SetActive(active);
}

}  // namespace siren
