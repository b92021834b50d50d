/*
 * Turns what happens in a mission into achievement and score reports, mostly by looking at the
 * mission's state every frame. Update adds up play time and watches for the result being reported
 * and for the fail screen; a flag lets each be handled once, and a completion goes on to
 * Completed. Reports are sent only while the player is signed in, and are not stored here for
 * later. Play time gathers in unsavedSeconds_ until KeepPlayTime moves it into MissionResults.
 */
#include "services/play_achievements.h"

#include <string>

#include "mission/count_down.h"
#include "mission/game_manager.h"
#include "mission/mission_stats.h"
#include "platform/core/log.h"
#include "platform/gameservices/game_services.h"
#include "services/gpgs_ids.h"
#include "shell/mission_results.h"
#include "shell/preferences.h"

namespace siren {

SIREN_COMPONENT(PlayAchievements) {
    c.field("fastSecondsLeft", &PlayAchievements::fastSecondsLeft);
    c.op("RewardDone", &PlayAchievements::RewardDone);
    c.op("OnContinueAfterFail", &PlayAchievements::OnContinueAfterFail);
}

namespace {

// Asks for the whole hierarchy, so a screen under a switched-off parent counts as off, and so does
// an empty reference.
bool IsOn(const ObjectRef& ref) {
    const GameObject* o = ref.get();
    return o && o->activeInHierarchy();
}

void Logged(const char* what, bool ok) {
    if (!ok) Log::Info(std::string(what) + " was not taken by the game services");
}

constexpr double kNineMinutes = 9 * 60, kFifteenMinutes = 15 * 60;

}  // namespace

// The answer comes in a callback that captures nothing, so it does not depend on this component
// still being there.
void PlayAchievements::Unlock(std::string_view id) {
    if (auto* services = world().FindService<GameServices>(); services && services->IsSignedIn())
        services->ReportProgress(std::string(id), 100.0, [](bool ok) { Logged("An unlock", ok); });
}

// Unlike an unlock, a repeated step counts again, so callers must make sure of one call per event,
// as Update does with its flags.
void PlayAchievements::Increment(std::string_view id) {
    if (auto* services = world().FindService<GameServices>(); services && services->IsSignedIn())
        services->IncrementAchievement(std::string(id), 1, [](bool ok) { Logged("A step", ok); });
}

void PlayAchievements::Start() {
    Unlock(GPGSIds::achievement_play_game);
}

void PlayAchievements::Update() {
    const auto* gm = GetComponent<GameManager>();
    if (!gm) return;
    unsavedSeconds_ += world().time().deltaTime;
    // Stored and pending seconds together, so the total does not jump when KeepPlayTime moves
    // them: 530 stored and 10 pending reach the 540 of nine minutes.
    const double total = MissionResults::Instance().playSeconds() + unsavedSeconds_;
    if (!nine_ && total >= kNineMinutes) nine_ = true, Unlock(GPGSIds::achievement_9_minutes);
    if (!fifteen_ && total >= kFifteenMinutes)
        fifteen_ = true, Unlock(GPGSIds::achievement_15_minutes);
    // A minute's play at a time is kept, so a closed window loses little.
    if (unsavedSeconds_ >= 60) KeepPlayTime();
    const auto* stats = GetComponent<MissionStats>();
    if (!completed_ && stats && stats->reported()) {
        completed_ = true;
        Completed();
    }
    // The fail screen stays up for many frames; without the flag each of them would add a failure.
    if (!failed_ && IsOn(gm->levelFailScrn)) {
        failed_ = true;
        Increment(GPGSIds::achievement_game_over_5_times);
        KeepPlayTime();
    }
}

void PlayAchievements::Completed() {
    const auto* gm = GetComponent<GameManager>();
    KeepPlayTime();
    // One completion advances both counters, the one of two steps and the one of ten.
    Increment(GPGSIds::achievement_plowing_twice);
    Increment(GPGSIds::achievement_eat_carrot);
    switch (gm->levelNum) {
        case 1:
            Unlock(GPGSIds::achievement_complete_training);
            break;
        case 2:
            Unlock(GPGSIds::achievement_grow_sugarcane);
            break;
        case 3:
            Unlock(GPGSIds::achievement_village_1);
            break;
        case 4:
            Unlock(GPGSIds::achievement_eat_crops);
            break;
        case 6:
            Unlock(GPGSIds::achievement_village_2);
            break;
        // Missions 5, 7 and 8 have no unlock of their own, but still count for the steps above and
        // the check of all missions below.
        default:
            break;
    }
    const GameObject* timer = gm->timer.get();
    const auto* clock = timer ? timer->GetComponent<CountDown>() : nullptr;
    // With the default of 60, a lapTime of 60 earns it and 59.9 does not. Without a timer object
    // or its CountDown it is skipped.
    if (clock && clock->lapTime >= fastSecondsLeft) Unlock(GPGSIds::achievement_fast_done);
    // Completions of earlier runs count too. The mission just finished counts only if it was
    // recorded before reported() turned true.
    bool all = true;
    for (int n = 1; n <= MissionResults::kMissions; ++n)
        all = all && MissionResults::Instance().Of(n).completions > 0;
    if (all) Unlock(GPGSIds::achievement_quick_harvester);
    if (auto* services = world().FindService<GameServices>(); services && services->IsSignedIn())
        services->ReportScore(Preferences::Instance().Score(),
                              std::string(GPGSIds::leaderboard_high_score),
                              [](bool ok) { Logged("The score", ok); });
}

void PlayAchievements::RewardDone() {
    Unlock(GPGSIds::achievement_watch_video);
}

void PlayAchievements::OnContinueAfterFail() {
    Unlock(GPGSIds::achievement_continue_1_time);
}

void PlayAchievements::KeepPlayTime() {
    MissionResults::Instance().AddPlayTime(unsavedSeconds_);
    // Reset at once, or the same seconds would be added again next time.
    unsavedSeconds_ = 0;
}

void PlayAchievements::OnDestroy() {
    // Keeps the last part of a minute, which Update has not stored yet.
    KeepPlayTime();
}

}  // namespace siren
