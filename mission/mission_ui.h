// The mission-description panel: shows the scene's text for the saved
// current mission, with buttons to close and reopen it.
#pragma once

#include <string>
#include <vector>

#include "platform/core/world.h"
#include "platform/ui/ui.h"

namespace siren {

class MissionUI : public Component {
public:
    Ref<Text> txtMission;
    ObjectRef panelMission;
    std::vector<std::string> missions;  // element 0 describes mission 1

    void Start() override;
    void btnCloseBriefing();
    void btnOpenBriefing();
};

}  // namespace siren
