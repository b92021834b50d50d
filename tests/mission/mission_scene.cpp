/*
 * Builds a small mission scene around the real GameManager and gives tests ways to step it and
 * read its state. The constructor sets up preferences, listeners, clips and scenes; Load then
 * saves the level, loads "GamePlay", which runs Build, and steps one frame for every Awake and one
 * for every Start. Build creates the objects, keeps pointers to them in the fixture and wires the
 * same objects into the manager's fields. The waiting helpers step the world until a briefing or
 * fade ends, or a time limit passes. Ad calls and calls made by name pile up in two lists over the
 * fixture's whole life.
 */
#include "tests/mission/mission_scene.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "actors/fades.h"
#include "mission/animation_event.h"
#include "mission/arrow_head.h"
#include "mission/count_down.h"
#include "mission/typping_text.h"
#include "platform/audio/audio.h"
#include "platform/core/trace_events.h"
#include "platform/prefs/prefs_store.h"
#include "platform/render/render.h"
#include "platform/spline/spline.h"
#include "shell/preferences.h"
#include "vehicle/chase_camera.h"

namespace siren::testing {
namespace {

GameObject& Child(World& w, GameObject& parent, std::string name, std::string tag = "Untagged") {
    GameObject& o = w.CreateObject(std::move(name), &parent);
    o.SetTag(std::move(tag));
    return o;
}

// A figure the player can catch: an animator for "CitizenAnim" and a mover.
void MakeFigure(GameObject& o) {
    o.AddComponent<Animator>();
    o.AddComponent<SplineMover>().speed = 4;
}

}  // namespace

MissionScene::MissionScene() {
    // The store is opened first, then the old Preferences object is dropped, so the next use
    // starts from this fixture's file and not from an earlier test's values.
    PrefsStore::Open(dir / "prefs.sqlite3");
    Preferences::ForgetInstanceForTests();
    // An argument goes in brackets after the name: ShowSequence with 1 is kept as
    // "ShowSequence(1)", and a call without one as plain "HideBanner".
    h.world.Service<TraceEvents>().Listen<AdCalled>([this](const AdCalled& e) {
        std::string call(e.op);
        if (HasArg(e.arg)) call += "(" + ArgToString(e.arg) + ")";
        adCalls.push_back(std::move(call));
    });

    h.world.observers().onCall = [this](const Component&, const OpInfo& op, const Arg&, CallVia) {
        byName.push_back(op.name);
    };

    // The fade: a short clip whose end event is the phase step and whose
    // last event switches the fade off again.
    AnimationClip clip;
    // The fade object's ClipPlayer in Build asks for the clip by this name, so the two must stay
    // the same.
    clip.name = "Fade";
    clip.length = kFadeLength;
    clip.events = {{kFadeLength, "AnimationOver", {}}, {kFadeLength, "SetMeFalse", {}}};
    h.world.Service<AnimationLibrary>().AddClip(clip);

    // 4410 samples at 44100 a second make 0.1 s of silence. The name is the one Build gives the
    // manager as its walkie sound.
    h.world.Service<Audio>().AddClip({"walkie", 44100, std::vector<float>(4410, 0.0f)});

    // Build doesn't run here but when the scene is loaded. The other two names match the loading
    // and menu scenes set on the manager, and each holds a single object, enough to tell that it
    // was reached.
    h.world.AddScene({"GamePlay", [this](World& w) { Build(w); }});
    h.world.AddScene({"Loading", [](World& w) { w.CreateObject("Loading Screen"); }});
    h.world.AddScene({"MainMenu", [](World& w) { w.CreateObject("Main Menu"); }});
}

// Tests keep the fixture as a local variable, so this runs before the test body ends and an error
// line fails that test.
MissionScene::~MissionScene() {
    // Every path of the mission is meant to run without an engine error.
    for (const LogLine& line : h.log.lines())
        EXPECT_NE(line.level, LogLevel::Error) << "unexpected error line: " << line.text;
    // The listener holds a pointer to this fixture, so it is dropped while the list it writes to
    // still exists.
    h.world.Service<TraceEvents>().Clear();
    Preferences::ForgetInstanceForTests();
}

void MissionScene::Load(int level) {
    Load(level, Options{});
}

// The options and the saved level must be in place before the scene loads: Build reads the first,
// and the manager picks its mission from the second. beforeStart runs between the two steps, when
// the objects exist but no Start has run, so a test can still change what Start will see.
void MissionScene::Load(int level, Options options) {
    options_ = options;
    // A kit that already exists is kept, so loading again doesn't add a second.
    if (options.withAdKit && !ZentaSdk::Instance()) h.Object("Ad Kit").AddComponent<ZentaSdk>();
    Preferences::Instance().SetLevel(level);
    h.world.LoadScene("GamePlay");
    h.Step();  // the scene is built at the end of this frame: every Awake
    if (options.beforeStart) options.beforeStart(*this);
    h.Step();  // every Start
}

void MissionScene::Build(World& w) {
    GameObject& managerObject = w.CreateObject("Game Manager");
    managerObject.SetTag("GameManager");
    managerObject.AddComponent<AudioSource>();
    GameManager& m = managerObject.AddComponent<GameManager>();
    manager_ = &m;

    // The list gets its full size before pointers into the scene are stored, so it doesn't grow
    // while the loop holds a reference to an element.
    layouts_.assign(size_t(options_.levelElements), {});
    for (int n = 0; n < options_.levelElements; ++n) {
        Layout& l = layouts_[size_t(n)];
        l.root = &w.CreateObject("Level " + std::to_string(n));
        // The tags repeat in every layout, so a lookup by tag must stay inside one level's root to
        // find the right object.
        l.starUp = &Child(w, *l.root, "Opening", "StarUpAnimPos");
        l.starUp->AddComponent<AnimationEvent>();
        l.rescue = &Child(w, *l.root, "Arrival", "RescueAnimPos");
        l.finalSet = &Child(w, *l.root, "Final", "Final_AnimPos");
        l.marker1 = &Child(w, *l.root, "Marker 1", "Marker_Target_1");
        // The markers differ in place and heading, 90 degrees here and 180 on the second, so a
        // vehicle put at one can't be mistaken for being at the other.
        l.marker1->transform().SetLocalPosition({10, 0, 5});
        l.marker1->transform().SetLocalEulerAngles({0, 90, 0});
        l.marker2 = &Child(w, *l.root, "Marker 2", "Marker_Target_2");
        l.marker2->transform().SetLocalPosition({-20, 0, 40});
        l.marker2->transform().SetLocalEulerAngles({0, 180, 0});
        l.actor = &Child(w, *l.root, "Target", "Actor");
        MakeFigure(*l.actor);
        l.gamePlayObjects = &Child(w, *l.root, "Traffic", "GamePlayObjects");
        m.level.push_back(l.root);
        // Only layouts 1 to 3 get objects that call for a fade. The opening's caller stays off
        // until something turns it on, while the arrival's is on within its parent.
        if (n >= 1 && n <= 3) {
            l.fadeCaller = &Child(w, *l.starUp, "Fade Caller");
            l.fadeCaller->SetActive(false);
            l.fadeCaller->AddComponent<callFadeAnimation>().gm = &managerObject;
            l.rescueFader = &Child(w, *l.rescue, "Rescue Fader");
            l.rescueFader->AddComponent<CallFadeAnim_Rescue>().gm = &managerObject;
        }
    }

    // Gives null for a level past the end of a short array, so the extras below are left out. With
    // five elements, levels 6 and 8 get none, but 1 and 2 still get their cameras.
    auto levelRoot = [&](int n) -> GameObject* {
        return n < options_.levelElements ? layouts_[size_t(n)].root : nullptr;
    };
    if (GameObject* eight = levelRoot(8)) {
        // Both share the "Actor" tag with the level's own target, but start switched off, so at
        // first the target is the only active figure.
        actor2_ = &Child(w, *eight, "Prisoner 2", "Actor");
        actor3_ = &Child(w, *eight, "Prisoner 3", "Actor");
        for (GameObject* p : {actor2_, actor3_}) {
            MakeFigure(*p);
            p->SetActive(false);
        }
    }
    if (GameObject* six = levelRoot(6)) {
        landMarker = &Child(w, *six, "Land Marker");
        landMarker->SetActive(false);
        kidnaper = &Child(w, *six, "Kidnapper");
        kidnaper->AddComponent<Animator>().SetEnabled(false);
        vanBody = &Child(w, *six, "Kidnap Van");
        vanBody->AddComponent<SplineMover>().speed = 8;
        vanBody->AddComponent<Animator>();  // the tyres
        GameObject& door = Child(w, *vanBody, "Van Door");
        door.AddComponent<Animator>();
        vanCamera = &Child(w, *vanBody, "Van Camera");
        vanCamera->transform().SetLocalPosition({0, 2, -3});
        m.kidnaperActor = kidnaper;
        m.landMarker = landMarker;
        // The body and its door each have an animator: this one sits on the body itself, and the
        // door's goes into the path below.
        m.vanTyre = vanBody->GetComponent<Animator>();
        m.kidnaperPath = {vanBody->GetComponent<SplineMover>(), door.GetComponent<Animator>(),
                          vanCamera};
    }
    for (int n : {1, 2}) {
        GameObject* root = levelRoot(n);
        if (!root) continue;
        GameObject& camera = Child(w, *root, "Cut Camera");
        // With speed 0 the camera stays at rest until a speed is set, and the walkie's light is
        // likewise off at first.
        camera.AddComponent<SplineMover>().speed = 0;
        GameObject& walkie = Child(w, camera, "Walkie Talkie");
        walkie.AddComponent<Light>().SetEnabled(false);
        if (n == 1) {
            camera1 = &camera;
            walkie1 = &walkie;
            m.camPath = {camera.GetComponent<SplineMover>(), &walkie};
        } else {
            camera2 = &camera;
            walkie2 = &walkie;
            m.cam2Path = {camera.GetComponent<SplineMover>(), &walkie};
        }
    }
    m.actor2 = actor2_;
    m.actor3 = actor3_;

    car = &w.CreateObject("Police Car");
    car->SetTag("Player");
    m.policeCarDoor = &car->AddComponent<Animator>();
    m.policeCarSiren = &car->AddComponent<AudioSource>();
    van = &w.CreateObject("Prison Van");
    van->SetTag("Player");
    // The order matters: playerNum is an index into this list, 0 for the car and 1 for the van.
    m.Player = {car, van};

    chaseCamera = &w.CreateObject("Chase Camera");
    chaseCamera->AddComponent<ChaseCamera>().target = car;  // as the city scene has it
    gamePlayUi = &w.CreateObject("Drive Controls");
    healthBar = &w.CreateObject("Health Bar");
    healthBar->AddComponent<Image>().fillMethod = ImageFill::Horizontal;
    healthBar->AddComponent<Animator>().SetEnabled(false);

    timer = &w.CreateObject("Timer");
    GameObject& timeText = Child(w, *timer, "Time Text");
    timeText.AddComponent<Text>();
    clockFace = &Child(w, *timer, "Clock Face");
    clockFace->AddComponent<Image>();
    auto& clock = timer->AddComponent<CountDown>();
    clock.gm = &managerObject;
    clock.timeText = timeText.GetComponent<Text>();
    clock.clockFiller = clockFace;

    arrow = &w.CreateObject("Arrow");
    GameObject& distance = Child(w, *arrow, "Distance");
    distance.AddComponent<Text>();
    arrow->AddComponent<ArrowHead>().distanceText = &distance;

    // Saved switched off, like the real panel and fade, so nothing types or
    // fades before the manager asks.
    briefing = &w.CreateObject("Briefing");
    briefing->SetActive(false);
    briefingText = &Child(w, *briefing, "Briefing Text");
    briefingText->AddComponent<Text>();
    briefingText->AddComponent<TyppingText>();

    fade = &w.CreateObject("Fade");
    fade->SetActive(false);
    fade->AddComponent<ClipPlayer>().clip = "Fade";
    fade->AddComponent<AnimationEvent>();

    completeScreen = &w.CreateObject("Level Complete");
    completeScreen->SetActive(false);
    nextButton = &Child(w, *completeScreen, "Next");
    failScreen = &w.CreateObject("Level Fail");
    failScreen->SetActive(false);
    pauseScreen = &w.CreateObject("Pause");
    pauseScreen->SetActive(false);
    helpImage = &w.CreateObject("Help");
    loadingOverlay = &w.CreateObject("Loading Overlay");
    smokeTemplate = &w.CreateObject("Smoke");
    smokeTemplate->SetTag("Smoke");
    smokeTemplate->SetActive(false);

    // These are the references that a saved scene would hold. They must all be set before Load's
    // second step, when the manager's Start uses them.
    m.Chase_Camera = chaseCamera;
    m.gamePlayUi = gamePlayUi;
    m.timer = timer;
    m.healthBar = healthBar;
    m.arrowHead = arrow;
    m.briefingDialog = briefing;
    m.fade = fade;
    m.levelCompleteScrn = completeScreen;
    m.levelFailScrn = failScreen;
    m.pauseScrn = pauseScreen;
    m.nextBtn = nextButton;
    m.helpImg = helpImage;
    m.loadingScrn = loadingOverlay;
    m.loadingScn = "Loading";
    m.mainMenu = "MainMenu";
    m.smoke = smokeTemplate;
    m.wakieSound = "walkie";
}

// The limit counts unscaled seconds, so the wait also ends while the game's time scale is 0.
// Running out of time is not reported, so a test has to check the state it needs. With no briefing
// up, it returns at once.
void MissionScene::UntilBriefingHides(double limit) {
    const double end = h.world.time().unscaledTime + limit;
    while (briefing->activeSelf() && h.world.time().unscaledTime < end) Step();
}

// Waits first for the fade to appear and then for it to go, so it can be called before the fade
// has started. Both waits share one limit.
void MissionScene::UntilFadeEnds(double limit) {
    const double end = h.world.time().unscaledTime + limit;
    while (!fade->activeSelf() && h.world.time().unscaledTime < end) Step();
    while (fade->activeSelf() && h.world.time().unscaledTime < end) Step();
}

// The line is typed out bit by bit, so the longest text seen is the complete one, even if the last
// frame shows less. Gives an empty string when no briefing is up.
std::string MissionScene::LineUntilHidden(double limit) {
    std::string longest;
    const double end = h.world.time().unscaledTime + limit;
    while (briefing->activeSelf() && h.world.time().unscaledTime < end) {
        if (typed().size() > longest.size()) longest = typed();
        Step();
    }
    return longest;
}

// Counts over the fixture's whole life, across loads; a test interested in one step should compare
// the count before and after.
int MissionScene::Calls(std::string_view op) const {
    return int(std::count(byName.begin(), byName.end(), op));
}

// Level 8 is already in task 2 after loading, so its drive must not be entered a second time; the
// other levels skip their opening here.
void MissionScene::StartDrive(int level) {
    Load(level);
    if (gm().task != 2) {
        gm().task = 2;
        gm().Player_GamePlay();
    }
    UntilBriefingHides();
}

GameObject* MissionScene::arrowTarget() const {
    return arrow->GetComponent<ArrowHead>()->target.get();
}

// The reference follows the live text, which changes as typing goes on; copy it to keep a value
// across steps.
const std::string& MissionScene::typed() const {
    return briefingText->GetComponent<Text>()->text;
}

float MissionScene::healthFill() const {
    return healthBar->GetComponent<Image>()->fillAmount();
}

// The template has the same tag as its copies, so it is left out by pointer, and smoke that is
// switched off doesn't count. Null means there is none.
GameObject* MissionScene::firstSmoke() const {
    for (GameObject* o : h.world.AllObjects())
        if (o->CompareTag("Smoke") && o != smokeTemplate && o->activeSelf()) return o;
    return nullptr;
}

// Uses the same test as firstSmoke, so the count is 0 exactly when that returns null.
int MissionScene::smokeCount() const {
    int count = 0;
    for (GameObject* o : h.world.AllObjects())
        if (o->CompareTag("Smoke") && o != smokeTemplate && o->activeSelf()) ++count;
    return count;
}

}  // namespace siren::testing
