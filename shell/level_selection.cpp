/*
 * Runs the mission panel: Start locks the buttons and prepares a load of nextLevel, and a press
 * saves the mission, drives the preview car and starts that load. The same scene is loaded
 * whichever mission is pressed, so the saved level number is what carries the choice across. cortn
 * holds the prepared routine, and loadPending_ tells whether a started one is still alive;
 * together they decide whether a press needs a new load. Faulty scene data is logged and skipped,
 * so a missing lock or path does not stop the mission from loading.
 */
#include "shell/level_selection.h"

#include "platform/core/log.h"
#include "shell/main_menu_ui.h"
#include "shell/preferences.h"

namespace siren {
namespace {

// The preview car's speed along each mission's path (missions 1 to 8).
constexpr float kPreviewSpeed[8] = {40, 40, 40, 40, 40, 20, 10, 10};

// Raises a flag for as long as a routine's body is alive, whether it runs
// to its end or is stopped with its object.
class PendingFlag {
public:
    // Keeps a reference, so the flag must outlive this object.
    explicit PendingFlag(bool& flag) : flag_(flag) { flag_ = true; }
    ~PendingFlag() { flag_ = false; }
    // A copy would lower the flag when it died, while the routine was still running.
    PendingFlag(const PendingFlag&) = delete;
    PendingFlag& operator=(const PendingFlag&) = delete;

private:
    bool& flag_;
};

}  // namespace

// Mission 1 reads paths[0] and mission 8 paths[7]. The result points into this PoliceCar; a path
// left unset in the scene gives a pointer to an empty string, not null.
const std::string* PoliceCar::PathFor(int levelNum) const {
    const std::string* paths[8] = {&level_1, &level_2, &level_3, &level_4,
                                   &level_5, &level_6, &level_7, &level_8};
    return levelNum >= 1 && levelNum <= 8 ? paths[levelNum - 1] : nullptr;
}

void PoliceCar::Describe(Fields<PoliceCar>& f) {
    f.field("myMove", &PoliceCar::myMove);
    f.field("level_1", &PoliceCar::level_1);
    f.field("level_2", &PoliceCar::level_2);
    f.field("level_3", &PoliceCar::level_3);
    f.field("level_4", &PoliceCar::level_4);
    f.field("level_5", &PoliceCar::level_5);
    f.field("level_6", &PoliceCar::level_6);
    f.field("level_7", &PoliceCar::level_7);
    f.field("level_8", &PoliceCar::level_8);
}

void LevelSelection::Start() {
    world().SetTimeScale(1);
    if (pleaseWait) pleaseWait->SetActive(false);
    for (int i = 0; i < int(levels.size()); ++i) {
        // The index counts from 0 and the unlock level from 1. With LevelUnlock() at 3, indexes 0
        // to 2 are open and index 3 is the first one locked.
        const bool locked = i > Preferences::Instance().LevelUnlock() - 1;
        ShowLock(i, locked);
    }
    // Only prepared here; btnSelectLevel starts it.
    cortn = LoadNxtScn(nextLevel);
}

// The index must lie within levels, as it does in Start's loop.
void LevelSelection::ShowLock(int index, bool locked) {
    Button* button = levels[size_t(index)].get();
    if (!button) {
        Log::Error("LevelSelection on \"" + name() + "\": levels[" + std::to_string(index) +
                   "] names no button; set it in the scene.");
        return;
    }
    // Done before the lock is looked up, so a locked mission cannot be pressed even if its lock
    // picture is missing.
    button->SetEnabled(!locked);
    GameObject* lock = button->gameObject().FindChild("lock");
    if (!lock) {
        Log::Error("LevelSelection: mission button \"" + button->name() +
                   "\" has no child \"lock\"; add one with an Image.");
        return;
    }
    if (!locked) {
        lock->SetActive(false);
        return;
    }
    // The lock object keeps the active state the scene gave it; only its picture is chosen here.
    if (Image* image = lock->GetComponent<Image>()) {
        image->sprite = LockSpriteFor(index);
    } else {
        Log::Error("LevelSelection: the \"lock\" of \"" + button->name() + "\" has no Image.");
    }
}

// With multipleLocks set and five pictures, index 4 takes the last one, while index 5 logs an
// error and falls back to lockSprite. The reference is to a member, so it holds only as long as
// the component and its lists are unchanged.
const std::string& LevelSelection::LockSpriteFor(int index) const {
    if (!multipleLocks) return lockSprite;
    if (index < int(multipleLockSprite.size())) return multipleLockSprite[size_t(index)];
    Log::Error("LevelSelection: multipleLockSprite has no picture for button " +
               std::to_string(index) + "; it shows lockSprite. Give it one entry per level.");
    return lockSprite;
}

void LevelSelection::btnSelectLevel(int levelNum) {
    PlaySound();
    // Saved first, so leaving the app from here on keeps the choice.
    Preferences::Instance().SetLevel(levelNum);
    // Returns early when the preview cannot run; the load below goes ahead regardless.
    DrivePreview(levelNum);
    // One load for any number of presses; a load stopped with the panel
    // (hidden during its wait) is replaced, so a press always leads somewhere.
    if (!cortn.prepared() && !loadPending_) cortn = LoadNxtScn(nextLevel);
    cortn.StartOn(*this);
}

void LevelSelection::DrivePreview(int levelNum) {
    const std::string* path = police.PathFor(levelNum);
    // Lets only missions 1 to 8 through, which also keeps the kPreviewSpeed index in range:
    // mission 6 reads entry 5, a speed of 20.
    if (!path) return;
    // Path and mover are both checked before the car is touched, so a failed check leaves it as it
    // was.
    if (!world().Service<SplinePaths>().Find(*path)) {
        Log::Error("LevelSelection: no path named \"" + *path + "\" for mission " +
                   std::to_string(levelNum) + "; the preview car stays put. Check police.level_" +
                   std::to_string(levelNum) + ".");
        return;
    }
    SplineMover* mover = police.myMove.get();
    if (!mover) {
        Log::Error(
            "LevelSelection: police.myMove names no SplineMover; the preview car stays put.");
        return;
    }
    mover->SetPath(*path);
    mover->StartMove();
    mover->ChangeSpeed(kPreviewSpeed[levelNum - 1]);
}

void LevelSelection::btn_back() {
    PlaySound();
    if (mainMenu) mainMenu->SetActive(true);
    // Hiding the panel stops a load still in its wait. PendingFlag then lowers loadPending_, and
    // the next mission press prepares a fresh load.
    if (levelSelection) levelSelection->SetActive(false);
}

// The click belongs to the main menu, so it is looked up for each press; without one only the
// sound is lost.
void LevelSelection::PlaySound() {
    if (MainMenuUI* menu = world().FindObjectOfType<MainMenuUI>()) {
        menu->PlaySound();
    } else {
        Log::Warning("LevelSelection: no MainMenuUI in the scene to play the click.");
    }
}

// The scene name is taken by value because the routine outlives the call: its own copy stays valid
// across both waits, even if nextLevel changes.
Routine LevelSelection::LoadNxtScn(std::string scene) {
    // Declared first, so the flag covers the wait and the load that follows.
    PendingFlag pending(loadPending_);
    co_await WaitForSeconds{4};
    co_await world().LoadSceneAsync(scene);
}

SIREN_COMPONENT(LevelSelection) {
    c.field("nextLevel", &LevelSelection::nextLevel);
    c.field("pleaseWait", &LevelSelection::pleaseWait);
    c.field("mainMenu", &LevelSelection::mainMenu);
    c.field("levelSelection", &LevelSelection::levelSelection);
    c.field("levels", &LevelSelection::levels);
    c.field("lockSprite", &LevelSelection::lockSprite);
    c.field("multipleLocks", &LevelSelection::multipleLocks);
    c.field("multipleLockSprite", &LevelSelection::multipleLockSprite);
    c.field("police", &LevelSelection::police);
    c.op("btnSelectLevel", &LevelSelection::btnSelectLevel);
    c.op("btn_back", &LevelSelection::btn_back);
    c.op("PlaySound", &LevelSelection::PlaySound);
}

}  // namespace siren
