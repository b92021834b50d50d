// A compact gameplay scene for the mission tests: the manager, nine level
// layouts with their seven tagged objects, the two vehicles, the screens, the
// briefing panel, the arrow, the clock and the fade, plus the ad kit with a
// call recorder. Prefs live in a temporary file.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "ads/zenta_sdk.h"
#include "mission/game_manager.h"
#include "platform/anim/animation.h"
#include "platform/core/app_context.h"
#include "platform/ui/ui.h"
#include "tests/support/harness.h"
#include "tests/support/temp_dir.h"

namespace siren::testing {

inline constexpr float kFadeLength = 0.5f;

// One mission layout: the seven objects the manager finds by tag.
struct Layout {
    GameObject* root = nullptr;
    GameObject* starUp = nullptr;  // its animation's events reach an AnimationEvent
    GameObject* rescue = nullptr;
    GameObject* finalSet = nullptr;
    GameObject* marker1 = nullptr;
    GameObject* marker2 = nullptr;
    GameObject* actor = nullptr;
    GameObject* gamePlayObjects = nullptr;
    // Levels 1 to 3: the opening's fade caller (switched on by the test when
    // the opening has shown its first lines) and the arrival set's fader.
    GameObject* fadeCaller = nullptr;
    GameObject* rescueFader = nullptr;
};

class MissionScene {
public:
    // Options for the scene built by Load.
    struct Options {
        bool withAdKit = true;
        int levelElements = 9;
        // Runs once the scene is built (every Awake done), before any Start.
        std::function<void(MissionScene&)> beforeStart = {};
    };

    MissionScene();
    ~MissionScene();

    // Saves `level` as the current mission, loads "GamePlay" and runs the
    // frame in which the manager starts.
    void Load(int level);
    void Load(int level, Options options);

    // Frames until `seconds` of unscaled time have passed.
    void Advance(double seconds) { h.Advance(seconds); }
    void Step(int frames = 1) { h.Step(frames); }
    // Until the briefing panel has hidden itself (or `limit` seconds).
    void UntilBriefingHides(double limit = 10);
    // Until the fade has come (if it has not yet), played and switched itself off.
    void UntilFadeEnds(double limit = 10);
    // Runs until the briefing panel hides; returns the longest text it showed.
    std::string LineUntilHidden(double limit = 10);
    // How often a by-name operation ran (deferred calls, messages, events).
    [[nodiscard]] int Calls(std::string_view op) const;
    // Starts the level and enters its first drive (task 2), briefing done.
    void StartDrive(int level);

    [[nodiscard]] GameManager& gm() const { return *manager_; }
    [[nodiscard]] const Layout& layout(int n) const { return layouts_[size_t(n)]; }
    [[nodiscard]] const Layout& current() const { return layouts_[size_t(manager_->levelNum)]; }
    [[nodiscard]] GameObject* arrowTarget() const;
    [[nodiscard]] const std::string& typed() const;  // the briefing text element
    [[nodiscard]] bool briefingShown() const { return briefing->activeSelf(); }
    [[nodiscard]] float healthFill() const;
    [[nodiscard]] GameObject* actor2() const { return actor2_; }
    [[nodiscard]] GameObject* actor3() const { return actor3_; }
    // Shown copies of the smoke template.
    [[nodiscard]] int smokeCount() const;
    [[nodiscard]] GameObject* firstSmoke() const;

    TempDir dir;
    AppContext app;  // the test's prefs store, closed before its folder goes
    Harness h;
    std::vector<std::string> adCalls;  // "ShowSequence(1)", "HideBanner", ...
    std::vector<std::string> byName;   // every by-name call, in order

    GameObject* car = nullptr;  // Player[0], with the door animator and siren
    GameObject* van = nullptr;  // Player[1]
    GameObject* briefing = nullptr;
    GameObject* briefingText = nullptr;
    GameObject* fade = nullptr;
    GameObject* arrow = nullptr;
    GameObject* timer = nullptr;
    GameObject* clockFace = nullptr;
    GameObject* healthBar = nullptr;
    GameObject* gamePlayUi = nullptr;
    GameObject* chaseCamera = nullptr;
    GameObject* completeScreen = nullptr;
    GameObject* failScreen = nullptr;
    GameObject* pauseScreen = nullptr;
    GameObject* nextButton = nullptr;
    GameObject* helpImage = nullptr;
    GameObject* loadingOverlay = nullptr;
    GameObject* smokeTemplate = nullptr;
    GameObject* landMarker = nullptr;
    GameObject* kidnaper = nullptr;
    GameObject* vanCamera = nullptr;
    GameObject* vanBody = nullptr;  // carries the van's mover, tyres and door
    GameObject* camera1 = nullptr;  // level 1 cut-scene camera
    GameObject* walkie1 = nullptr;
    GameObject* camera2 = nullptr;
    GameObject* walkie2 = nullptr;

private:
    void Build(World& world);

    Options options_;
    GameManager* manager_ = nullptr;
    std::vector<Layout> layouts_;
    GameObject* actor2_ = nullptr;
    GameObject* actor3_ = nullptr;
};

}  // namespace siren::testing
