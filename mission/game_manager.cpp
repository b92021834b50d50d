/*
 * Runs a mission as a chain of phases held in task. Each phase method shows and hides its objects,
 * places the vehicle, and sets the task that is to follow; when the fade switched on by
 * OnFadeAnimation ends, AnimationEvent::AnimationOver reads task and calls the next phase here.
 * The briefing panel picks its line by task as well, so the order of a task assignment and an
 * OnMissionBriefings call decides which line is typed. Collisions and the time-out decide the
 * outcome, with once and cause_ holding the first failure, and the same fade then leads to the
 * complete or fail screen.
 */
#include "mission/game_manager.h"

#include <algorithm>
#include <string>

#include "ads/zenta_sdk.h"
#include "mission/arrow_head.h"
#include "mission/walkie_talkie.h"
#include "platform/core/host.h"
#include "platform/core/log.h"
#include "platform/render/render.h"
#include "platform/ui/ui.h"
#include "shell/preferences.h"
#include "vehicle/chase_camera.h"

namespace siren {
namespace {

// Passes over an empty reference, so one phase method can serve levels that lack some of the
// objects it names.
void SetActive(ObjectRef object, bool active) {
    if (GameObject* o = object.get()) o->SetActive(active);
}

// Null stands for a missing object and a missing component alike, so callers need a single test.
template <class T>
T* ComponentOf(ObjectRef object) {
    GameObject* o = object.get();
    return o ? o->GetComponent<T>() : nullptr;
}

void SetMoverSpeed(ObjectRef object, float speed) {
    if (auto* mover = ComponentOf<SplineMover>(object)) mover->ChangeSpeed(speed);
}

void SetMoverSpeed(Ref<SplineMover> mover, float speed) {
    if (mover) mover->ChangeSpeed(speed);
}

// 10 is a hit citizen, 11 a wreck or water, 12 the time-out; AnimationOver answers all three with
// OnLevelFail.
bool IsFailureTask(int task) {
    return task == 10 || task == 11 || task == 12;
}

void SetStruck(ObjectRef figure) {
    if (auto* animator = ComponentOf<Animator>(figure)) animator->SetInteger("CitizenAnim", 4);
}

}  // namespace

// ---------------------------------------------------------------- set-up

void GameManager::SetDeActiveAll(const std::vector<ObjectRef>& obj) {
    for (const ObjectRef& o : obj) SetActive(o, false);
}

// The number is used as the index without a shift: mission 1 switches on element 1 of level, while
// playerNum 0 switches on the first element of Player. A list with fewer than two elements has no
// fallback, and then a number that misses switches nothing on.
void GameManager::SetObjects(const std::vector<ObjectRef>& obj, int x) {
    // A saved number that fits no element falls back to element 1, whichever
    // side it misses on.
    if (x >= 0 && size_t(x) < obj.size()) {
        SetActive(obj[size_t(x)], true);
        return;
    }
    if (obj.size() > 1) SetActive(obj[1], true);
    Log::Info("Level is not set in the inspector");
}

// Room for the paint of whichever vehicle the mission drives.
void GameManager::Prepare() {
    // Takes the largest count, not the sum, since paint_ holds one vehicle's renderers: with 12 on
    // the car and 20 on the van it reserves 20. The first crash then fills the list in ShowDamage
    // without growing it in the middle of a drive.
    size_t most = 0;
    for (const ObjectRef& ref : Player) {
        size_t count = 0;
        if (const GameObject* o = ref.get())
            o->VisitComponentsInChildren<MeshRenderer>(true, [&count](MeshRenderer&) { ++count; });
        most = std::max(most, count);
    }
    paint_.reserve(most);
}

void GameManager::Awake() {
    task.ReportTo(world());
    // Everything goes off first, so whatever the scene was saved with, just one vehicle comes on
    // here and one level in Start.
    SetDeActiveAll(level);
    SetDeActiveAll(Player);
    levelNum = Preferences::Instance().Level();
    // A stored level outside 1 to 8 leaves playerNum as it was loaded and no vehicle switched on.
    if (levelNum < 1 || levelNum > 8) return;
    // Levels 5 and 7 are driven in the van, Player[1]; the others in the police car, Player[0].
    // The siren, the door and the wording of a wreck all go by this number.
    playerNum = (levelNum == 5 || levelNum == 7) ? 1 : 0;
    SetObjects(Player, playerNum);
}

void GameManager::Start() {
    // OnPauseBtn sets the scale to 0, and leaving by OnHomeBtn or OnRestartBtn does not put it
    // back, so each mission starts by setting it to 1.
    world().SetTimeScale(1);
    if (policeCarSiren) policeCarSiren->volume = 0;
    SetObjects(level, levelNum);
    mySource = GetComponent<AudioSource>();

    World& w = world();
    // The tags are looked up once the level is on and before the loop below hides the objects;
    // from then on the phases show and hide them through these references.
    starUp_AnimPos = w.FindWithTag("StarUpAnimPos");
    rescue_AnimPos = w.FindWithTag("RescueAnimPos");
    Final_AnimPos = w.FindWithTag("Final_AnimPos");
    marker_1 = w.FindWithTag("Marker_Target_1");
    marker_2 = w.FindWithTag("Marker_Target_2");
    actor = w.FindWithTag("Actor");
    gamePlayObj = w.FindWithTag("GamePlayObjects");

    for (ObjectRef o :
         {arrowHead, loadingScrn, actor, gamePlayUi, Chase_Camera, rescue_AnimPos, Final_AnimPos,
          briefingDialog, marker_1, marker_2, timer, gamePlayObj, helpImg})
        SetActive(o, false);

    FollowVehicle();
    if (levelNum == 8) {
        // Level 8 has no opening and goes straight into the drive. The task must be 2 before the
        // call, because Player_GamePlay chooses markers, arrow and briefing by it.
        task = 2;
        Player_GamePlay();
        SetActive(actor, true);
        SetActive(starUp_AnimPos, false);
    } else {
        OnStartupAnimation();
    }

    if (ZentaSdk* ads = ZentaSdk::Instance()) {
        ads->ShowSequence(1);
        ads->HideBanner();
    }
}

// ---------------------------------------------------------------- helpers

GameObject* GameManager::Vehicle() const {
    // Both the number and the list are fields that scene data can set, so the index is checked;
    // callers take null as nothing to drive and do no work.
    if (playerNum < 0 || size_t(playerNum) >= Player.size()) return nullptr;
    return Player[size_t(playerNum)].get();
}

// The camera follows whichever vehicle this mission drives, the van too.
void GameManager::FollowVehicle() {
    if (auto* chase = ComponentOf<ChaseCamera>(Chase_Camera)) chase->target = Vehicle();
}

void GameManager::PointArrowAt(ObjectRef target) {
    // The reference is stored even while the arrow is hidden, so a target may be set before or
    // after the arrow is shown. An empty one leaves the arrow standing still with its last
    // reading.
    if (auto* arrow = ComponentOf<ArrowHead>(arrowHead)) arrow->target = target;
}

// Only the police car has the door animator.
void GameManager::SetDoor(int value) {
    if (policeCarDoor) policeCarDoor->SetInteger("policeCarDoor", value);
}

void GameManager::PlaceVehicleAt(ObjectRef marker, bool withAngles) {
    GameObject* vehicle = Vehicle();
    GameObject* m = marker.get();
    if (!vehicle || !m) return;
    // Local values are copied as they are, so the vehicle lands on the marker only if the parents
    // of both share one frame. With withAngles false it keeps its own heading.
    vehicle->transform().SetLocalPosition(m->transform().localPosition());
    if (withAngles) vehicle->transform().SetLocalEulerAngles(m->transform().localEulerAngles());
}

void GameManager::HoldVehicle(Constraints constraints) {
    if (GameObject* vehicle = Vehicle()) SetVehicleConstraints(*vehicle, constraints);
}

void GameManager::SpawnSmoke() {
    GameObject* vehicle = Vehicle();
    GameObject* original = smoke.get();
    if (!vehicle || !original) return;
    // The template is usually kept switched off in the scene; its copy shows.
    world()
        .Instantiate(*original, vehicle->transform().position(), Quat{1, 0, 0, 0})
        .SetActive(true);
}

// The paint darkens as health goes, so the car itself shows its crashes: at
// an empty bar it is at 40 % of its colour.
void GameManager::ShowDamage(float health) {
    GameObject* vehicle = Vehicle();
    if (!vehicle) return;
    // The first call records the colours before anything is darkened, and every later call scales
    // from that record. Scaling the current colour instead would compound, and the car would turn
    // black after a number of hits.
    if (paint_.empty())
        vehicle->VisitComponentsInChildren<MeshRenderer>(
            true, [this](MeshRenderer& r) { paint_.emplace_back(&r, r.material.color); });
    // Full health gives a factor of 1, half gives 0.4 + 0.6 * 0.5 = 0.7, and an empty bar 0.4.
    // Alpha is left out of the scaling, so the paint does not turn transparent.
    const float k = 0.4f + 0.6f * std::clamp(health, 0.0f, 1.0f);
    for (const auto& [ref, clean] : paint_)
        if (MeshRenderer* r = ref.get())
            r->material.color = {clean.r * k, clean.g * k, clean.b * k, clean.a};
}

// Health and water failures show their line two seconds in.
void GameManager::FailOnHealth() {
    // Task turns 11 at once although the line comes at 2 seconds, so the panel finds the failure's
    // task when it opens, and the fade started at 4 seconds ends in OnLevelFail. Callers set once
    // and cause_ first.
    Invoke("OnMissionBriefings", 2);
    task = 11;
    Invoke("OnFadeAnimation", 4);
}

// ---------------------------------------------------------------- phases

void GameManager::Player_GamePlay() {
    // The part down to the task test is shared by all drives: it brings up clock, controls, arrow
    // and chase camera and clears the cut-scene sets. Task 2 is the first drive, task 4 the one
    // after the rescue scene or, in level 5, straight after the opening.
    world().Service<Audio>().listenerVolume = 1;
    SetActive(timer, true);
    SetActive(gamePlayUi, true);
    world().SetTimeScale(1);
    SetActive(arrowHead, true);
    FollowVehicle();
    SetActive(Chase_Camera, true);
    SetActive(starUp_AnimPos, false);
    SetActive(rescue_AnimPos, false);

    if (task == 2) {
        OnMissionBriefings();
        SetActive(gamePlayObj, true);
        if (levelNum == 8) {
            SetActive(actor, true);
            PointArrowAt(actor);
        } else if (levelNum == 7) {
            // Level 7 takes the markers in the opposite order: it starts at marker_1, drives to
            // marker_2, and returns to marker_1 in task 4.
            SetActive(marker_2, true);
            SetActive(marker_1, false);
            PointArrowAt(marker_2);
        } else {
            SetActive(marker_1, true);
            SetActive(marker_2, false);
            PointArrowAt(marker_1);
        }
        // Replaces the target set just above: in these two levels the arrow follows the actor,
        // though marker_1 stays on.
        if (levelNum == 4 || levelNum == 6) PointArrowAt(actor);
        if (playerNum == 0) {
            if (policeCarSiren) policeCarSiren->volume = 1;
            SetDoor(0);
        }
    } else if (task == 3) {
        // Leaves before the release at the end, so a vehicle held by a cut-scene stays held.
        return;
    } else if (task == 4) {
        if (levelNum == 6) {
            // The second drive of level 6 starts at marker_2; only the position is taken, so the
            // vehicle keeps its heading.
            GameObject* vehicle = Vehicle();
            if (vehicle && marker_2)
                vehicle->transform().SetLocalPosition(marker_2->transform().localPosition());
        } else if (levelNum == 4) {
            SetActive(actor, false);
        }
        // Asked for while task is still 4. Level 3 then moves on to 5 at once, and with 5 the end
        // of a fade runs OnFinalAnim.
        OnMissionBriefings();
        // After the panel has taken the task-4 line.
        if (levelNum == 3) task = 5;
        SetActive(gamePlayObj, true);
        SetActive(arrowHead, true);
        switch (levelNum) {
            case 1:
            case 2:
                // The tag is searched again here instead of using actor, so the arrow gets
                // whichever object carries it at this moment.
                PointArrowAt(world().FindWithTag("Actor"));
                SetActive(marker_2, false);
                break;
            case 3:
            case 4:
                SetActive(marker_1, false);
                SetActive(marker_2, true);
                PointArrowAt(marker_2);
                break;
            case 5:  // the arrow keeps its target
                SetActive(marker_1, false);
                SetActive(marker_2, true);
                break;
            case 6:
                PointArrowAt(actor);
                SetActive(landMarker, true);
                break;
            case 7:
                SetActive(marker_1, true);
                SetActive(marker_2, false);
                PointArrowAt(marker_1);
                break;
            case 8:  // the hunt goes on as it was
                return;
            default:
                break;
        }
        SetActive(Chase_Camera, true);
        if (playerNum == 0) SetDoor(0);
    }

    // Lifts the hold set by OnStartupAnimation or OnRescueactorAnim. It comes last, after level 6
    // has moved the vehicle; without it the drive would begin with a vehicle that cannot move off.
    HoldVehicle(Constraints::None);
    if (ZentaSdk* ads = ZentaSdk::Instance()) ads->HideBanner();
}

// An active panel is still typing its line; it hides itself when done.
void GameManager::OnMissionBriefings() {
    SetActive(briefingDialog, true);
}

void GameManager::OnFadeAnimation() {
    // What follows depends on the task at the end of the fade, not at this call, so a method may
    // schedule the fade first and set task afterwards.
    SetActive(fade, true);
}

// ---------------------------------------------------------------- way points

void GameManager::OnNextWayPoint() {
    // Only levels 1 and 2 have a camera path with a ringing prop; in any other level just the
    // sound plays.
    if (levelNum == 2) {
        SetMoverSpeed(cam2Path.camSpline, 2);
        if (GameObject* prop = cam2Path.wakiTaki_2.get()) RingWalkieTalkie(*prop);
    } else if (levelNum == 1) {
        SetMoverSpeed(camPath.camSpline, 2);
        if (GameObject* prop = camPath.wakiTaki_1.get()) RingWalkieTalkie(*prop);
    }
    if (mySource) mySource->PlayOneShot(wakieSound, 1);
}

void GameManager::OnSetSpeed(float speed) {
    if (levelNum == 2)
        SetMoverSpeed(cam2Path.camSpline, speed);
    else if (levelNum == 1)
        SetMoverSpeed(camPath.camSpline, speed);
}

void GameManager::OnFuncInvoke(std::string funName) {
    // Lets an event choose by name what runs five seconds later.
    Invoke(funName, 5);
}

void GameManager::Kidnaper_Stop1() {
    // Without a parent the camera is no longer carried along when setVanSpeed sends the mover off
    // again.
    if (GameObject* camera = kidnaperPath.camera.get())
        camera->transform().SetParent(nullptr, true);
    SetMoverSpeed(kidnaperPath.moveSpline, 0);
    if (auto* animator = ComponentOf<Animator>(kidnaperActor)) animator->SetEnabled(true);
    if (vanTyre) vanTyre->SetEnabled(false);
    // Scheduled in this order; they run at 1, 3, 5 and 6 seconds.
    Invoke("Kidnaper_Objs", 6);
    // By the time this fade ends setVanSpeed has made task 3, which AnimationOver turns into 4
    // before it starts the next drive.
    Invoke("OnFadeAnimation", 5);
    Invoke("setVanSpeed", 3);
    Invoke("OnMissionBriefings", 1);
}

void GameManager::setVanSpeed() {
    // Two seconds ahead of the fade from Kidnaper_Stop1, so the fade finds this value and not the
    // earlier one.
    task = 3;
    if (vanTyre) vanTyre->SetEnabled(true);
    SetActive(kidnaperActor, false);
    SetMoverSpeed(kidnaperPath.moveSpline, 15);
    if (kidnaperPath.door) kidnaperPath.door->SetEnabled(false);
}

void GameManager::Kidnaper_Objs() {
    SetActive(kidnaperPath.camera, false);
}

// ---------------------------------------------------------------- cut-scenes

void GameManager::OnStartupAnimation() {
    SetActive(starUp_AnimPos, true);
    // Held on its wheels until the first drive: a player holding Up through
    // the opening would otherwise wreck the car before the mission begins.
    HoldVehicle(kFreezeAllButHeight);
    switch (levelNum) {
        case 4:
            SetActive(actor, true);
            SetActive(marker_1, true);
            PlaceVehicleAt(marker_1, true);
            break;
        case 5:
            // The line is asked for before task changes, so it is the one for the opening. Task 3
            // is meant for the fade seven seconds on: its end makes it 4 and starts the drive,
            // with no task 2 drive and no rescue scene.
            OnMissionBriefings();
            task = 3;
            Invoke("OnFadeAnimation", 7);
            break;
        case 6:
            SetActive(actor, true);
            break;
        case 7:
            SetActive(marker_1, true);
            PlaceVehicleAt(marker_1, false);
            // AnimationOver leaves task 1 only when starupBrief is 3, so both are set here by
            // hand, and before the briefing, which chooses its line by them. The fade at seven
            // seconds then leads to the task 2 drive.
            task = 1;
            starupBrief = 3;
            OnMissionBriefings();
            Invoke("OnFadeAnimation", 7);
            break;
        default:  // 1 to 3: the opening's own events lead on
            break;
    }
}

void GameManager::OnRescueactorAnim() {
    if (levelNum == 7) OnMissionBriefings();
    SetActive(gamePlayObj, false);
    SetActive(gamePlayUi, false);
    SetActive(arrowHead, false);
    SetActive(actor, true);
    // The vehicle is parked where the first drive led: marker_2 in level 7, marker_1 elsewhere.
    // AnimationOver has already set task to 3, so the next fade's end starts the task 4 drive.
    PlaceVehicleAt(levelNum == 7 ? marker_2 : marker_1, true);
    if (playerNum == 0) {
        HoldVehicle(kFreezeAllButHeight);
        SetDoor(1);
    } else {
        HoldVehicle(Constraints::FreezeAll);
    }
    SetActive(timer, false);
    SetActive(starUp_AnimPos, false);
    SetActive(rescue_AnimPos, true);
    SetActive(Chase_Camera, false);
    SetActive(marker_1, false);
    // Elsewhere the arrival set's own components bring the fade.
    if (levelNum == 7) Invoke("OnFadeAnimation", 4);
}

void GameManager::OnFinalAnim() {
    // Task is 5 now but 6 when this fade comes, so its end completes the level. Were it still 5,
    // AnimationOver would play this cut-scene again.
    Invoke("OnFadeAnimation", levelNum == 7 ? 5.0f : 3.0f);
    SetActive(gamePlayObj, false);
    // Has to come before task becomes 6 at the end, so that the panel takes the line for task 5.
    OnMissionBriefings();
    for (ObjectRef o : {gamePlayUi, arrowHead, timer, starUp_AnimPos, rescue_AnimPos})
        SetActive(o, false);
    SetActive(Final_AnimPos, true);
    SetActive(Chase_Camera, false);
    SetActive(marker_2, false);
    if (playerNum == 0) SetDoor(1);
    PlaceVehicleAt(marker_2, true);
    HoldVehicle(Constraints::FreezeAll);
    task = 6;
}

// ---------------------------------------------------------------- outcomes

void GameManager::OnPlayerCollision_Citizen() {
    // The first outcome stands: a second hit, or one after a catch, neither changes the cause nor
    // schedules another fade.
    if (once) return;
    once = true;
    cause_ = Cause::Citizen;
    // Set ahead of the briefing call, so the panel types the line for the hit and not the one for
    // the drive.
    task = 10;
    OnMissionBriefings();
    Invoke("OnFadeAnimation", 4);
    Log::Info("Citizn");
}

void GameManager::OnPlayerCollision_Env() {
    // Counts hits upward; the health itself is the fill of the bar, and without a bar no crash can
    // fail the mission.
    ++playerHealth;
    auto* bar = ComponentOf<Image>(healthBar);
    if (!bar) return;
    // From a full bar of 1, eleven hits leave 0.34 and the twelfth 0.28, which switches on the
    // warning. Fourteen leave 0.16, still driving, and sixteen 0.04, below the 0.1 at which the
    // vehicle is wrecked.
    bar->SetFillAmount(bar->fillAmount() - 0.06f);
    ShowDamage(bar->fillAmount());
    if (!(bar->fillAmount() < 0.3f)) return;
    if (auto* warning = ComponentOf<Animator>(healthBar)) warning->SetEnabled(true);
    // The bar and the paint go on changing after an outcome is decided; once only keeps a late
    // crash from failing the mission anew.
    if (!(bar->fillAmount() < 0.1f) || once) return;
    once = true;
    cause_ = Cause::Wreck;
    SpawnSmoke();
    FailOnHealth();
}

void GameManager::OnPlayerCollision_Water() {
    if (once) return;
    // Empties the bar in one step, whatever health was left, then fails by the same delayed path
    // as a wreck.
    if (auto* bar = ComponentOf<Image>(healthBar)) bar->SetFillAmount(0);
    once = true;
    cause_ = Cause::Water;
    SpawnSmoke();
    FailOnHealth();
}

void GameManager::OnTimeOut() {
    // A catch sets once too, so a clock that runs out in the four seconds before the catch's fade
    // changes nothing.
    if (once) return;
    SetActive(actor, false);
    once = true;
    cause_ = Cause::Time;
    task = 12;
    OnMissionBriefings();
    Invoke("OnFadeAnimation", 4);
    Log::Info("Time Out");
}

void GameManager::OnPlayerCollision_Actor() {
    // A failure already decided stands: a catch in the seconds before its
    // fade must not turn it into a completed mission.
    if (IsFailureTask(task)) return;
    SetStruck(actor);
    SetMoverSpeed(actor, 0);
    // The four seconds leave room for the branches below to set the task that this fade will act
    // on.
    Invoke("OnFadeAnimation", 4);
    if (levelNum == 8) {
        SetStruck(actor2);
        SetStruck(actor3);
        ++countMe;
        // Task 4 makes the end of this fade do nothing in AnimationOver, so the hunt continues.
        // The first catch brings on actor2, the second actor3, and the third sets task to 6, which
        // completes the level.
        task = 4;
        Log::Info("Counter: " + std::to_string(countMe));
        if (countMe == 1) {
            SetMoverSpeed(actor, 0);
            SetActive(actor2, true);
            PointArrowAt(actor2);
        } else if (countMe == 2) {
            SetMoverSpeed(actor2, 0);
            SetActive(actor3, true);
            PointArrowAt(actor3);
        } else if (countMe == 3) {
            SetMoverSpeed(actor3, 0);
            task = 6;
        }
    } else if (levelNum == 6) {
        // Holds 5 only while the panel chooses its line.
        task = 5;
        OnMissionBriefings();
        task = 6;  // no final cut-scene: the fade completes the level
        if (vanTyre) vanTyre->SetEnabled(false);
    } else if (levelNum == 4) {
        task = 5;  // its final cut-scene shows the line
    } else {
        task = 5;
        OnMissionBriefings();
    }
    // From here on no citizen, water, wreck or time-out failure can replace the catch.
    once = true;
}

void GameManager::OnLevelComplete() {
    Preferences& prefs = Preferences::Instance();
    // Level 8 is the last mission, so its complete screen offers no next one.
    if (prefs.Level() == 8) SetActive(nextBtn, false);
    once = true;
    SetActive(gamePlayUi, false);
    SetActive(levelCompleteScrn, true);
    HostStatus("complete");
    // Counts completions, a replayed mission too.
    if (prefs.Level() <= 8) prefs.IncrementLevelUnlock();
    // The level and the vehicles go off together, which leaves the result screen without a running
    // mission behind it.
    SetDeActiveAll(level);
    SetDeActiveAll(Player);
    if (ZentaSdk* ads = ZentaSdk::Instance()) ads->ShowSequence(2);
}

void GameManager::OnLevelFail() {
    if (!Player.empty()) SetActive(Player[0], false);
    once = true;
    SetActive(gamePlayUi, false);
    SetActive(levelFailScrn, true);
    HostStatus("fail");
    SetDeActiveAll(level);
    SetDeActiveAll(Player);
    if (ZentaSdk* ads = ZentaSdk::Instance()) ads->ShowSequence(2);
}

std::string_view GameManager::failCause() const {
    // Each text is a string literal, so the returned view stays valid for the whole run. It is
    // empty as long as no failure has been decided.
    switch (cause_) {
        case Cause::Citizen:
            return "You hit a pedestrian.";
        case Cause::Wreck:
            return playerNum == 0 ? "Your car was wrecked." : "Your van was wrecked.";
        case Cause::Water:
            return "You drove into the water.";
        case Cause::Time:
            return "You ran out of time.";
        case Cause::None:
            break;
    }
    return "";
}

bool GameManager::clockStopped() const {
    // A failure stops the clock by its task, a catch or a completion by once. Level 8 is the
    // exception: a catch there sets once while task is 4 and figures are still to be caught, so
    // the clock runs on until the third makes it 6.
    return IsFailureTask(task) || (once && !(levelNum == 8 && task == 4));
}

// ---------------------------------------------------------------- screens

void GameManager::OnPauseBtn() {
    if (policeCarSiren) policeCarSiren->volume = 0;
    world().SetTimeScale(0);
    SetActive(pauseScrn, true);
    SetActive(gamePlayUi, false);
    if (ZentaSdk* ads = ZentaSdk::Instance()) ads->ShowSequence(2);
}

void GameManager::OnResumeBtn() {
    world().SetTimeScale(1);
    if (policeCarSiren) policeCarSiren->volume = 1;
    SetActive(pauseScrn, false);
    SetActive(gamePlayUi, true);
    if (ZentaSdk* ads = ZentaSdk::Instance()) ads->HideBanner();
}

void GameManager::OnHelpBtn() {
    SetActive(helpImg, true);
}

void GameManager::OnHomeBtn() {
    // Shown before the load starts, which also tells CutSceneSkip that no cut-scene is running.
    SetActive(loadingScrn, true);
    StartCoroutine(LoadMainMenu());
    if (ZentaSdk* ads = ZentaSdk::Instance()) {
        ads->HideBanner();
        ads->ShowNative();
    }
}

void GameManager::OnRestartBtn() {
    // The stored level is left alone, so the same mission comes up again.
    StartCoroutine(OnLoadingScn());
}

void GameManager::OnNextBtn() {
    Preferences& prefs = Preferences::Instance();
    // Stored before the load starts, because Awake reads the level from the preferences: after
    // mission 3 it finds 4.
    if (prefs.Level() <= 12) prefs.SetLevel(prefs.Level() + 1);
    StartCoroutine(OnLoadingScn());
}

// The engine replaces this scene once the load is done.
Routine GameManager::LoadMainMenu() {
    co_await world().LoadSceneAsync(mainMenu);
}

Routine GameManager::OnLoadingScn() {
    co_await world().LoadSceneAsync(loadingScn);
}

// ---------------------------------------------------------------- registration

void GameManager::CameraPath::Describe(Fields<CameraPath>& f) {
    // Names the members of the nested struct, so that camPath can be registered below as a single
    // field.
    f.field("camSpline", &CameraPath::camSpline);
    f.field("wakiTaki_1", &CameraPath::wakiTaki_1);
}

void GameManager::Camera_2_Path::Describe(Fields<Camera_2_Path>& f) {
    f.field("camSpline", &Camera_2_Path::camSpline);
    f.field("wakiTaki_2", &Camera_2_Path::wakiTaki_2);
}

void GameManager::KidnaperVanPath::Describe(Fields<KidnaperVanPath>& f) {
    f.field("moveSpline", &KidnaperVanPath::moveSpline);
    f.field("door", &KidnaperVanPath::door);
    f.field("camera", &KidnaperVanPath::camera);
}

SIREN_COMPONENT(GameManager) {
    c.field("levelNum", &GameManager::levelNum);
    c.field("task", &GameManager::task);
    c.field("starupBrief", &GameManager::starupBrief);
    c.field("playerNum", &GameManager::playerNum);
    c.field("playerHealth", &GameManager::playerHealth);
    c.field("level", &GameManager::level);
    c.field("Player", &GameManager::Player);
    c.field("policeCarDoor", &GameManager::policeCarDoor);
    c.field("policeCarSiren", &GameManager::policeCarSiren);
    c.field("Chase_Camera", &GameManager::Chase_Camera);
    c.field("gamePlayUi", &GameManager::gamePlayUi);
    c.field("timer", &GameManager::timer);
    c.field("healthBar", &GameManager::healthBar);
    c.field("arrowHead", &GameManager::arrowHead);
    c.field("briefingDialog", &GameManager::briefingDialog);
    c.field("fade", &GameManager::fade);
    c.field("levelCompleteScrn", &GameManager::levelCompleteScrn);
    c.field("levelFailScrn", &GameManager::levelFailScrn);
    c.field("pauseScrn", &GameManager::pauseScrn);
    c.field("nextBtn", &GameManager::nextBtn);
    c.field("helpImg", &GameManager::helpImg);
    c.field("loadingScrn", &GameManager::loadingScrn);
    c.field("loadingScn", &GameManager::loadingScn);
    c.field("mainMenu", &GameManager::mainMenu);
    c.field("smoke", &GameManager::smoke);
    c.field("wakieSound", &GameManager::wakieSound).sound();
    c.field("actor2", &GameManager::actor2);
    c.field("actor3", &GameManager::actor3);
    c.field("landMarker", &GameManager::landMarker);
    c.field("kidnaperActor", &GameManager::kidnaperActor);
    c.field("vanTyre", &GameManager::vanTyre);
    c.field("camPath", &GameManager::camPath);
    c.field("cam2Path", &GameManager::cam2Path);
    c.field("kidnaperPath", &GameManager::kidnaperPath);

    // Invoke is given some of these names as plain strings, such as "OnFadeAnimation" and
    // "setVanSpeed". The compiler does not compare them, so a rename has to be made in both
    // places, and in whatever scene data or events use the name.
    c.op("Player_GamePlay", &GameManager::Player_GamePlay);
    c.op("OnMissionBriefings", &GameManager::OnMissionBriefings);
    c.op("OnFadeAnimation", &GameManager::OnFadeAnimation);
    c.op("OnNextWayPoint", &GameManager::OnNextWayPoint);
    c.op("OnSetSpeed", &GameManager::OnSetSpeed);
    c.op("OnFuncInvoke", &GameManager::OnFuncInvoke);
    c.op("Kidnaper_Stop1", &GameManager::Kidnaper_Stop1);
    c.op("Kidnaper_Objs", &GameManager::Kidnaper_Objs);
    c.op("setVanSpeed", &GameManager::setVanSpeed);
    c.op("OnStartupAnimation", &GameManager::OnStartupAnimation);
    c.op("OnRescueactorAnim", &GameManager::OnRescueactorAnim);
    c.op("OnFinalAnim", &GameManager::OnFinalAnim);
    c.op("OnPlayerCollision_Citizen", &GameManager::OnPlayerCollision_Citizen);
    c.op("OnPlayerCollision_Env", &GameManager::OnPlayerCollision_Env);
    c.op("OnPlayerCollision_Water", &GameManager::OnPlayerCollision_Water);
    c.op("OnPlayerCollision_Actor", &GameManager::OnPlayerCollision_Actor);
    c.op("OnTimeOut", &GameManager::OnTimeOut);
    c.op("OnLevelComplete", &GameManager::OnLevelComplete);
    c.op("OnLevelFail", &GameManager::OnLevelFail);
    c.op("OnPauseBtn", &GameManager::OnPauseBtn);
    c.op("OnResumeBtn", &GameManager::OnResumeBtn);
    c.op("OnHelpBtn", &GameManager::OnHelpBtn);
    c.op("OnHomeBtn", &GameManager::OnHomeBtn);
    c.op("OnRestartBtn", &GameManager::OnRestartBtn);
    c.op("OnNextBtn", &GameManager::OnNextBtn);
}

}  // namespace siren
