// The mission manager of the gameplay scene. It switches on the saved
// mission's layout and vehicle, runs the mission as numbered phases (`task`),
// decides the outcome and answers the gameplay screens' buttons.
//
// Mission phases (`task`):
//   1 opening (briefing steps in starupBrief)   2 first drive   3 arrival
//   4 second drive (level 8 hunts here)          5 target caught or place reached
//   6 final scene over                           10, 11, 12 failed: citizen hit,
//                                                health or water, time out
// A phase ends by setting `task` and calling OnFadeAnimation; the fade's end
// event (AnimationEvent::AnimationOver) acts on whatever `task` holds then.
//
// Its object is named "Game Manager" and tagged "GameManager"; the other
// mission components find it by either.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "mission/task_value.h"
#include "mission/vehicle_constraints.h"
#include "platform/anim/animation.h"
#include "platform/audio/audio.h"
#include "platform/core/world.h"
#include "platform/spline/spline.h"

namespace siren {

class MeshRenderer;

class GameManager : public Component {
public:
    // Cut-scene camera of level 1.
    struct CameraPath {
        Ref<SplineMover> camSpline;
        ObjectRef wakiTaki_1;  // the walkie-talkie prop; carries a light
        static void Describe(Fields<CameraPath>& f);
    };
    // Cut-scene camera of level 2.
    struct Camera_2_Path {
        Ref<SplineMover> camSpline;
        ObjectRef wakiTaki_2;
        static void Describe(Fields<Camera_2_Path>& f);
    };
    // The kidnappers' van of level 6.
    struct KidnaperVanPath {
        Ref<SplineMover> moveSpline;
        Ref<Animator> door;
        ObjectRef camera;  // rides on the van until it stops
        static void Describe(Fields<KidnaperVanPath>& f);
    };

    // ---- Mission state
    int levelNum = 1;    // replaced by the saved level at creation
    TaskValue task = 1;  // observed: the trace sees every change
    int starupBrief = 1;
    int playerNum = 0;
    int playerHealth = 0;  // environment crashes so far

    // ---- Scene objects of every level
    std::vector<ObjectRef> level;   // element n is mission n's layout; 0 unused
    std::vector<ObjectRef> Player;  // 0 the police car, 1 the second vehicle
    Ref<Animator> policeCarDoor;
    Ref<AudioSource> policeCarSiren;
    ObjectRef Chase_Camera;
    ObjectRef gamePlayUi;
    ObjectRef timer;
    ObjectRef healthBar;  // an Image (fill = health) and a warning Animator
    ObjectRef arrowHead;
    ObjectRef briefingDialog;
    ObjectRef fade;
    ObjectRef levelCompleteScrn;
    ObjectRef levelFailScrn;
    ObjectRef pauseScrn;
    ObjectRef nextBtn;
    ObjectRef helpImg;
    ObjectRef loadingScrn;
    std::string loadingScn;
    std::string mainMenu;
    ObjectRef smoke;            // template
    Ref<AudioSource> mySource;  // found on the own object at the first start
    std::string wakieSound;     // clip name

    // ---- Objects of the current level, found by tag at the first start
    ObjectRef starUp_AnimPos;
    ObjectRef rescue_AnimPos;
    ObjectRef Final_AnimPos;
    ObjectRef marker_1;
    ObjectRef marker_2;
    ObjectRef actor;
    ObjectRef gamePlayObj;

    // ---- Objects of single levels
    ObjectRef actor2, actor3;      // level 8
    ObjectRef landMarker;          // level 6
    ObjectRef kidnaperActor;       // level 6
    Ref<Animator> vanTyre;         // level 6
    CameraPath camPath;            // level 1
    Camera_2_Path cam2Path;        // level 2
    KidnaperVanPath kidnaperPath;  // level 6

    void Prepare() override;  // room for the vehicle's paint
    void Awake() override;    // creation
    void Start() override;    // first start

    void SetDeActiveAll(const std::vector<ObjectRef>& obj);
    void SetObjects(const std::vector<ObjectRef>& obj, int x);

    // ---- Phases
    void Player_GamePlay();
    void OnMissionBriefings();
    void OnFadeAnimation();

    // ---- Way-point events of the cut-scene paths
    void OnNextWayPoint();
    void OnSetSpeed(float speed);
    void OnFuncInvoke(std::string funName);
    void Kidnaper_Stop1();
    void Kidnaper_Objs();
    void setVanSpeed();

    // ---- Cut-scenes
    void OnStartupAnimation();
    void OnRescueactorAnim();
    void OnFinalAnim();

    // ---- Outcomes
    void OnPlayerCollision_Citizen();
    void OnPlayerCollision_Env();
    void OnPlayerCollision_Water();
    void OnPlayerCollision_Actor();
    void OnTimeOut();
    void OnLevelComplete();
    void OnLevelFail();

    // ---- Screens
    void OnPauseBtn();
    void OnResumeBtn();
    void OnHelpBtn();
    void OnHomeBtn();
    void OnRestartBtn();
    void OnNextBtn();

    [[nodiscard]] bool outcomeDecided() const { return once; }
    // Why the mission failed, in words for the fail screen ("" before a failure).
    [[nodiscard]] std::string_view failCause() const;
    // Whether the mission clock has nothing left to count: a failure or a
    // catch has decided the mission (level 8's hunt goes on after its first
    // two catches).
    [[nodiscard]] bool clockStopped() const;
    [[nodiscard]] int catches() const { return countMe; }

private:
    enum class Cause { None, Citizen, Wreck, Water, Time };

    Routine LoadMainMenu();
    Routine OnLoadingScn();

    [[nodiscard]] GameObject* Vehicle() const;
    void FollowVehicle();
    void PointArrowAt(ObjectRef target);
    void SetDoor(int value);
    void PlaceVehicleAt(ObjectRef marker, bool withAngles);
    void HoldVehicle(Constraints constraints);
    void SpawnSmoke();
    void ShowDamage(float health);
    void FailOnHealth();

    int countMe = 0;
    bool once = false;
    Cause cause_ = Cause::None;
    // The vehicle's colours before its first crash.
    std::vector<std::pair<Ref<MeshRenderer>, Color>> paint_;
};

}  // namespace siren
