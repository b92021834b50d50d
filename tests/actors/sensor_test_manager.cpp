/*
 * Registers the manager's fields and operations under text names, the way by which code that does
 * not know this type can reach them. The strings must match what the sensors ask for, so renaming
 * one here breaks that lookup without a compile error.
 */
#include "tests/actors/sensor_scene.h"

namespace siren::testing {

SIREN_COMPONENT(SensorTestManager) {
    c.field("levelNum", &SensorTestManager::levelNum);
    c.field("task", &SensorTestManager::task);
    c.field("playerNum", &SensorTestManager::playerNum);
    c.field("Player", &SensorTestManager::Player);
    c.op("OnPlayerCollision_Citizen", &SensorTestManager::OnPlayerCollision_Citizen);
    c.op("OnPlayerCollision_Env", &SensorTestManager::OnPlayerCollision_Env);
    c.op("OnPlayerCollision_Water", &SensorTestManager::OnPlayerCollision_Water);
    c.op("OnPlayerCollision_Actor", &SensorTestManager::OnPlayerCollision_Actor);
    c.op("OnMissionBriefings", &SensorTestManager::OnMissionBriefings);
    c.op("OnFadeAnimation", &SensorTestManager::OnFadeAnimation);
}

}  // namespace siren::testing
