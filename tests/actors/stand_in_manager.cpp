#include "tests/actors/stand_in_manager.h"

namespace siren::testing {

SIREN_COMPONENT(StandInManager) {
    c.field("levelNum", &StandInManager::levelNum);
    c.field("task", &StandInManager::task);
    c.field("starupBrief", &StandInManager::starupBrief);
    c.op("OnMissionBriefings", &StandInManager::OnMissionBriefings);
    c.op("OnFadeAnimation", &StandInManager::OnFadeAnimation);
}

}  // namespace siren::testing
