/*
 * Skipping runs on one flag: Skip raises it, and Update speeds up time while it stands, then
 * lowers it as soon as a gameplay, pause, outcome or loading screen, or the open settings panel,
 * ends the cut-scene.
 */
#include "mission/cut_scene_skip.h"

#include "mission/game_manager.h"
#include "shell/mission_results.h"
#include "shell/settings_panel.h"

namespace siren {

SIREN_COMPONENT(CutSceneSkip) {
    c.field("skipButton", &CutSceneSkip::skipButton);
    c.op("Skip", &CutSceneSkip::Skip);
}

namespace {

bool IsOn(const ObjectRef& ref) {
    const GameObject* o = ref.get();
    return o && o->activeInHierarchy();
}

}  // namespace

bool CutSceneSkip::InCutScene(const GameManager& gm) const {
    for (const ObjectRef& screen :
         {gm.gamePlayUi, gm.levelCompleteScrn, gm.levelFailScrn, gm.pauseScrn, gm.loadingScrn})
        if (IsOn(screen)) return false;
    // Opened from the pause screen it hides that screen, and the game stays paused.
    const auto* settings = world().FindObjectOfType<SettingsPanel>();
    return !settings || !settings->isOpen();
}

void CutSceneSkip::Skip() {
    const auto* gm = GetComponent<GameManager>();
    if (gm && InCutScene(*gm) && MissionResults::Instance().Of(gm->levelNum).openingSeen)
        skipping_ = true;
}

void CutSceneSkip::Update() {
    const auto* gm = GetComponent<GameManager>();
    if (!gm) return;
    const bool cutScene = InCutScene(*gm);
    // Comes before the offer and the speed-up, so the frame that shows the drive is already back
    // at normal speed.
    if (skipping_ && !cutScene) {
        skipping_ = false;
        // The drive sets its own time scale; the pause screen keeps its 0.
        if (!IsOn(gm->pauseScrn)) world().SetTimeScale(1);
    }
    const bool offered =
        cutScene && !skipping_ && MissionResults::Instance().Of(gm->levelNum).openingSeen;
    if (GameObject* button = skipButton.get(); button && button->activeSelf() != offered)
        button->SetActive(offered);
    if (offered &&
        (world().input().GetKeyDown(KeyCode::Space) || world().input().GetKeyDown(KeyCode::Return)))
        Skip();
    // Set again on every frame of the skip, last, because events inside the scene set the scale
    // too: a SlowMotion call at 0.5 would otherwise slow the rest of it.
    if (skipping_) world().SetTimeScale(kSkipScale);
}

}  // namespace siren
