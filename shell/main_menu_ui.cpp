#include "shell/main_menu_ui.h"

#include "ads/zenta_sdk.h"
#include "platform/core/log.h"
#include "platform/net/url_opener.h"
#include "shell/preferences.h"

namespace siren {
namespace {

void Show(const ObjectRef& panel, bool visible) {
    if (panel) panel->SetActive(visible);
}

}  // namespace

void MainMenuUI::Start() {
    srcBtnClick = &gameObject().AddComponent<AudioSource>();
    Show(rate_Us_Panel, false);
    world().Service<Audio>().listenerPaused = false;
    // The gameplay scene's pause leaves the time scale at 0 when it goes home.
    world().SetTimeScale(1);

    Preferences& prefs = Preferences::Instance();
    prefs.IncrementRateUs();

    if (ZentaSdk* ads = ZentaSdk::Instance()) {
        ads->ShowBanner();
        // The loading screen's native ad may still be up.
        ads->HideNative();
    }

    rateUsDue_ = prefs.RateUs() % kRateUsEvery == 0;
    if (rateUsDue_) ShowRateUsOnMainPanel();
}

void MainMenuUI::Update() {
    if (rateUsDue_) ShowRateUsOnMainPanel();
}

// The rating is asked for on the main panel only: a player who pressed play
// before the menu had started must not find it over the mission selection.
// It waits until the main panel is back (from help, the exit dialog or the
// selection's back button).
void MainMenuUI::ShowRateUsOnMainPanel() {
    auto on = [](const ObjectRef& panel) { return panel && panel->activeSelf(); };
    if (!on(MainMenu) || on(panelLevel) || on(helpScreen) || on(exit_Panel)) return;
    rateUsDue_ = false;
    ShowRateUs();
}

void MainMenuUI::ShowRateUs() {
    Log::Info("Rate us: visit " + std::to_string(Preferences::Instance().RateUs()) +
              ", asking for a rating.");
    Show(MainMenu, false);
    Show(rate_Us_Panel, true);
}

void MainMenuUI::btn_Play() {
    PlaySound();
    if (ZentaSdk* ads = ZentaSdk::Instance()) ads->HideBanner();
    Show(MainMenu, false);
    Show(panelLevel, true);
}

void MainMenuUI::btn_help() {
    PlaySound();
    Show(MainMenu, false);
    Show(helpScreen, true);
}

void MainMenuUI::btn_help_Back() {
    PlaySound();
    Show(MainMenu, true);
    Show(helpScreen, false);
}

void MainMenuUI::btn_More_Fun() {
    PlaySound();
    if (ZentaSdk* ads = ZentaSdk::Instance()) OpenUrl(ads->MoreFunURL());
}

void MainMenuUI::btn_rate_Now() {
    PlaySound();
    if (ZentaSdk* ads = ZentaSdk::Instance()) OpenUrl(ads->RateUsURL());
    Show(rate_Us_Panel, false);
    Show(MainMenu, true);
}

void MainMenuUI::btn_rate_Later() {
    PlaySound();
    Show(MainMenu, true);
    Show(rate_Us_Panel, false);
}

void MainMenuUI::btn_Exit() {
    PlaySound();
    Show(exit_Panel, true);
}

void MainMenuUI::btn_Exit_Yes() {
    PlaySound();
    // The app's loop ends on the flag and shuts down in order (store, backends).
    world().application().quitRequested = true;
}

void MainMenuUI::btn_Exit_No() {
    PlaySound();
    Show(exit_Panel, false);
    Show(MainMenu, true);
}

void MainMenuUI::PlaySound() {
    if (!srcBtnClick) return;  // before Start: the source does not exist yet
    srcBtnClick->clip = BtnClickClip;
    srcBtnClick->Play();
}

SIREN_COMPONENT(MainMenuUI) {
    c.field("BtnClickClip", &MainMenuUI::BtnClickClip).sound();
    c.field("MainMenu", &MainMenuUI::MainMenu);
    c.field("panelLevel", &MainMenuUI::panelLevel);
    c.field("helpScreen", &MainMenuUI::helpScreen);
    c.field("exit_Panel", &MainMenuUI::exit_Panel);
    c.field("rate_Us_Panel", &MainMenuUI::rate_Us_Panel);
    c.op("btn_Play", &MainMenuUI::btn_Play);
    c.op("btn_help", &MainMenuUI::btn_help);
    c.op("btn_help_Back", &MainMenuUI::btn_help_Back);
    c.op("btn_More_Fun", &MainMenuUI::btn_More_Fun);
    c.op("btn_rate_Now", &MainMenuUI::btn_rate_Now);
    c.op("btn_rate_Later", &MainMenuUI::btn_rate_Later);
    c.op("btn_Exit", &MainMenuUI::btn_Exit);
    c.op("btn_Exit_Yes", &MainMenuUI::btn_Exit_Yes);
    c.op("btn_Exit_No", &MainMenuUI::btn_Exit_No);
    c.op("PlaySound", &MainMenuUI::PlaySound);
}

}  // namespace siren
