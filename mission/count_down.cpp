#include "mission/count_down.h"

#include <cmath>
#include <string>

#include "mission/game_manager.h"
#include "platform/anim/animation.h"

namespace siren {

void CountDown::OnEnable() {
    lapTime = 100;
}

void CountDown::Update() {
    GameObject* manager = gm.get();
    auto* mission = manager ? manager->GetComponent<GameManager>() : nullptr;
    GameObject* face = clockFiller.get();
    // A decided mission shows the time it was decided at, text and face alike.
    if (mission && mission->clockStopped()) {
        if (auto* run = face ? face->GetComponent<ClipPlayer>() : nullptr; run && run->isPlaying())
            run->Stop();
        return;
    }
    if (lapTime > 0) {
        lapTime -= world().time().deltaTime;
        // The nearest whole second; a count just past zero reads 0, not -0.
        if (Text* t = timeText.get()) t->text = std::to_string(std::lround(lapTime)) + " Sec";
    }
    auto* image = face ? face->GetComponent<Image>() : nullptr;
    if (image && image->fillAmount() < 0.001f && mission)
        mission->OnTimeOut();  // every frame; the manager acts on the first
}

SIREN_COMPONENT(CountDown) {
    c.field("gm", &CountDown::gm);
    c.field("timeText", &CountDown::timeText);
    c.field("clockFiller", &CountDown::clockFiller);
    c.field("lapTime", &CountDown::lapTime);
}

}  // namespace siren
