// The mission clock: counts 100 seconds down on a text read-out and reports
// the time-out once the clock face's fill has run out. Only the face ends the
// mission; the text is a read-out.
#pragma once

#include "platform/core/world.h"
#include "platform/ui/ui.h"

namespace siren {

class CountDown : public Component {
public:
    ObjectRef gm;  // the mission manager's object
    Ref<Text> timeText;
    ObjectRef clockFiller;  // carries the clock-face Image
    float lapTime = 100;    // seconds left; 100 again at every enable

    void OnEnable() override;
    void Update() override;
};

}  // namespace siren
