/*
 * Writes the texts of the mission cards and keeps each card's locked tap in step with its button.
 * OnEnable fills the labels whenever the panel comes on, so a new best time shows on return, and
 * Update follows the buttons from then on. Cards are matched by position in LevelSelection's list:
 * element 0 is mission 1.
 */
#include "shell/mission_cards.h"

#include <cstdio>

#include "shell/level_selection.h"
#include "shell/mission_results.h"

namespace siren {

SIREN_COMPONENT(MissionCards) {
    c.field("names", &MissionCards::names);
    c.field("hint", &MissionCards::hint);
    c.op("btnLockedMission", &MissionCards::btnLockedMission);
}

std::string MissionCards::CardText(int levelNum) const {
    std::string text = std::to_string(levelNum) + ". ";
    // Number 0 gives -1, which as size_t lies past any list, so it falls back to "Mission" just as
    // a number beyond the names does.
    text += size_t(levelNum - 1) < names.size() ? names[size_t(levelNum - 1)] : "Mission";
    const MissionRecord& r = MissionResults::Instance().Of(levelNum);
    if (r.completions == 0) return text + "\nNot yet completed";
    char best[32];
    std::snprintf(best, sizeof best, "\nBest %.1f s", r.bestTime);
    return text + best;
}

void MissionCards::OnEnable() {
    // Clears the hint left from the last time the panel was open.
    if (Text* t = hint.get()) t->text = "";
    const auto* selection = GetComponent<LevelSelection>();
    if (!selection) return;
    for (size_t i = 0; i < selection->levels.size(); ++i) {
        Button* card = selection->levels[i].get();
        GameObject* label = card ? card->gameObject().FindChild("Label") : nullptr;
        if (Text* t = label ? label->GetComponent<Text>() : nullptr) t->text = CardText(int(i) + 1);
    }
}

void MissionCards::Update() {
    // A card's locked tap stands over it exactly while its own button is off.
    const auto* selection = GetComponent<LevelSelection>();
    if (!selection) return;
    for (const Ref<Button>& ref : selection->levels) {
        const Button* card = ref.get();
        GameObject* tap = card ? card->gameObject().FindChild("Locked Tap") : nullptr;
        // Equal states mean the two are out of step, so SetActive is called only on a change and
        // not every frame.
        if (tap && tap->activeSelf() == card->enabled()) tap->SetActive(!card->enabled());
    }
}

void MissionCards::btnLockedMission(int levelNum) {
    Text* t = hint.get();
    if (!t) return;
    t->text = levelNum <= 1
                  ? "Mission 1 is always open."
                  : "Mission " + std::to_string(levelNum) + " opens when you complete mission " +
                        std::to_string(levelNum - 1) + ".";
}

}  // namespace siren
