/*
 * The panel opens at the start and its text is chosen once, from the mission number saved at that
 * moment. The two buttons afterwards change just the panel's visibility, so reopening it shows the
 * same text.
 */
#include "mission/mission_ui.h"

#include "platform/core/log.h"
#include "shell/preferences.h"

namespace siren {

void MissionUI::Start() {
    if (GameObject* panel = panelMission.get()) panel->SetActive(true);
    const int mission = Preferences::Instance().Level();
    // With five texts, missions 1 to 5 pass and mission 6 gets the warning. The early return
    // leaves the panel open with the text it already had.
    if (mission < 1 || size_t(mission) > missions.size()) {
        Log::Warning("MissionUI: no description for level " + std::to_string(mission) +
                     " (missions holds " + std::to_string(missions.size()) +
                     "); add one per mission in the scene.");
        return;
    }
    if (Text* t = txtMission.get()) t->text = missions[size_t(mission - 1)];
}

void MissionUI::btnCloseBriefing() {
    if (GameObject* panel = panelMission.get()) panel->SetActive(false);
}

void MissionUI::btnOpenBriefing() {
    if (GameObject* panel = panelMission.get()) panel->SetActive(true);
}

SIREN_COMPONENT(MissionUI) {
    c.field("txtMission", &MissionUI::txtMission);
    c.field("panelMission", &MissionUI::panelMission);
    c.field("missions", &MissionUI::missions);
    c.op("btnCloseBriefing", &MissionUI::btnCloseBriefing);
    c.op("btnOpenBriefing", &MissionUI::btnOpenBriefing);
}

}  // namespace siren
