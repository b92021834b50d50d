// The main menu: one panel at a time (main, mission selection, help, exit
// dialog over the main panel, rate-us), a click for every button, the count
// of menu entries, the store links and quitting.
#pragma once

#include <string>

#include "platform/audio/audio.h"
#include "platform/core/world.h"

namespace siren {

class MainMenuUI : public Component {
public:
    std::string BtnClickClip;
    ObjectRef MainMenu;
    ObjectRef panelLevel;
    ObjectRef helpScreen;
    ObjectRef exit_Panel;
    ObjectRef rate_Us_Panel;

    // Every entry into the menu scene counts as one visit; every eighth
    // visit asks for a rating.
    static constexpr int kRateUsEvery = 8;

    void Start() override;
    void Update() override;

    void btn_Play();
    void btn_help();
    void btn_help_Back();
    void btn_More_Fun();
    void btn_rate_Now();
    void btn_rate_Later();
    void btn_Exit();
    void btn_Exit_Yes();
    void btn_Exit_No();

    void PlaySound();

private:
    void ShowRateUsOnMainPanel();
    void ShowRateUs();

    Ref<AudioSource> srcBtnClick;
    bool rateUsDue_ = false;  // this visit asks for a rating, once the main panel shows
};

}  // namespace siren
