/*
 * The mission number is settled first, from the test setting or from the saved preferences, and
 * then picks both a spawn point and a layout. Both lookups go through one helper that turns a gap
 * in the scene's arrays into a warning and null, so a missing entry skips its own step and the
 * rest of the start still runs.
 */
#include "mission/level_manager.h"

#include <string>

#include "platform/core/log.h"
#include "shell/preferences.h"

namespace siren {
namespace {

// Element n - 1 of a mission array, or null with a line naming the gap.
GameObject* ForMission(const std::vector<ObjectRef>& list, int mission, const char* field) {
    // The lower bound is tested before the cast, because mission 0 would wrap to a huge index.
    // With three entries, mission 3 reads element 2 and mission 4 gets the warning, as does an
    // entry that holds no object.
    if (mission >= 1 && size_t(mission) <= list.size())
        if (GameObject* o = list[size_t(mission - 1)].get()) return o;
    Log::Warning(std::string("LevelManager: ") + field + " has no object for level " +
                 std::to_string(mission) + " (it holds " + std::to_string(list.size()) +
                 "); set one in the scene.");
    return nullptr;
}

}  // namespace

void LevelManager::Start() {
    Preferences& prefs = Preferences::Instance();
    if (testLevel) {
        curLevel = testLevelNum;
        // Saved as well as kept in curLevel, so later readers of the preferences see the test
        // mission too.
        prefs.SetLevel(testLevelNum);
    } else {
        curLevel = prefs.Level();
    }

    if (GameObject* player = Player.get(); player && respawnPlayer) {
        if (GameObject* spawn = ForMission(playerSpawns, curLevel, "playerSpawns")) {
            player->transform().SetPosition(spawn->transform().position());
            player->transform().SetRotation(spawn->transform().rotation());
        }
    }
    if (GameObject* layout = ForMission(Levels, curLevel, "Levels")) layout->SetActive(true);
    Log::Info("level " + std::to_string(prefs.Level()));
}

SIREN_COMPONENT(LevelManager) {
    c.field("Levels", &LevelManager::Levels);
    c.field("Player", &LevelManager::Player);
    c.field("respawnPlayer", &LevelManager::respawnPlayer);
    c.field("playerSpawns", &LevelManager::playerSpawns);
    c.field("testLevel", &LevelManager::testLevel);
    c.field("testLevelNum", &LevelManager::testLevelNum);
}

}  // namespace siren
