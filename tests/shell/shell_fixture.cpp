/*
 * Builds a small copy of the shell's scenes in code and gives tests the means to drive and inspect
 * it. The constructor opens a preferences store, hooks up recorders for ad calls and scene loads,
 * and registers four scenes whose builder functions run when a scene is loaded. A test then enters
 * a scene, presses buttons by object name and steps frames, reading results from the recorded
 * lists, the store or the objects themselves. Object names and operation strings tie the parts
 * together, so a renamed object must be changed in the builders and in the lookups alike.
 */
#include "tests/shell/shell_fixture.h"

#include "ads/zenta_sdk.h"
#include "platform/anim/animation.h"
#include "platform/core/trace_events.h"
#include "platform/prefs/prefs_store.h"
#include "platform/spline/spline.h"
#include "platform/ui/ui.h"
#include "shell/level_selection.h"
#include "shell/loading.h"
#include "shell/main_menu_ui.h"
#include "shell/preferences.h"
#include "shell/splash_scene.h"

namespace siren::testing {
namespace {

GameObject& Panel(World& w, const char* name, GameObject& parent, bool active) {
    GameObject& panel = w.CreateObject(name, &parent);
    panel.SetActive(active);
    return panel;
}

// The click is wired by name: pressing the button invokes the operation called `op` on `target`,
// with `argument` left empty for operations that take none.
Button& AddButton(World& w, const std::string& name, GameObject& parent, GameObject& target,
                  const std::string& op, Arg argument = {}) {
    GameObject& object = w.CreateObject(name, &parent);
    Button& button = object.AddComponent<Button>();
    button.onClick.push_back({&target, op, std::move(argument)});
    return button;
}

void BuildMainMenu(World& w) {
    GameObject& canvas = w.CreateObject("Canvas");
    canvas.AddComponent<Canvas>();
    GameObject& menuObject = w.CreateObject("MainMenuUI");
    MainMenuUI& menu = menuObject.AddComponent<MainMenuUI>();
    menu.BtnClickClip = kClick;

    GameObject& main = Panel(w, "MainMenu", canvas, true);
    GameObject& level = Panel(w, "panelLevel", canvas, false);
    GameObject& help = Panel(w, "helpScreen", canvas, false);
    GameObject& exit = Panel(w, "exit_Panel", canvas, false);
    GameObject& rate = Panel(w, "rate_Us_Panel", canvas, true);
    menu.MainMenu = &main;
    menu.panelLevel = &level;
    menu.helpScreen = &help;
    menu.exit_Panel = &exit;
    menu.rate_Us_Panel = &rate;

    for (const char* op : {"btn_Play", "btn_help", "btn_More_Fun", "btn_Exit"})
        AddButton(w, op, main, menuObject, op);
    AddButton(w, "btn_help_Back", help, menuObject, "btn_help_Back");
    AddButton(w, "btn_Exit_Yes", exit, menuObject, "btn_Exit_Yes");
    AddButton(w, "btn_Exit_No", exit, menuObject, "btn_Exit_No");
    AddButton(w, "btn_rate_Now", rate, menuObject, "btn_rate_Now");
    AddButton(w, "btn_rate_Later", rate, menuObject, "btn_rate_Later");

    LevelSelection& selection = level.AddComponent<LevelSelection>();
    selection.nextLevel = "Loading";
    // Active itself but under the inactive panelLevel, so it is not visible in the hierarchy until
    // that panel is shown.
    selection.pleaseWait = &Panel(w, "pleaseWait", level, true);
    selection.mainMenu = &main;
    selection.levelSelection = &level;
    selection.lockSprite = "lock";
    for (int i = 0; i < 8; ++i) selection.multipleLockSprite.push_back("lock_" + std::to_string(i));
    for (int mission = 1; mission <= 8; ++mission) {
        // The target is the panel itself because LevelSelection sits on it, and the mission number
        // travels as the argument, so all eight buttons share one operation.
        Button& button = AddButton(w, "Level_" + std::to_string(mission), level, level,
                                   "btnSelectLevel", mission);
        w.CreateObject("lock", &button.gameObject()).AddComponent<Image>().sprite = "none";
        // Order matters: missions count from 1 but the list from 0, so Level_1 is levels[0].
        selection.levels.push_back(&button);
    }
    AddButton(w, "btn_back", level, level, "btn_back");

    GameObject& car = w.CreateObject("Preview Police Car");
    selection.police.myMove = &car.AddComponent<SplineMover>();
    // The eight paths are separate fields, so this table lets the loop below fill them by index:
    // mission 3 writes names[2], which is level_3, with "MenuCarPath3".
    std::string* names[] = {&selection.police.level_1, &selection.police.level_2,
                            &selection.police.level_3, &selection.police.level_4,
                            &selection.police.level_5, &selection.police.level_6,
                            &selection.police.level_7, &selection.police.level_8};
    GameObject& paths = w.CreateObject("Preview Paths");
    for (int mission = 1; mission <= 8; ++mission) {
        GameObject& path = w.CreateObject("Path " + std::to_string(mission), &paths);
        path.AddComponent<SplinePath>().pathName = PreviewPath(mission);
        // Three points along x at 0, 10 and 20, with z equal to the mission number, so each path
        // is a straight line and no two paths coincide.
        for (int p = 0; p < 3; ++p)
            w.CreateObject("p" + std::to_string(p), &path)
                .transform()
                .SetLocalPosition({float(p * 10), 0, float(mission)});
        *names[mission - 1] = PreviewPath(mission);
    }
}

void BuildLoading(World& w) {
    GameObject& screen = w.CreateObject("Loading Screen");
    Loading& loading = screen.AddComponent<Loading>();
    loading.nextScene = "GamePlay";
    loading.animSpeed = 2;
    loading.myAnim = &w.CreateObject("Spinner", &screen).AddComponent<Animator>();
    GameObject& visual = w.CreateObject("LoadingVisual", &screen);
    visual.SetActive(false);
    loading.loading = &visual;
}

}  // namespace

std::string PreviewPath(int mission) {
    return "MenuCarPath" + std::to_string(mission);
}

ShellFixture::ShellFixture(bool withAdKit) {
    // The store must be open on this fixture's file before Preferences is next used; dropping the
    // old instance keeps values from an earlier test out of this one.
    PrefsStore::Open(prefsFile);
    Preferences::ForgetInstanceForTests();

    // Without the kit there is no listener either, so adCalls stays empty.
    if (withAdKit) {
        GameObject& kit = h.Object("ZentaSdk");
        kit.AddComponent<ZentaSdk>();
        h.world.Service<TraceEvents>().Listen<AdCalled>(
            [this](const AdCalled& e) { adCalls.emplace_back(e.op); });
    }
    // Registered under the name that BuildMainMenu assigns to BtnClickClip and that Clicks counts.
    h.world.Service<Audio>().AddClip(GenerateTone(kClick, 2000, 0.05f));
    h.world.observers().onSceneLoaded = [this](const std::string& s) { scenesLoaded.push_back(s); };

    // The build list, the splash first.
    h.world.AddScene(
        {"Splash", [](World& w) { w.CreateObject("Splash").AddComponent<SplashScene>(); }});
    h.world.AddScene({"MainMenu", [](World& w) { BuildMainMenu(w); }});
    h.world.AddScene({"Loading", [](World& w) { BuildLoading(w); }});
    h.world.AddScene(
        {"GamePlay", [](World& w) { w.CreateObject("Game Manager").SetTag("GameManager"); }});
}

// Compares the whole list in order, so a provoked error must be listed in expectedErrors exactly,
// and one that was expected but never logged fails too. Warnings are not checked here.
void ShellFixture::TearDown() {
    std::vector<std::string> errors;
    for (const LogLine& line : h.log.lines())
        if (line.level == LogLevel::Error) errors.push_back(line.text);
    EXPECT_EQ(errors, expectedErrors) << "the shell's scenes run without error lines";
}

ShellFixture::~ShellFixture() {
    // The listener captures `this`, so it is removed while the fixture's members still exist.
    h.world.Service<TraceEvents>().Clear();
    Preferences::ForgetInstanceForTests();
}

// The name is checked after one frame, so a scene that hands over to another at once fails here. A
// failed ASSERT leaves this helper but not the calling test.
void ShellFixture::Enter(std::string_view scene) {
    h.world.LoadScene(scene);
    h.Step();
    ASSERT_EQ(h.world.activeSceneName(), scene);
}

// Runs no frame, so a test must step the world itself to see effects that need one.
void ShellFixture::Press(std::string_view name) {
    Button* button = FindButton(h.world, name);
    ASSERT_NE(button, nullptr) << "no active button \"" << name << "\"";
    ASSERT_TRUE(button->Press()) << "\"" << name << "\" cannot be pressed";
}

// A timeout is not a failure here, so callers check the scene or the returned time. The limit is
// tested between frames, and a scene that is already active returns 0.
double ShellFixture::RunUntilScene(std::string_view scene, double seconds) {
    const double start = h.world.time().unscaledTime;
    while (h.world.activeSceneName() != scene && h.world.time().unscaledTime - start < seconds)
        h.Step();
    return h.world.time().unscaledTime - start;
}

void ShellFixture::Restart() {
    PrefsStore::Open(prefsFile);
    Preferences::ForgetInstanceForTests();
}

int ShellFixture::StoredInt(std::string_view key) {
    // A key that was never stored reads as -1.
    return PrefsStore::Instance().GetInt(key, -1);
}

GameObject& ShellFixture::Get(std::string_view name) const {
    for (GameObject* o : h.world.AllObjects())
        if (o->name() == name) return *o;
    // Throwing instead of returning null lets the accessors below dereference the result directly.
    throw std::runtime_error("no object named " + std::string(name));
}

bool ShellFixture::Shown(std::string_view name) const {
    return Get(name).activeInHierarchy();
}

size_t ShellFixture::Clicks() {
    size_t clicks = 0;
    for (const PlayedSound& s : h.world.Service<Audio>().played())
        if (s.clip == kClick) ++clicks;
    return clicks;
}

// Needs the menu scene to be loaded, since panelLevel is created by BuildMainMenu; the same holds
// for PreviewCar.
LevelSelection& ShellFixture::Selection() const {
    return *Get("panelLevel").GetComponent<LevelSelection>();
}

SplineMover& ShellFixture::PreviewCar() const {
    return *Get("Preview Police Car").GetComponent<SplineMover>();
}

}  // namespace siren::testing
