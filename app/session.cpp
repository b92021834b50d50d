#include "app/session.h"

#include <algorithm>
#include <bit>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>

#include "actors/enemy_damage.h"
#include "ads/ad_sequence.h"
#include "ads/networks/ad_sdks.h"
#include "ads/zenta_sdk.h"
#include "app/bot.h"
#include "app/replay.h"
#include "mission/arrow_head.h"
#include "mission/game_manager.h"
#include "mission/level_manager.h"
#include "mission/task_value.h"
#include "mission/typping_text.h"
#include "platform/audio/audio.h"
#include "platform/core/json_doc.h"
#include "platform/core/log.h"
#include "platform/core/trace_events.h"
#include "platform/core/user_folders.h"
#include "platform/desktop/desktop.h"
#include "platform/desktop/frame_pump.h"
#include "platform/net/download_service.h"
#include "platform/prefs/prefs_store.h"
#include "platform/render/render.h"
#include "platform/scene/content.h"
#include "platform/settings/settings.h"
#include "platform/trace/trace.h"
#include "platform/ui/ui.h"
#include "promo/promo_settings.h"
#include "shell/preferences.h"
#include "vehicle/chase_camera.h"

namespace siren::app {

namespace {

constexpr float kFrame = 1.0f / 60.0f;
constexpr double kTrySeconds = 5;  // a headless play --scene

// A scratch preferences folder for runs without --data-dir, removed after.
class ScratchPrefs {
public:
    ScratchPrefs() {
        char pattern[] = "/tmp/siren-city-XXXXXX";
        if (const char* made = mkdtemp(pattern)) {
            dir_ = made;
            PrefsStore::Open(dir_ / "prefs.sqlite3");
        }
    }
    ~ScratchPrefs() {
        std::error_code ec;
        if (!dir_.empty()) std::filesystem::remove_all(dir_, ec);
    }

private:
    std::filesystem::path dir_;
};

// The items of the ad settings file, a line each. A file that cannot be read
// records nothing: loading it refuses the run with the reason.
std::vector<std::string> AdSettingsFileItems() {
    std::vector<std::string> items;
    std::vector<AdSettingsLine> lines;
    std::string unread;
    if (const std::filesystem::path file = DefaultAdSettingsPath(); !file.empty())
        if (ReadAdSettingsFile(file, lines, unread))
            for (AdSettingsLine& line : lines) items.push_back(std::move(line.items));
    return items;
}

// One world on the content folder with the bot and the trace.
class Session {
public:
    // With a player, the recording takes the bot's and the player's place.
    explicit Session(const Options& o, std::optional<Replay> replay = std::nullopt)
        : options_(o),
          player_(replay ? std::make_unique<ReplayPlayer>(std::move(*replay), StateDigest)
                         : nullptr) {
        Log::SetEchoToStderr(std::getenv("SIREN_LOG") != nullptr);
        world_.Seed(o.seed);
        if (!o.trace.empty()) {
            trace_ = std::make_unique<TraceWriter>(world_, o.trace);
            trace_->AttachToWorld();
            PrefsStore::SetObserver(
                [this](std::string_view key, int value) { trace_->Prefs(key, value); });
            TraceEvents& events = world_.Service<TraceEvents>();
            listening_ = {
                events.Listen<AdCalled>([this](const AdCalled& e) { trace_->Ad(e.op, e.arg); }),
                events.Listen<AdAttempt>([this](const AdAttempt& a) {
                    trace_->Event("ad", {{"op", "attempt"},
                                         {"sequence", a.sequence},
                                         {"step", AdAttemptStepName(a.step)},
                                         {"network", AdNetworkName(a.network)},
                                         {"shown", a.shown}});
                }),
                events.Listen<AdsReady>([this](const AdsReady& e) {
                    trace_->Event("ad", {{"op", "initialized"}, {"store", e.store}});
                }),
                events.Listen<TaskChanged>([this](const TaskChanged& e) { trace_->Task(e.to); }),
                events.Listen<BriefingLineChosen>(
                    [this](const BriefingLineChosen& e) { trace_->Brief(e.line); }),
                events.Listen<EnemyTrembled>([this](const EnemyTrembled& e) {
                    trace_->Event("tremble", {{"enemy", e.enemy}, {"on", e.on}});
                }),
            };
        }
        // A window run always records, in memory, so F9 can save it.
        const bool inWindow = o.command == Command::Window || o.window;
        if (!player_ && (!o.record.empty() || inWindow)) {
            // The replay carries the ad settings file's items instead of
            // reading whatever file the machine that plays it has.
            Options recorded = o;
            recorded.adFill = AdSettingsFileItems();
            recorded.adFill.insert(recorded.adFill.end(), o.adFill.begin(), o.adFill.end());
            // Only a window keeps the run in memory, for F9.
            recorder_ = std::make_unique<ReplayRecorder>(
                world_, recorded, o.record, inWindow ? kKeptReplayBytes : 0, StateDigest);
        }
        // Downloads end when the recording says, not when the network does.
        if (player_) world_.Service<DownloadService>().HoldDeliveries();
    }
    ~Session() {
        PrefsStore::SetObserver(nullptr);
        // The world outlives the trace: its teardown must not reach it.
        if (auto* events = world_.FindService<TraceEvents>())
            for (const int id : listening_) events->Unlisten(id);
        if (trace_) trace_->Flush();
        Log::SetEchoToStderr(true);
    }

    void WatchFrames(const FrameEdges* edges) { edges_ = edges; }

    // Why the trace or the recording was not written whole; empty when it was.
    std::string OutputError() {
        if (trace_) trace_->Flush();
        if (trace_ && !trace_->error().empty()) return trace_->error();
        return recorder_ ? recorder_->writeError() : std::string();
    }

    // What a replay checks every few frames: the driven vehicle's position,
    // the task and the health, as bits.
    static uint32_t StateDigest(World& world) {
        uint64_t h = 14695981039346656037ull;
        auto mix = [&h](uint32_t v) {
            for (int i = 0; i < 4; ++i) h = (h ^ ((v >> (8 * i)) & 0xff)) * 1099511628211ull;
        };
        GameObject* o = world.Find("Game Manager");
        GameManager* gm = o ? o->GetComponent<GameManager>() : nullptr;
        if (!gm) return uint32_t(h);
        mix(uint32_t(gm->task));
        mix(uint32_t(gm->playerHealth));
        if (gm->playerNum >= 0 && size_t(gm->playerNum) < gm->Player.size())
            if (GameObject* car = gm->Player[size_t(gm->playerNum)].get())
                for (const float v : {car->transform().position().x, car->transform().position().y,
                                      car->transform().position().z})
                    mix(std::bit_cast<uint32_t>(v));
        return uint32_t(h ^ (h >> 32));
    }

    bool Setup(std::string& error) {
        const std::filesystem::path content = ContentDir();
        if (const std::string problem = ContentFolderProblem(content); !problem.empty()) {
            error = "the content folder " + content.string() + " " + problem +
                    (std::getenv("SIREN_CONTENT_DIR") ? " (SIREN_CONTENT_DIR names it)" : "");
            return false;
        }
        if (!RegisterContentScenes(world_, content)) {
            error =
                "the content folder " + content.string() + " has errors (see siren-city validate)";
            return false;
        }
        auto roads = RoadGraph::Load(content / "roads.json", error);
        if (!roads) return false;
        const auto mode = ParseBotMode(options_.bot);
        if (!mode) {
            error = "unknown bot mode " + options_.bot;
            return false;
        }
        bot_ = std::make_unique<Bot>(world_, *mode, std::move(*roads));
        // Every sound read now: a mission's first crash reads no file.
        world_.Service<Audio>().LoadAll();
        return ApplyAdAndPromoSettings(error);
    }

    // Runs the gameplay scene from its load until a screen comes on.
    MissionRun PlayLevel(int level) {
        MissionRun run;
        if (!StartLevel(level, run)) return run;
        while (LevelFrame(run)) {
        }
        EndLevel(run);
        return run;
    }

    // The same frames drawn in the page, from the browser's loop; `then`
    // gets the run at its end and gives the program's exit code.
    int PlayLevelDrawn(int level, std::function<int(const MissionRun&)> then) {
        auto run = std::make_shared<MissionRun>();
        if (!StartLevel(level, *run)) return then(*run);
        DesktopOptions desktop = DrawnOptions();
        desktop.playFrame = [this, run](World&) { return LevelFrame(*run); };
        desktop.ended = [this, run, then](int code) {
            EndLevel(*run);
            return code == kDesktopOk ? then(*run) : code;
        };
        return RunWindowLoop(desktop);
    }

    // A scene of the build list tried on one mission: its LevelManager in
    // test mode with that mission, as a developer sets it in the scene.
    // Headless it runs a few seconds and says what came on; in a window it
    // runs until the window closes or the last --screenshot-at is taken.
    int TryScene(const std::string& name, int level, bool inWindow) {
        if (!world_.HasScene(name)) {
            std::fprintf(stderr,
                         "siren-city: --scene %s: no scene of that name in the build list\n",
                         name.c_str());
            return 2;
        }
        world_.LoadScene(name);
        world_.Frame(kFrame);  // loaded at the frame's end; nothing has started yet
        LevelManager* levels = world_.FindObjectOfType<LevelManager>();
        if (!levels) {
            std::fprintf(stderr,
                         "siren-city: --scene %s: the scene has no LevelManager to try mission %d "
                         "on; give it one (see mission/SCENE.md)\n",
                         name.c_str(), level);
            return 2;
        }
        levels->testLevel = true;
        levels->testLevelNum = level;
        if (inWindow) {
            DesktopOptions desktop = WindowOptions();
            double last = -1;
            for (const auto& [at, file] : options_.screenshots) {
                desktop.screenshots.push_back({at, file});
                last = std::max(last, at);
            }
            if (last >= 0)
                desktop.stop = [last](World& w, int&) {
                    return w.time().unscaledTime > last + 0.5;
                };
            return RunWindowLoop(desktop);
        }
        const double start = world_.time().time;
        while (world_.time().time - start < kTrySeconds) RunAppFrame(world_, kFrame);
        const int on = levels->currentLevel();
        GameObject* layout = on >= 1 && size_t(on) <= levels->Levels.size()
                                 ? levels->Levels[size_t(on - 1)].get()
                                 : nullptr;
        std::printf("scene %s: mission %d, layout \"%s\" %s", name.c_str(), on,
                    layout ? layout->name().c_str() : "?",
                    layout && layout->activeInHierarchy() ? "on" : "off");
        if (GameObject* player = levels->Player.get()) {
            const Vec3 p = player->transform().position();
            std::printf(", \"%s\" at (%.1f, %.1f)", player->name().c_str(), p.x, p.z);
        }
        std::printf("; saved level %d\n", Preferences::Instance().Level());
        return layout && layout->activeInHierarchy() ? 0 : 1;
    }

    // From the first scene of the build list through the menus: selects
    // mission 1, then presses next after each completed mission, and home
    // after the last. Stops at the first failure.
    std::vector<MissionRun> PlayCampaign() {
        if (!LoadFirstScene()) return {};
        while (CampaignFrame()) {
        }
        return campaign_.runs;
    }

    // The same frames drawn in the page, as PlayLevelDrawn.
    int PlayCampaignDrawn(std::function<int(const std::vector<MissionRun>&)> then) {
        if (!LoadFirstScene()) return then({});
        DesktopOptions desktop = DrawnOptions();
        desktop.playFrame = [this](World&) { return CampaignFrame(); };
        desktop.ended = [this, then](int code) {
            return code == kDesktopOk ? then(campaign_.runs) : code;
        };
        return RunWindowLoop(desktop);
    }

    // The game in a window from the first scene of the build list. With
    // --bot the bot drives and presses through the campaign as it does
    // headless, and the window closes at its end. kDesktopNoDisplay when
    // there is no display.
    int PlayInWindow() {
        if (!LoadFirstScene()) return 2;
        DesktopOptions desktop = WindowOptions();
        for (const auto& [at, file] : options_.screenshots)
            desktop.screenshots.push_back({at, file});
        if (options_.botGiven) {
            desktop.bot = true;
            desktop.fixedFrameTime = kFrame;
            desktop.onFrame = [this](World&) { bot_->Update(); };
            desktop.stop = [this](World&, int& exitCode) {
                TraceView();
                if (!CampaignAfterFrame()) return false;
                exitCode =
                    campaign_.runs.size() == 8 && campaign_.runs.back().outcome == Outcome::Complete
                        ? 0
                        : 1;
                return true;
            };
        } else {
            // A player's run: the trace still says what the window showed.
            desktop.stop = [this](World&, int&) {
                TraceView();
                return false;
            };
        }
        // Pressed at once: PressIfShown waits for a scene to settle, polled
        // by the bot, and would let the first loss of focus in a scene pass.
        desktop.onFocusLost = [this](World&) {
            if (GameManager* gm = Manager(); gm && IsOn(gm->gamePlayUi))
                if (Button* pause = FindButton(world_, "Pause Button");
                    pause && pause->gameObject().activeInHierarchy() && pause->interactable)
                    pause->Press();
        };
        return RunWindowLoop(desktop);
    }

    // One mission in a window: the first scene through to the main menu,
    // then the mission straight from there (a fresh store has only mission 1
    // unlocked on the selection screen), until its complete or fail screen.
    // Screenshots on events: the menu, the first drive, the arrival cut-scene
    // and the complete screen, each once what it shows has had time to
    // settle. The exit code is RunPlay's; kDesktopNoDisplay without a display.
    // The next frame draws without pass `index` (with every pass past the last).
    size_t SwitchOffPass(size_t index) {
        RenderPassSwitches& on = world_.Service<RenderPasses>().switches;
        on = {};
        if (index < kRenderPassCount) on.Set(RenderPassKind(index), false);
        return index;
    }

    int PlayLevelInWindow(int level, MissionRun& run, DesktopStats* statsOut = nullptr,
                          const RenderQuality& quality = {}) {
        if (!LoadFirstScene()) return 2;
        auto shots = std::make_shared<WindowShots>(ShotsFor(level, run));
        DesktopOptions desktop = WindowOptions();
        desktop.bot = options_.botGiven;
        // Without --bot a person drives, in real time; the bot would steer
        // against the keys.
        if (options_.botGiven) {
            desktop.fixedFrameTime = kFrame;
            desktop.onFrame = [this](World&) { bot_->Update(); };
        }
        desktop.screenshotNow = [this, shots](World&) { return NextShot(*shots); };
        desktop.stop = [this, shots](World&, int& exitCode) {
            TraceView();
            return shots->loaded ? MissionStops(*shots, exitCode) : MenuStops(*shots, exitCode);
        };
        // The caller's allocation counter, if any, reaches the loop.
        DesktopStats stats = statsOut ? *statsOut : DesktopStats{};
        desktop.stats = &stats;
        desktop.quality = quality;
        if (statsOut) desktop.vsync = false;  // measured frames are the game's, not the screen's
        int code = RunWindowLoop(desktop);
        // A window closed mid-mission (or a recording that stops there)
        // ended nothing: not a completed mission.
        if (code == kDesktopOk && !shots->ended) code = 1;
        run.frames = stats.frames;
        if (statsOut) *statsOut = stats;
        return ReportWindowRun(code, stats);
    }

    World& world() { return world_; }
    [[nodiscard]] const ReplayPlayer* player() const { return player_.get(); }
    // A replay of a window run shows in a window too (else it runs headless).
    bool replayInWindow = false;

private:
    // A mission's scene loaded and its first frame run; false, with the
    // run's setupError, when it did not come up.
    bool StartLevel(int level, MissionRun& run) {
        run.level = level;
        Preferences::Instance().SetLevel(level);
        world_.LoadScene("GamePlay");
        if (player_)
            player_->Step(world_);
        else
            world_.Frame(kFrame);
        if (world_.activeSceneName() != "GamePlay" || !Manager()) {
            run.setupError = "the scene \"GamePlay\" did not load, or has no \"Game Manager\"";
            return false;
        }
        if (edges_ && edges_->loaded) edges_->loaded(world_);
        level_ = {world_.time().time, world_.time().frameCount, world_.time().unscaledTime};
        lastLine_.clear();
        return true;
    }

    // One frame of the mission; false once a screen came on or time ran out.
    bool LevelFrame(MissionRun& run) {
        // Game time stands still while paused, so real (frame) time bounds the run too.
        if (world_.time().time - level_.start >= options_.timeLimit ||
            world_.time().unscaledTime - level_.realStart >= 2 * options_.timeLimit)
            return false;
        if (!Step()) return false;
        TraceView();
        GameManager* gm = Manager();
        if (!gm) return true;
        TrackBriefing(*gm);
        if (IsOn(gm->levelCompleteScrn)) {
            run.outcome = Outcome::Complete;
            return false;
        }
        if (IsOn(gm->levelFailScrn)) {
            run.outcome = Outcome::Fail;
            run.failLine = lastLine_;
            run.failReason = FailReason();
            return false;
        }
        return true;
    }

    void EndLevel(MissionRun& run) {
        run.gameTime = world_.time().time - level_.start;
        run.frames = world_.time().frameCount - level_.startFrame;
        if (trace_) trace_->Result(OutcomeName(run.outcome));
    }

    // One frame of the campaign; false once it is over.
    bool CampaignFrame() {
        if (world_.time().unscaledTime >= 10 * options_.timeLimit || !Step()) return false;
        TraceView();
        return !CampaignAfterFrame();
    }

    // A headless run drawn: the bot's frames as they run headless, shown.
    DesktopOptions DrawnOptions() const {
        DesktopOptions desktop = WindowOptions();
        desktop.bot = true;
        desktop.fixedFrameTime = kFrame;
        return desktop;
    }

    // One app frame, with the bot or the recording at the wheel; no world
    // frame runs while a full-screen ad shows. False once a recording ends.
    bool Step() {
        if (player_) return player_->Step(world_);
        bot_->Update();
        if (edges_ && edges_->begin) edges_->begin();
        RunAppFrame(world_, kFrame);
        if (edges_ && edges_->end) edges_->end();
        return true;
    }

    // The desktop loop, or for a replay shown nowhere the same calls in the
    // same order without a window. F9 saves the recording of a live run.
    int RunWindowLoop(DesktopOptions desktop) {
        if (options_.fast) {
            desktop.fixedFrameTime = kFrame;
            desktop.vsync = false;
            desktop.fast = true;
        }
        if (player_) {
            desktop.bot = true;
            desktop.onFrame = nullptr;
            desktop.onFocusLost = nullptr;
            desktop.playFrame = [this](World&) { return player_->Step(world_); };
            // A saved tail runs its lead-in unseen, then shows.
            DesktopOptions unseen = desktop;
            unseen.playFrame = [this](World&) {
                return (!replayInWindow || !player_->showing()) && player_->Step(world_);
            };
            if (const std::optional<int> ended = RunWithoutWindow(unseen)) return *ended;
            if (!replayInWindow || !player_->error().empty()) return kDesktopOk;
        }
        auto stop = std::move(desktop.stop);
        desktop.stop = [this, stop](World& w, int& exitCode) {
            if (recorder_ && w.input().GetKeyDown(KeyCode::F9)) SaveLastMinutes();
            NoticeLostSaves();
            return stop && stop(w, exitCode);
        };
        return RunDesktop(world_, desktop);
    }

    // The exit code when the run ended; nullopt when the frames ran out first.
    std::optional<int> RunWithoutWindow(const DesktopOptions& desktop) {
        int exitCode = kDesktopOk;
        while (desktop.playFrame(world_)) {
            if (desktop.stats) ++desktop.stats->frames;
            if (desktop.screenshotNow) (void)desktop.screenshotNow(world_);
            if (world_.application().quitRequested) return kDesktopOk;
            if (desktop.stop && desktop.stop(world_, exitCode)) return exitCode;
        }
        return std::nullopt;
    }

    // A player whose progress is not being kept is told where they would
    // look for it: on the main menu and on the complete screen, each time
    // one comes up.
    void NoticeLostSaves() {
        const std::string& why = PrefsStore::Instance().savesLost();
        const std::string& scene = world_.activeSceneName();
        GameManager* gm = scene == "GamePlay" ? Manager() : nullptr;
        const bool complete = gm && IsOn(gm->levelCompleteScrn);
        const bool where = scene == "MainMenu" || complete;
        if (!where || why.empty()) {
            if (!where) lostNotice_ = {};
            return;
        }
        if (lostNotice_.scene == world_.activeScene() && lostNotice_.complete == complete) return;
        lostNotice_ = {world_.activeScene(), complete};
        world_.Service<SettingsService>().Notice("Your progress is not being saved: " + why);
    }

    void SaveLastMinutes() {
        char name[64];
        const std::time_t t = std::time(nullptr);
        std::strftime(name, sizeof name, "siren-city-%Y%m%d-%H%M%S.replay", std::localtime(&t));
        SettingsService& settings = world_.Service<SettingsService>();
        const std::filesystem::path folder = ReplayFolder();
        if (folder.empty()) {
            settings.Notice("Replay: no folder to save it in (set HOME or XDG_DATA_HOME)");
            return;
        }
        std::error_code ec;
        std::filesystem::create_directories(folder, ec);
        std::string error;
        if (recorder_->SaveTail(folder / name, 120, error))
            settings.Inform("The last two minutes are saved as %s", (folder / name).string());
        else
            settings.Notice("Replay: " + error);
    }

    // The test-mode networks: the settings file, then each --ad-fill over it.
    bool ApplyAdAndPromoSettings(std::string& error) {
        AdSdkSettings& ads = world_.Service<AdSdks>().settings();
        // A player in the window closes full-screen ads; runs without one
        // (headless, or the bot) have them close by themselves.
        const bool player =
            (options_.command == Command::Window || options_.window) && !options_.botGiven;
        if (player) ads.closeAfterSeconds = -1;
        if (const auto file = DefaultAdSettingsPath();
            !player_ && !file.empty() && !LoadAdSdkSettingsFile(file, ads, error))
            return false;
        for (const std::string& fill : options_.adFill)
            if (!ParseAdSdkSettings(fill, ads, error)) {
                error = "--ad-fill " + fill + ": " + error;
                return false;
            }
        SetPromoSettings(options_.promoServer.empty()
                             ? PromoSettings::Shipped(DefaultContentRoot())
                             : PromoSettings::OnServer(options_.promoServer));
        return true;
    }

    DesktopOptions WindowOptions() const {
        DesktopOptions desktop;
        desktop.width = options_.windowWidth;
        desktop.height = options_.windowHeight;
        // A bot's, a replay's or a sized run leaves the player's window as it was.
        desktop.playerWindow =
            !options_.botGiven && !options_.windowSizeGiven && !player_ && !options_.fast;
        return desktop;
    }

    // What a player presses, one frame at a time: mission 1 on the
    // selection screen, next after each completed mission, home after the
    // last. True when the campaign is over (home again, or a failure).
    bool CampaignAfterFrame() {
        Campaign& c = campaign_;
        const std::string& scene = world_.activeSceneName();
        if (scene == "MainMenu") {
            if (c.wentHome) return true;
            // Every eighth visit asks for a rating; a player answers "later".
            if (PressIfShown("btn_rate_Later")) return false;
            if (!c.selected) {
                if (PressIfShown("Level_1"))
                    c.selected = true;
                else if (!c.pressedPlay && PressIfShown("btn_Play"))
                    c.pressedPlay = true;
            }
            return false;
        }
        if (scene != "GamePlay") return false;
        GameManager* gm = Manager();
        if (!gm) return false;
        if (world_.activeScene() != c.seen) {  // a new gameplay scene: a new mission
            c.seen = world_.activeScene();
            c.run = MissionRun{};
            c.run.level = gm->levelNum;
            c.runStart = world_.time().time;
            c.runFrame = world_.time().frameCount;
            c.recorded = false;
        }
        TrackBriefing(*gm);
        PressIfShown("Mission Close");  // the description panel, read and closed
        if (c.recorded) return false;
        const bool complete = IsOn(gm->levelCompleteScrn);
        const bool failed = IsOn(gm->levelFailScrn);
        if (!complete && !failed) return false;
        c.run.outcome = complete ? Outcome::Complete : Outcome::Fail;
        if (failed) c.run.failLine = lastLine_, c.run.failReason = FailReason();
        c.run.gameTime = world_.time().time - c.runStart;
        c.run.frames = world_.time().frameCount - c.runFrame;
        if (trace_) trace_->Result(OutcomeName(c.run.outcome));
        c.runs.push_back(c.run);
        c.recorded = true;
        if (failed) return true;
        if (c.run.level < 8) {
            PressIfShown("Next");
        } else {
            PressIfShown("Complete Home");
            c.wentHome = true;
        }
        return false;
    }

    // The `view` line: once a second of game time and at every task change,
    // what the window shows of a mission.
    void TraceView() {
        if (!trace_) return;
        GameManager* gm = world_.activeSceneName() == "GamePlay" ? Manager() : nullptr;
        if (!gm) return;
        const double now = world_.time().time;
        // A new phase is looked at one frame on, once the camera and the
        // arrow have had their turn in it.
        if (world_.activeScene() != view_.scene || int(gm->task) != view_.task) {
            view_.scene = world_.activeScene();
            view_.task = gm->task;
            view_.changed = true;
            return;
        }
        if (!view_.changed && now < view_.next) return;
        view_.changed = false;
        view_.next = std::floor(now) + 1;

        auto thing = [](const GameObject* o) {
            return o ? ViewSample::Thing{o->name(), o->transform().position()}
                     : ViewSample::Thing{};
        };
        ViewSample v;
        v.task = gm->task;
        v.driving = IsOn(gm->arrowHead) && IsOn(gm->gamePlayUi);
        if (gm->playerNum >= 0 && size_t(gm->playerNum) < gm->Player.size())
            v.vehicle = thing(gm->Player[size_t(gm->playerNum)].get());
        if (Camera* camera = Camera::Main(world_)) {
            v.camera = thing(&camera->gameObject());
            if (auto* chase = camera->gameObject().GetComponent<ChaseCamera>())
                if (GameObject* followed = chase->following()) v.follows = followed->name();
        }
        if (GameObject* arrowObject = gm->arrowHead.get())
            if (auto* arrow = arrowObject->GetComponent<ArrowHead>()) {
                v.arrowTarget = thing(arrow->target.get());
                if (GameObject* readout = arrow->distanceText.get())
                    if (auto* text = readout->GetComponent<Text>()) v.distanceText = text->text;
            }
        for (const ObjectRef& target : {gm->actor, gm->actor2, gm->actor3})
            if (IsOn(target)) v.targets.push_back(thing(target.get()));
        trace_->View(v);
    }

    bool LoadFirstScene() {
        std::vector<SceneError> errors;
        const std::vector<std::string> scenes = ReadBuildList(ContentDir(), errors);
        if (scenes.empty()) return false;
        world_.LoadScene(scenes.front());
        return true;
    }

    GameManager* Manager() {
        GameObject* o = world_.Find("Game Manager");
        return o ? o->GetComponent<GameManager>() : nullptr;
    }
    // What the fail screen says the cause was, as a player reads it.
    std::string FailReason() {
        GameObject* o = world_.Find("Fail Reason");
        const Text* t = o && o->activeInHierarchy() ? o->GetComponent<Text>() : nullptr;
        return t ? t->text : "";
    }
    static bool IsOn(const ObjectRef& ref) {
        GameObject* o = ref.get();
        return o && o->activeInHierarchy();
    }
    // The line of the latest showing of the briefing panel.
    void TrackBriefing(GameManager& gm) {
        if (GameObject* text = BriefingText(gm))
            if (auto* typing = text->GetComponent<TyppingText>(); typing && !typing->text.empty())
                lastLine_ = typing->text;
    }
    // A player can press only what is on screen, and only once the scene
    // that shows it has started and been up for a moment: a press in the
    // frame a menu loads would come before the menu's own start. In a
    // replay the recording makes the presses; this only says whether one
    // would have been made.
    bool PressIfShown(const char* name) {
        const double now = world_.time().unscaledTime;
        if (world_.activeScene() != pressScene_.id) {
            pressScene_ = {world_.activeScene(), now};
            return false;
        }
        if (now - pressScene_.since < kLookTime) return false;
        Button* button = FindButton(world_, name);
        if (!button || !button->gameObject().activeInHierarchy() || !button->interactable)
            return false;
        if (player_) return button->CanPress();
        return button->Press();
    }
    static GameObject* BriefingText(GameManager& gm) {
        GameObject* panel = gm.briefingDialog.get();
        if (!panel) return nullptr;
        for (GameObject* child : panel->children())
            if (child->GetComponent<TyppingText>()) return child;
        return nullptr;
    }

    static constexpr double kSettle = 1.5;  // seconds for fades and panels to finish
    static constexpr int kFilmFrames = 30;

    // One windowed mission's progress through its screens and shots.
    struct WindowShots {
        // A menu panel to show and shoot before the mission.
        struct Panel {
            const char* event;
            const char* button;
        };
        int level = 0;
        MissionRun* run = nullptr;
        std::vector<Panel> panels;                          // in the order shown
        std::vector<std::pair<double, std::string>> timed;  // --screenshot-at, by game seconds
        double menuAt = -1, driveAt = -1, arrivalAt = -1, endAt = -1, start = 0;
        double panelAt = -1;
        size_t panel = 0;
        double filmNext = 0;
        int filmFrames = 0;
        size_t passShots = kRenderPassCount + 1;  // none due
        bool loaded = false, menuShot = false, driveShot = false, arrivalShot = false,
             endShot = false;
        bool ended = false;  // the stop decided, rather than a closed window
        int code = 1;
    };

    [[nodiscard]] std::filesystem::path ShotFor(std::string_view event) const {
        for (const auto& [e, file] : options_.eventShots)
            if (e == event) return std::filesystem::path(file);
        return {};
    }

    WindowShots ShotsFor(int level, MissionRun& run) const {
        WindowShots shots;
        shots.level = level;
        shots.run = &run;
        for (const WindowShots::Panel p : {WindowShots::Panel{"settings", "btn_Settings"},
                                           WindowShots::Panel{"selection", "btn_Play"}})
            if (!ShotFor(p.event).empty()) shots.panels.push_back(p);
        shots.timed = options_.screenshots;
        std::sort(shots.timed.begin(), shots.timed.end());
        return shots;
    }

    // The shot due this frame, if any: timed ones first, then each event's
    // once what it shows has settled.
    std::filesystem::path NextShot(WindowShots& st) {
        const double now = world_.time().unscaledTime;
        if (st.loaded && !st.timed.empty() &&
            world_.time().time - st.start >= st.timed.front().first) {
            std::filesystem::path file = st.timed.front().second;
            st.timed.erase(st.timed.begin());
            return file;
        }
        if (!st.menuShot && st.menuAt >= 0 && now - st.menuAt >= kSettle) {
            st.menuShot = true;
            return ShotFor("menu");
        }
        if (st.panel < st.panels.size() && st.panelAt >= 0 && now - st.panelAt >= kSettle) {
            st.panelAt = -1;
            return ShotFor(st.panels[st.panel++].event);
        }
        if (!st.driveShot && st.driveAt >= 0 && now - st.driveAt >= kSettle) {
            st.driveShot = true;
            st.filmNext = now;
            if (!ShotFor("passes").empty()) st.passShots = SwitchOffPass(0);
            return ShotFor("drive");
        }
        if (std::filesystem::path file = AfterDriveShot(st, now); !file.empty()) return file;
        if (!st.arrivalShot && st.arrivalAt >= 0 && now - st.arrivalAt >= kSettle) {
            st.arrivalShot = true;
            return ShotFor("arrival");
        }
        if (!st.endShot && st.endAt >= 0 && now - st.endAt >= kSettle) {
            st.endShot = true;
            return ShotFor(st.code == 0 ? "complete" : "fail");
        }
        return {};
    }

    // The frames that follow the drive shot: "passes FILE.png", each with one
    // pass off, as FILE-no-shadow.png, FILE-no-opaque.png...; then "film
    // FILE.png", frames FILE-00.png... a tenth of a second apart.
    std::filesystem::path AfterDriveShot(WindowShots& st, double now) {
        if (st.passShots < kRenderPassCount) {
            const std::filesystem::path passes = ShotFor("passes");
            const std::string off(kRenderPassNames[st.passShots]);
            st.passShots = SwitchOffPass(st.passShots + 1);
            return passes.parent_path() /
                   (passes.stem().string() + "-no-" + off + passes.extension().string());
        }
        const std::filesystem::path film = ShotFor("film");
        if (film.empty() || !st.driveShot || st.filmFrames >= kFilmFrames ||
            now < st.filmNext - 1e-6)
            return {};
        st.filmNext += 0.1;
        char suffix[16];
        std::snprintf(suffix, sizeof suffix, "-%02d", st.filmFrames++);
        return film.parent_path() / (film.stem().string() + suffix + film.extension().string());
    }

    // Before the mission: the main menu, its panels once shot, then the
    // mission straight from there.
    bool MenuStops(WindowShots& st, int& exitCode) {
        const double now = world_.time().unscaledTime;
        if (world_.activeSceneName() != "MainMenu") {
            exitCode = 1;
            return now > options_.timeLimit;
        }
        if (st.menuAt < 0) st.menuAt = now;
        if (!st.menuShot) return false;
        if (st.panel < st.panels.size()) {
            if (st.panelAt < 0 && PressButton(world_, st.panels[st.panel].button)) st.panelAt = now;
            return false;
        }
        Preferences::Instance().SetLevel(st.level);
        world_.LoadScene("GamePlay");
        st.loaded = true;
        st.start = world_.time().time;
        return false;
    }

    // In the mission: notes the moments to shoot, and stops once the end
    // screen is shot or the time limit passes.
    bool MissionStops(WindowShots& st, int& exitCode) {
        const double now = world_.time().unscaledTime;
        GameManager* gm = Manager();
        if (world_.activeSceneName() != "GamePlay" || !gm) return false;
        if (st.endAt >= 0) {
            if (!st.endShot) return false;
            exitCode = st.code;
            st.ended = true;
            return true;
        }
        TrackBriefing(*gm);
        PressIfShown("Mission Close");
        // The first drive, whichever task it is in (the van's mission drives
        // in 4); before the manager's start the drive objects are still on.
        const int task = gm->task;
        if (st.driveAt < 0 && (task == 2 || task == 4) && IsOn(gm->arrowHead) &&
            IsOn(gm->gamePlayUi))
            st.driveAt = now;
        if (st.arrivalAt < 0 && task == 3 && IsOn(gm->rescue_AnimPos)) st.arrivalAt = now;
        MissionRun& run = *st.run;
        run.gameTime = world_.time().time - st.start;
        if (IsOn(gm->levelCompleteScrn) || IsOn(gm->levelFailScrn)) {
            st.code = IsOn(gm->levelCompleteScrn) ? 0 : 10;
            run.outcome = st.code == 0 ? Outcome::Complete : Outcome::Fail;
            if (st.code == 10) run.failLine = lastLine_, run.failReason = FailReason();
            st.endAt = now;
            return false;
        }
        if (run.gameTime > options_.timeLimit) {
            exitCode = 1;
            return true;
        }
        return false;
    }

    // The run's line on stdout, and a missing shot as a failure.
    int ReportWindowRun(int code, const DesktopStats& stats) const {
        if ((code == kDesktopOk || code == 1 || code == 10) && stats.seconds > 0)
            std::printf("window: %lld frames in %.2f s (%.1f fps), %d screenshot(s)\n",
                        static_cast<long long>(stats.frames), stats.seconds, stats.framesPerSecond,
                        stats.screenshotsWritten);
        if (code == kDesktopOk && stats.screenshotsWritten < int(options_.eventShots.size() +
                                                                 options_.screenshots.size())) {
            std::fprintf(stderr, "siren-city: the run ended before every --screenshot-on shot\n");
            return kDesktopScreenshotFailed;
        }
        return code;
    }

    Options options_;
    World world_;
    std::unique_ptr<ReplayPlayer> player_;
    std::unique_ptr<ReplayRecorder> recorder_;
    std::unique_ptr<TraceWriter> trace_;
    std::vector<int> listening_;  // the trace's TraceEvents listeners
    std::unique_ptr<Bot> bot_;
    const FrameEdges* edges_ = nullptr;
    std::string lastLine_;
    static constexpr double kLookTime = 0.5;  // seconds a scene is up before a press
    struct {
        SceneId id{};
        double since = 0;
    } pressScene_;
    struct {
        SceneId scene{};
        bool complete = false;
    } lostNotice_;  // where the player was last told their progress is not kept
    struct {
        SceneId scene{};
        int task = 0;
        bool changed = false;
        double next = 0;
    } view_;
    struct {
        double start = 0;
        int64_t startFrame = 0;
        double realStart = 0;
    } level_;  // the mission PlayLevel runs

    struct Campaign {
        bool pressedPlay = false, selected = false, wentHome = false;
        SceneId seen{};
        MissionRun run;
        double runStart = 0;
        int64_t runFrame = 0;
        bool recorded = true;
        std::vector<MissionRun> runs;
    } campaign_;
};

void PrintRun(const MissionRun& r, const Options& o) {
    std::printf("level %d: %s", r.level, OutcomeName(r.outcome));
    if (r.outcome == Outcome::Fail)
        std::printf(" (%s) \"%s\"", r.failLine.c_str(), r.failReason.c_str());
    std::printf(" after %.1f s of game time, %lld frames (bot %s, seed %llu)\n", r.gameTime,
                static_cast<long long>(r.frames), o.bot.c_str(),
                static_cast<unsigned long long>(o.seed));
}

}  // namespace

const char* OutcomeName(Outcome o) {
    switch (o) {
        case Outcome::Complete:
            return "complete";
        case Outcome::Fail:
            return "fail";
        default:
            return "time-limit";
    }
}

namespace {

int ReportRun(const MissionRun& run, const Options& options);

int PlayWith(Session& session, const Options& options) {
    std::string error;
    if (!session.Setup(error)) {
        std::fprintf(stderr, "siren-city: %s\n", error.c_str());
        return 2;
    }
    if (options.window) {
        MissionRun run;
        run.level = options.level;
        const int code = session.PlayLevelInWindow(options.level, run);
        if (code == kDesktopNoDisplay) {
            std::fprintf(stderr, "siren-city: no display for --window\n");
            return code;
        }
        if (code != 0 && code != 1 && code != 10) return code;
        run.outcome = code == 0    ? Outcome::Complete
                      : code == 10 ? Outcome::Fail
                                   : Outcome::TimeLimit;
        PrintRun(run, options);
        return code;
    }
    return ReportRun(session.PlayLevel(options.level), options);
}

int ReportRun(const MissionRun& run, const Options& options) {
    if (!run.setupError.empty()) {
        std::fprintf(stderr, "siren-city: %s\n", run.setupError.c_str());
        return 2;
    }
    PrintRun(run, options);
    switch (run.outcome) {
        case Outcome::Complete:
            return 0;
        case Outcome::Fail:
            return 10;
        default:
            return 1;
    }
}

// The run's exit code, unless its trace or recording was not written whole.
int Finish(Session& session, int code) {
    const std::string error = session.OutputError();
    if (error.empty()) return code;
    std::fprintf(stderr, "siren-city: %s\n", error.c_str());
    return kExitOutputFailed;
}

CampaignResult CampaignWith(Session& session) {
    CampaignResult result;
    if (!session.Setup(result.error)) return result;
    const auto wallStart = std::chrono::steady_clock::now();
    result.runs = session.PlayCampaign();
    result.wallSeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
    result.gameSeconds = session.world().time().time;
    result.outputError = session.OutputError();
    return result;
}

int ReportCampaign(const CampaignResult& result, const Options& options) {
    if (!result.error.empty()) {
        std::fprintf(stderr, "siren-city: %s\n", result.error.c_str());
        return 2;
    }
    std::printf("%-8s %-10s %10s %8s\n", "mission", "result", "game time", "frames");
    int completed = 0;
    for (const MissionRun& run : result.runs) {
        std::printf("%-8d %-10s %9.1fs %8lld", run.level, OutcomeName(run.outcome), run.gameTime,
                    static_cast<long long>(run.frames));
        if (run.outcome == Outcome::Fail)
            std::printf("  %s \"%s\"", run.failLine.c_str(), run.failReason.c_str());
        std::printf("\n");
        if (run.outcome == Outcome::Complete) ++completed;
    }
    std::printf("%d of 8 missions complete (bot %s, seed %llu, %.1f s of game time)\n", completed,
                options.bot.c_str(), static_cast<unsigned long long>(options.seed),
                result.gameSeconds);
    if (!result.outputError.empty()) {
        std::fprintf(stderr, "siren-city: %s\n", result.outputError.c_str());
        return kExitOutputFailed;
    }
    return completed == 8 ? 0 : 1;
}

// In the page a mission or the campaign is drawn from the browser's frames
// and plays on the player's own progress: a reload keeps what it unlocked.
// The program ends from the last frame, so the session outlives the call.
int DrawnInPage(std::unique_ptr<Session> session, const std::function<int(Session&)>& play) {
    const int code = play(*session);
    if (code == kDesktopLoopGoesOn) (void)session.release();
    return code;
}

int PlayInPage(const Options& options) {
    auto session = std::make_unique<Session>(options);
    std::string error;
    if (!session->Setup(error)) {
        std::fprintf(stderr, "siren-city: %s\n", error.c_str());
        return 2;
    }
    return DrawnInPage(std::move(session), [&options](Session& s) {
        return s.PlayLevelDrawn(options.level, [&s, options](const MissionRun& run) {
            return Finish(s, ReportRun(run, options));
        });
    });
}

int CampaignInPage(const Options& options) {
    auto session = std::make_unique<Session>(options);
    CampaignResult setup;
    if (!session->Setup(setup.error)) return ReportCampaign(setup, options);
    return DrawnInPage(std::move(session), [&options](Session& s) {
        return s.PlayCampaignDrawn([&s, options](const std::vector<MissionRun>& runs) {
            CampaignResult result;
            result.runs = runs;
            result.gameSeconds = s.world().time().time;
            result.outputError = s.OutputError();
            return ReportCampaign(result, options);
        });
    });
}

}  // namespace

int RunPlay(const Options& options) {
    if (FramesReturnToHost() && options.scene.empty() && !options.window)
        return PlayInPage(options);
    std::optional<ScratchPrefs> scratch;
    if (options.dataDir.empty()) scratch.emplace();
    Session session(options);
    if (!options.scene.empty()) {
        std::string error;
        if (!session.Setup(error)) {
            std::fprintf(stderr, "siren-city: %s\n", error.c_str());
            return 2;
        }
        const int code = session.TryScene(options.scene, options.level, options.window);
        if (code == kDesktopNoDisplay)
            std::fprintf(stderr, "siren-city: no display for --window\n");
        return Finish(session, code);
    }
    return Finish(session, PlayWith(session, options));
}

MissionRun PlayLevelHeadless(const Options& options, const FrameEdges& edges) {
    std::optional<ScratchPrefs> scratch;
    if (options.dataDir.empty()) scratch.emplace();
    Session session(options);
    MissionRun run;
    run.level = options.level;
    if (!session.Setup(run.setupError)) return run;
    session.WatchFrames(&edges);
    return session.PlayLevel(options.level);
}

CampaignResult PlayCampaign(const Options& options) {
    std::optional<ScratchPrefs> scratch;
    if (options.dataDir.empty()) scratch.emplace();
    Session session(options);
    return CampaignWith(session);
}

int RunCampaign(const Options& options) {
    if (FramesReturnToHost()) return CampaignInPage(options);
    return ReportCampaign(PlayCampaign(options), options);
}

int PlayLevelInWindowMeasured(const Options& options, const RenderQuality& quality,
                              DesktopStats& stats) {
    std::optional<ScratchPrefs> scratch;
    if (options.dataDir.empty()) scratch.emplace();
    Session session(options);
    std::string error;
    if (!session.Setup(error)) {
        std::fprintf(stderr, "siren-city: %s\n", error.c_str());
        return 2;
    }
    MissionRun run;
    run.level = options.level;
    return session.PlayLevelInWindow(options.level, run, &stats, quality);
}

int RunReplay(const Options& cli) {
    std::string error;
    std::optional<Replay> replay = ReadReplay(cli.replayFile, error);
    if (!replay) {
        std::fprintf(stderr, "siren-city: %s\n", error.c_str());
        return 2;
    }
    if (!replay->cut.empty()) std::fprintf(stderr, "siren-city: %s\n", replay->cut.c_str());
    Options o = replay->options;
    o.trace = cli.trace;
    o.record.clear();
    // The run starts from the preferences the recording started from.
    ScratchPrefs scratch;
    for (const auto& [key, value] : replay->prefs) PrefsStore::Instance().SetInt(key, value);
    (void)PrefsStore::Instance().Save();
    const bool inWindow = o.command == Command::Window || o.window;
    if (cli.window && !inWindow)
        std::fprintf(stderr, "siren-city: this replay was recorded headless; it plays headless\n");
    int code = 0;
    std::string diverged;
    {
        Session session(o, std::move(replay));
        session.replayInWindow = cli.window;
        switch (o.command) {
            case Command::Play:
                code = PlayWith(session, o);
                break;
            case Command::Campaign:
                code = ReportCampaign(CampaignWith(session), o);
                break;
            default: {
                std::string setupError;
                if (!session.Setup(setupError)) {
                    std::fprintf(stderr, "siren-city: %s\n", setupError.c_str());
                    return 2;
                }
                code = session.PlayInWindow();
                break;
            }
        }
        diverged = session.player()->error();
        if (diverged.empty() && code != kExitOutputFailed) code = Finish(session, code);
    }
    if (!diverged.empty()) {
        std::fprintf(stderr, "siren-city: %s\n", diverged.c_str());
        return kReplayDiverged;
    }
    return code;
}

int RunWindow(const Options& options) {
    int code = 0;
    {
        auto session = std::make_unique<Session>(options);
        std::string error;
        if (!session->Setup(error)) {
            std::fprintf(stderr, "siren-city: %s\n", error.c_str());
            return 2;
        }
        code = session->PlayInWindow();
        // The browser's loop runs the session's frames from here on; the
        // program ends from there.
        if (code == kDesktopLoopGoesOn) {
            (void)session.release();
            return code;
        }
        code = Finish(*session, code);
    }
    if (code != kDesktopNoDisplay) return code;
    // Nothing to show a window on (a terminal, a CI machine): play the
    // campaign headless instead, so the default run always does something.
    // As `campaign` plays it: ads close themselves and no recording is kept
    // for an F9 that no window can take.
    std::fprintf(stderr, "siren-city: no display; playing the campaign headless instead.\n");
    Options campaign = options;
    campaign.command = Command::Campaign;
    return RunCampaign(campaign);
}

}  // namespace siren::app
