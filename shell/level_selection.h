// The mission selection, a panel of the main menu: one button per mission,
// the missions beyond the unlocked ones locked, and a chosen mission saved,
// previewed by the menu's police car and, four seconds later, loaded.
#pragma once

#include <string>
#include <vector>

#include "platform/core/world.h"
#include "platform/spline/spline.h"
#include "platform/ui/ui.h"
#include "shell/prepared_routine.h"

namespace siren {

// The preview car: its path mover and the names of its path for each mission.
struct PoliceCar {
    Ref<SplineMover> myMove;
    std::string level_1, level_2, level_3, level_4, level_5, level_6, level_7, level_8;

    // The path name for a mission (1 to 8), or null for any other number.
    [[nodiscard]] const std::string* PathFor(int levelNum) const;
    static void Describe(Fields<PoliceCar>& f);
};

class LevelSelection : public Component {
public:
    std::string nextLevel;
    ObjectRef pleaseWait;
    ObjectRef mainMenu;
    ObjectRef levelSelection;
    std::vector<Ref<Button>> levels;
    std::string lockSprite;
    bool multipleLocks = false;
    std::vector<std::string> multipleLockSprite;
    PoliceCar police;

    void Start() override;

    void btnSelectLevel(int levelNum);
    void btn_back();
    void PlaySound();
    Routine LoadNxtScn(std::string scene);

private:
    void ShowLock(int index, bool locked);
    void DrivePreview(int levelNum);
    const std::string& LockSpriteFor(int index) const;

    PreparedRoutine cortn;
    bool loadPending_ = false;  // a started load that has not ended yet
};

}  // namespace siren
