/*
 * Polls the mission manager every frame, adding up driving time while the timer is visible and its
 * clock runs. Once the complete screen appears, the time and health left become a score, which is
 * stored and written to the report.
 */
#include "mission/mission_stats.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <string>

#include "mission/count_down.h"
#include "mission/game_manager.h"
#include "shell/mission_results.h"
#include "shell/preferences.h"

namespace siren {

SIREN_COMPONENT(MissionStats) {
    c.field("report", &MissionStats::report);
}

// With 42.7 seconds left and 80 percent health this gives 10 * 42 + 5 * 80 = 820; negative time
// counts as zero.
int ScoreFor(float secondsLeft, int healthPercent) {
    const int seconds = std::max(0, int(std::floor(secondsLeft)));
    return 10 * seconds + 5 * std::clamp(healthPercent, 0, 100);
}

namespace {

bool IsOn(const ObjectRef& ref) {
    const GameObject* o = ref.get();
    return o && o->activeInHierarchy();
}

std::string Seconds(double s) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f s", s);
    return text;
}

}  // namespace

void MissionStats::Update() {
    auto* gm = GetComponent<GameManager>();
    if (!gm) return;
    if (IsOn(gm->gamePlayUi) && !droveOnce_) {
        droveOnce_ = true;
        MissionResults::Instance().MarkOpeningSeen(gm->levelNum);
    }
    if (IsOn(gm->timer) && !gm->clockStopped()) driveSeconds_ += world().time().deltaTime;
    // The screen can stay up for many frames, so reported_ keeps the score from being added again.
    if (!reported_ && IsOn(gm->levelCompleteScrn)) Complete(*gm);
}

void MissionStats::Complete(GameManager& gm) {
    reported_ = true;
    const GameObject* bar = gm.healthBar.get();
    const Image* health = bar ? bar->GetComponent<Image>() : nullptr;
    // A fill of 0.756 becomes 76; a missing bar or Image counts as 0.
    const int healthPercent = health ? int(std::lround(health->fillAmount() * 100)) : 0;
    const GameObject* timer = gm.timer.get();
    const CountDown* clock = timer ? timer->GetComponent<CountDown>() : nullptr;
    const int score = ScoreFor(clock ? clock->lapTime : 0, healthPercent);
    // The stored score is the sum of every completion's points.
    Preferences& prefs = Preferences::Instance();
    // Comparing with INT_MAX - score avoids signed overflow in the sum, and the total stays at
    // INT_MAX once reached.
    prefs.SetScore(prefs.Score() > INT_MAX - score ? INT_MAX : prefs.Score() + score);
    const MissionCompletion c = MissionResults::Instance().RecordCompletion(
        gm.levelNum, driveSeconds_, healthPercent, score);
    if (Text* t = report.get())
        t->text =
            "Time " + Seconds(c.seconds) + "   Health " + std::to_string(healthPercent) +
            "%   Score " + std::to_string(score) + "\n" +
            (c.newBestTime ? std::string("A new best time!") : "Best time " + Seconds(c.bestTime));
}

}  // namespace siren
