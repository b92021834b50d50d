// The maker's game-services component: signs the player in when it starts,
// and offers buttons to sign in and out, show the achievements and
// leaderboards screens, unlock and advance achievements and post a score.
// Nothing else in the game calls it. It lives with its scene.
#pragma once

#include <string>

#include "platform/core/world.h"
#include "platform/ui/ui.h"

namespace siren {

class ZentaGS : public Component {
public:
    ObjectRef btnLogin;
    ObjectRef btnLogout;
    Ref<Text> txtStatus;  // shows the status line when set

    void Start() override;

    void Login();
    void Logout();
    void UnlockAchievement(const std::string& gpgsids);
    void IncrementAchievement(const std::string& gpgsid);
    void btnUnlockACH();
    void btnIncrementACH();
    void btnShowACH();
    void btnPostLB();
    void btnShowLB();

    [[nodiscard]] bool waitingForAuth() const { return mWaitingForAuth; }
    [[nodiscard]] const std::string& statusText() const { return mStatusText; }

    static constexpr int64_t kPostedScore = 12345;

private:
    void SetStatus(std::string line);
    void OnSignIn(bool success);
    void ShowSignedIn(bool signedIn);

    bool mWaitingForAuth = false;
    std::string mStatusText = "Ready.";
};

}  // namespace siren
