// The achievements that play earns, on the mission manager's object: a
// mission started, the training (mission 1) and each named mission
// completed, completions counted, a quick finish, failures counted, a
// failed mission tried again, a video watched to its end (the ad kit's
// "RewardDone" to the manager's object), and 9 and 15 minutes of play over
// every game. After each completion the stored score goes to the
// leaderboard. Unlocking one twice changes nothing, so nothing here is
// remembered but the play time (in the mission results).
#pragma once

#include <string_view>

#include "platform/core/world.h"

namespace siren {

class PlayAchievements : public Component {
public:
    float fastSecondsLeft = 60;  // on the clock at a completion, for the quick-finish one

    void Start() override;
    void Update() override;
    void OnDestroy() override;

    // By name: the ad kit after a rewarded video, the fail screen's restart.
    void RewardDone();
    void OnContinueAfterFail();

private:
    void Unlock(std::string_view id);
    void Increment(std::string_view id);
    void Completed();
    void KeepPlayTime();

    double unsavedSeconds_ = 0;
    bool completed_ = false, failed_ = false;
    bool nine_ = false, fifteen_ = false;
};

}  // namespace siren
