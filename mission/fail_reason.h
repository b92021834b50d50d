// The fail screen's own line saying why the mission failed: the briefing
// panel types its line too, but the fade cuts it short.
#pragma once

#include "platform/core/world.h"
#include "platform/ui/ui.h"

namespace siren {

class FailReason : public Component {
public:
    ObjectRef gm;  // the mission manager's object
    Ref<Text> reason;

    // The screen is switched on by the failure itself, so its cause is known.
    void OnEnable() override;
};

}  // namespace siren
