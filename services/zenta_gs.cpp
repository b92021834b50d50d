/*
 * Connects the scene's sign-in, achievement and leaderboard buttons to the world's GameServices.
 * Start configures the service if needed, activates it and then logs in; the answer arrives later
 * in OnSignIn, which updates the status line and swaps the buttons. The other operations pass a
 * request on to the service, and those that report something log the result.
 */
#include "services/zenta_gs.h"

#include "platform/core/log.h"
#include "platform/gameservices/game_services.h"
#include "services/gpgs_ids.h"

namespace siren {
namespace {

const char* Outcome(bool ok) {
    return ok ? "true" : "false";
}

}  // namespace

void ZentaGS::Start() {
    auto& services = world().Service<GameServices>();
    // A list configured earlier is left alone. Otherwise the current settings are copied and only
    // the achievements and leaderboards replaced, so the rest of them survives.
    if (services.settings().achievements.empty()) {
        GameServicesSettings settings = services.settings();
        GPGSIds::DescribeTo(settings);
        services.Configure(std::move(settings));
    }
    services.Activate();
    Login();
}

// The line is stored and logged even when no Text is set, so statusText() is right without a label
// on screen.
void ZentaGS::SetStatus(std::string line) {
    mStatusText = std::move(line);
    Log::Info(mStatusText);
    if (Text* text = txtStatus.get()) text->text = mStatusText;
}

// Exactly one of the two buttons is meant to show; either may be unset in the scene.
void ZentaGS::ShowSignedIn(bool signedIn) {
    if (GameObject* login = btnLogin.get()) login->SetActive(!signedIn);
    if (GameObject* logout = btnLogout.get()) logout->SetActive(signedIn);
}

void ZentaGS::Login() {
    auto& services = world().Service<GameServices>();
    // Already signed in, for example when the scene is loaded again: no request is made and the
    // status line stays as it was.
    if (services.IsSignedIn()) {
        ShowSignedIn(true);
        return;
    }
    // Raised before the request goes out; OnSignIn lowers it on success and on failure alike.
    mWaitingForAuth = true;
    SetStatus("Authenticating...");
    // The answer comes in a later frame; this component may be gone by then.
    services.Authenticate([self = Ref<ZentaGS>(this)](bool success) {
        if (ZentaGS* gs = self.get()) gs->OnSignIn(success);
    });
}

void ZentaGS::OnSignIn(bool success) {
    mWaitingForAuth = false;
    if (success) {
        SetStatus("Welcome " + world().Service<GameServices>().UserName());
        ShowSignedIn(true);
    } else {
        // The buttons are not touched here, so the player can press login again if it was showing.
        SetStatus("Authentication failed.");
    }
}

void ZentaGS::Logout() {
    SetStatus("Signing out.");
    world().Service<GameServices>().SignOut();
    ShowSignedIn(false);
}

// Reports full progress, 100 percent, in one go. The callback captures nothing, so it can still
// run after this component is gone.
void ZentaGS::UnlockAchievement(const std::string& gpgsids) {
    world().Service<GameServices>().ReportProgress(
        gpgsids, 100.0, [](bool ok) { Log::Info(std::string("Unlocking : ") + Outcome(ok)); });
}

void ZentaGS::IncrementAchievement(const std::string& gpgsid) {
    world().Service<GameServices>().IncrementAchievement(
        gpgsid, 1, [](bool ok) { Log::Info(std::string("incremented : ") + Outcome(ok)); });
}

void ZentaGS::btnUnlockACH() {
    UnlockAchievement(std::string(GPGSIds::achievement_9_minutes));
}

// Each press adds one step; DescribeTo gives this achievement 10 steps, so it takes ten presses
// from zero.
void ZentaGS::btnIncrementACH() {
    IncrementAchievement(std::string(GPGSIds::achievement_eat_carrot));
}

void ZentaGS::btnShowACH() {
    world().Service<GameServices>().ShowAchievementsUI();
}

void ZentaGS::btnPostLB() {
    world().Service<GameServices>().ReportScore(
        kPostedScore, std::string(GPGSIds::leaderboard_high_score),
        [](bool ok) { Log::Info(std::string("posted score : ") + Outcome(ok)); });
}

void ZentaGS::btnShowLB() {
    world().Service<GameServices>().ShowLeaderboardUI();
}

// Scenes and buttons refer to these strings, so renaming one means changing the scene data too.
SIREN_COMPONENT(ZentaGS) {
    c.field("btnLogin", &ZentaGS::btnLogin);
    c.field("btnLogout", &ZentaGS::btnLogout);
    c.field("txtStatus", &ZentaGS::txtStatus);
    c.op("Login", &ZentaGS::Login);
    c.op("Logout", &ZentaGS::Logout);
    c.op("UnlockAchievement", &ZentaGS::UnlockAchievement);
    c.op("IncrementAchievement", &ZentaGS::IncrementAchievement);
    c.op("btnUnlockACH", &ZentaGS::btnUnlockACH);
    c.op("btnIncrementACH", &ZentaGS::btnIncrementACH);
    c.op("btnShowACH", &ZentaGS::btnShowACH);
    c.op("btnPostLB", &ZentaGS::btnPostLB);
    c.op("btnShowLB", &ZentaGS::btnShowLB);
}

}  // namespace siren
