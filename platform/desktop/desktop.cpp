// The desktop loop. Initialization: SDL video, events and game controllers,
// a resizable high-DPI window with a GL 3.3 core context (OpenGL ES 3.0 with
// SIREN_GL=es), SDL audio when a device exists, the scene and UI renderers.
// Each frame: window, keyboard, mouse and gamepad events; the driving axes;
// the app's per-frame hook; one world frame at the real frame time (the world
// runs its fixed physics steps inside); the scene, the UI and the overlays;
// screenshots; swap. De-initialization undoes it in reverse and hands the
// world back its silent audio backend.
#include "platform/desktop/desktop.h"

#include <SDL2/SDL.h>
#include <stb_image_write.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>
#include <thread>
#include <unordered_map>

#include "platform/audio/audio.h"
#include "platform/core/host.h"
#include "platform/core/log.h"
#include "platform/core/user_folders.h"
#include "platform/desktop/audio_mixer.h"
#include "platform/desktop/controls.h"
#include "platform/desktop/display.h"
#include "platform/desktop/font.h"
#include "platform/desktop/font_lookup.h"
#include "platform/desktop/frame_pump.h"
#include "platform/desktop/overlay.h"
#include "platform/desktop/scene_renderer.h"
#include "platform/desktop/touch_controls.h"
#include "platform/desktop/ui_layout.h"
#include "platform/desktop/ui_renderer.h"
#include "platform/desktop/window_add_ons.h"
#include "platform/gl/gl.h"
#include "platform/settings/settings.h"
#include "platform/ui/minimap.h"

namespace siren {
namespace {

// The page sizes the browser's canvas and its animation frames pace the
// loop: no window memory and no waiting there.
#ifdef __EMSCRIPTEN__
constexpr bool kBrowser = true;
#else
constexpr bool kBrowser = false;
#endif

// The three ranges work by offset, so they need the letters, the digits 1 to 9 and F1 to F12 to be
// consecutive in both enums: SDL_SCANCODE_C is two past A and gives the KeyCode two past
// KeyCode::A. Zero is in the switch because SDL places it after 9. Keys without a counterpart give
// None, which ApplyInput discards.
KeyCode KeyOf(SDL_Scancode s) {
    if (s >= SDL_SCANCODE_A && s <= SDL_SCANCODE_Z)
        return KeyCode(int(KeyCode::A) + (s - SDL_SCANCODE_A));
    if (s >= SDL_SCANCODE_1 && s <= SDL_SCANCODE_9)
        return KeyCode(int(KeyCode::Alpha1) + (s - SDL_SCANCODE_1));
    if (s >= SDL_SCANCODE_F1 && s <= SDL_SCANCODE_F12)
        return KeyCode(int(KeyCode::F1) + (s - SDL_SCANCODE_F1));
    switch (s) {
        case SDL_SCANCODE_0:
            return KeyCode::Alpha0;
        case SDL_SCANCODE_UP:
            return KeyCode::UpArrow;
        case SDL_SCANCODE_DOWN:
            return KeyCode::DownArrow;
        case SDL_SCANCODE_LEFT:
            return KeyCode::LeftArrow;
        case SDL_SCANCODE_RIGHT:
            return KeyCode::RightArrow;
        case SDL_SCANCODE_SPACE:
            return KeyCode::Space;
        case SDL_SCANCODE_RETURN:
            return KeyCode::Return;
        case SDL_SCANCODE_ESCAPE:
            return KeyCode::Escape;
        case SDL_SCANCODE_BACKSPACE:
            return KeyCode::Backspace;
        case SDL_SCANCODE_TAB:
            return KeyCode::Tab;
        case SDL_SCANCODE_LSHIFT:
            return KeyCode::LeftShift;
        case SDL_SCANCODE_RSHIFT:
            return KeyCode::RightShift;
        case SDL_SCANCODE_LCTRL:
            return KeyCode::LeftControl;
        default:
            return KeyCode::None;
    }
}

// Saves the frame that has just been drawn. It reads the back buffer, so it must run after Render
// and before the swap, which leaves that buffer's contents undefined. Width and height are in
// drawable pixels, not window units. A failure is logged and returned as false.
bool WritePng(const std::filesystem::path& path, int width, int height) {
    std::vector<unsigned char> pixels(size_t(width) * size_t(height) * 4);
    // Rows are read without padding, which is the layout that the row size below assumes.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    // GL's rows start at the bottom; PNG's at the top. The window is opaque.
    std::vector<unsigned char> upright(pixels.size());
    // With three rows, y = 0 copies GL's row 2 and y = 2 copies its row 0.
    const size_t row = size_t(width) * 4;
    for (int y = 0; y < height; ++y)
        std::copy_n(&pixels[size_t(height - 1 - y) * row], row, &upright[size_t(y) * row]);
    for (size_t i = 3; i < upright.size(); i += 4) upright[i] = 255;
    std::error_code ec;
    if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), ec);
    if (!stbi_write_png(path.c_str(), width, height, 4, upright.data(), int(row))) {
        Log::Error("Screenshot: cannot write " + path.string() +
                   " (check that the folder exists and is writable)");
        return false;
    }
    Log::Info("Screenshot: " + path.string());
    return true;
}

// The renderer of the current context is a CPU rasteriser (Mesa's llvmpipe
// and softpipe, or a swrast fallback).
bool SoftwareGl() {
    const auto* r = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    // GL gives no string when no context is current; that counts as hardware here.
    if (!r) return false;
    const std::string renderer(r);
    for (const char* name : {"llvmpipe", "softpipe", "Software Rasterizer", "swrast"})
        if (renderer.find(name) != std::string::npos) return true;
    return false;
}

float Travel(Sint16 raw) {
    return std::clamp(float(raw) / 32767.0f, -1.0f, 1.0f);
}

// Picks the larger deflection and keeps its sign: -0.8 against 0.5 gives -0.8. On a tie the first
// argument wins.
float Stronger(float a, float b) {
    return std::fabs(a) >= std::fabs(b) ? a : b;
}

class DesktopLoop final : public FrameSource {
public:
    DesktopLoop(World& world, const DesktopOptions& options) : world_(world), options_(options) {}
    ~DesktopLoop() override { Shutdown(); }

    // Opens the window; kDesktopOk, or why not.
    int Begin();
    bool Step(bool draw) override;
    int Finish() override;
    [[nodiscard]] bool fast() const override { return options_.fast; }

private:
    int Open();
    void AskForContext();
    bool MakeRenderers();
    void OpenAudio();
    void OpenInputs();
    void AddOverlays();
    void Fatal(const std::string& message);
    void Shutdown();
    void FitWindowToDpi();
    // The window's remembered place, and frames paced by vsync and the cap.
    SDL_Rect OpeningPlace(bool& remembered) const;
    void NoteWindowPlace();
    void RememberWindow();
    void ToggleFullscreen();
    void SetUpPacing();
    [[nodiscard]] int SwapInterval(const Settings& s) const;
    [[nodiscard]] double FramePeriod() const;
    void Pace();
    // Hidden and shown again (a minimised window, a tab in the background),
    // as SDL reports it, at once: the browser runs no frame while hidden.
    static int WatchWindow(void* self, SDL_Event* e);
    void Hide(bool hidden);
    void HandleEvent(const SDL_Event& e);
    void HandleKeyDown(const SDL_KeyboardEvent& key);
    void HandleButton(const SDL_ControllerButtonEvent& button);
    void ApplyInput();
    void Render();
    double Draw();
    void AddFrameFigures(DesktopStats& stats) const;
    Vec2 ToCanvas(int x, int y) const;
    bool OverlayTakesClick(Vec2 point);
    bool OverlayTakesBack();
    bool PadHeld(SDL_GameControllerButton b) const;
    float PadAxis(SDL_GameControllerAxis a) const;
    float PadSteer() const;
    // Settings, rebinding and the player's notices.
    void OpenSettings();
    void ApplySettings(const Settings& s);
    bool CaptureRebind(const SDL_KeyboardEvent& key);
    bool CapturePadRebind(const SDL_ControllerButtonEvent& button);
    float TunePad(std::string_view setting, int step);
    void SaveBindings();
    void DrawNotice(OverlayPainter& painter);
    // Touch, tilt and rumble.
    void HandleFinger(const SDL_TouchFingerEvent& finger);
    bool TouchShown() const;
    bool TiltSteers() const;
    bool Driving() const;
    TouchDrive TouchAndTilt();
    void Rumble();

    World& world_;
    // A copy: in the browser the loop outlives the caller's frame.
    const DesktopOptions options_;
    Controls controls_;
    SDL_Window* window_ = nullptr;
    SDL_GLContext context_ = nullptr;
    std::unique_ptr<SceneRenderer> scene_;
    RenderQuality machine_;  // the options' quality, fitted to this machine's GL
    std::unique_ptr<UiRenderer> ui_;
    bool audioSet_ = false;
    std::unordered_map<SDL_JoystickID, SDL_GameController*> pads_;
    UiFrame frame_;
    UiInteraction interaction_;
    std::array<bool, SDL_NUM_SCANCODES> latched_{};  // went down since the last frame
    // Keys a rebinding took: they reach nothing until they are let go.
    std::array<bool, SDL_NUM_SCANCODES> swallowed_{};
    std::array<bool, SDL_CONTROLLER_BUTTON_MAX> padSwallowed_{};
    std::array<bool, size_t(KeyCode::Count)> sent_{};
    bool quit_ = false;
    bool screenshotKey_ = false;
    bool backTaken_ = false;  // an overlay took Back: the game sees no Escape until release
    int screensaver_ = -1;    // last state set: 0 allowed, 1 inhibited
    int drawWidth_ = 0, drawHeight_ = 0;
    SDL_Rect windowed_{0, 0, 0, 0};  // the last place seen out of full screen
    int swapInterval_ = -1;
    int refreshRate_ = 60;
    Uint64 nextFrame_ = 0;  // the pace's next deadline; 0: none
    std::unique_ptr<LogFile> logFile_;
    SettingsService* settings_ = nullptr;
    std::filesystem::path controlsPath_;
    double noticeUntil_ = -1;
    std::string noticeShown_;
    std::unordered_map<SDL_FingerID, Vec2> fingers_;     // canvas points
    std::unordered_map<SDL_FingerID, bool> fingerOnUi_;  // went down outside the drive buttons
    bool touchSeen_ = false;
    SDL_Sensor* tilt_ = nullptr;
    int tiltSide_ = 0;  // -1 left, 1 right, as last logged
    bool hidden_ = false;
    bool watching_ = false;
    // The run, from Begin to Finish.
    std::vector<std::pair<double, std::filesystem::path>> shots_;
    size_t nextShot_ = 0;
    int exitCode_ = kDesktopOk;
    std::string shotFailed_;  // why the first shot that failed did
    DesktopStats stats_;
    double startTime_ = 0;
    Uint64 frequency_ = 1, loopStart_ = 0, last_ = 0;
};

void DesktopLoop::AddFrameFigures(DesktopStats& stats) const {
    int drawCalls = 0;
    int64_t triangles = 0;
    for (const RenderStats* r : {&scene_->stats(), &ui_->stats()}) {
        drawCalls += r->drawCalls;
        triangles += r->triangles;
        for (size_t i = 0; i < kRenderPassCount; ++i) {
            PassFigures& total = stats.passTotals[i];
            const PassFigures& p = r->passes[i];
            total.drawCalls += p.drawCalls;
            total.triangles += p.triangles;
            total.cpuMs += p.cpuMs;
            if (p.gpuMs >= 0) total.gpuMs = (total.gpuMs < 0 ? 0 : total.gpuMs) + p.gpuMs;
        }
    }
    stats.maxDrawCalls = std::max(stats.maxDrawCalls, drawCalls);
    stats.meanDrawCalls += drawCalls;
    stats.maxTriangles = std::max(stats.maxTriangles, triangles);
    stats.meanTriangles += double(triangles);
}

// A reason that ends a window run goes where someone looks: the terminal, the
// log, and for a player a message box (a bot's run has nobody to click it).
void DesktopLoop::Fatal(const std::string& message) {
    Log::Error("Desktop: " + message);
    std::fprintf(stderr, "siren-city: %s\n", message.c_str());
    if (!options_.bot)
        SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, "Siren City", message.c_str(), window_);
}

int DesktopLoop::Open() {
    if (!HasDisplay()) {
        Log::Error(
            "Desktop: no display (DISPLAY and WAYLAND_DISPLAY are unset); the window needs "
            "X11 or Wayland.");
        return kDesktopNoDisplay;
    }
    // Touches are handled as touches: SDL's mouse copies would press twice.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_GAMECONTROLLER) != 0) {
        Log::Error(std::string("Desktop: cannot open the display (") + SDL_GetError() + ")");
        return kDesktopNoDisplay;
    }
    OpenSettings();
    AskForContext();
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (options_.fullscreen || settings_->settings().fullscreen)
        flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    bool remembered = false;
    const SDL_Rect place = OpeningPlace(remembered);
    // The bot's runs keep their own (cheap) choice; players get theirs.
    const int wantedSamples =
        options_.bot ? options_.antialiasSamples
                     : std::min(options_.antialiasSamples, settings_->settings().multisampling);
    // Smooth edges when the driver offers them; a plain window otherwise.
    for (int samples : {std::clamp(wantedSamples, 0, 16), 0}) {
        SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, samples ? 1 : 0);
        SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, samples);
        window_ =
            SDL_CreateWindow(options_.title.c_str(), place.x, place.y, place.w, place.h, flags);
        if (window_) context_ = SDL_GL_CreateContext(window_);
        // A software rasteriser shades every sample: four samples cost four
        // frames. Such a machine gets a plain window, as if it had no MSAA.
        if (context_ && samples > 0 && !options_.samplesOnSoftwareGl && SoftwareGl()) {
            Log::Info("Desktop: software OpenGL; multisampling off");
            SDL_GL_DeleteContext(context_);
            context_ = nullptr;
        }
        if (context_) break;
        if (window_) SDL_DestroyWindow(window_);
        window_ = nullptr;
    }
    if (!context_) {
        Fatal(std::string("no OpenGL 3.3 core context (") + SDL_GetError() +
              "); update the graphics driver, or try MESA_GL_VERSION_OVERRIDE=3.3");
        return kDesktopWindowFailed;
    }
    if (const std::string problem = gl::ContextProblem(); !problem.empty()) {
        Fatal(problem);
        return kDesktopWindowFailed;
    }
    SetUpPacing();
    if (!remembered) FitWindowToDpi();
    windowed_ = place;  // for a window that opens in full screen
    NoteWindowPlace();
    if (!MakeRenderers()) return kDesktopWindowFailed;
    gl::EnableMultisample();
    for (const WindowAddOns::Entry& e : RegisteredWindowAddOns().onOpen) e.add(world_);
    OpenAudio();
    OpenInputs();
    AddOverlays();
    Log::Info(std::string("Desktop: OpenGL ") +
              reinterpret_cast<const char*>(glGetString(GL_VERSION)) + " on " +
              reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
    return kDesktopOk;
}

// The GL context the window asks for: the version and dialect the build
// draws with, double-buffered, with a depth buffer.
void DesktopLoop::AskForContext() {
    const gl::ContextVersion wanted = gl::WantedContext();
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, wanted.major);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, wanted.minor);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, wanted.dialect == gl::Dialect::Es30
                                                         ? SDL_GL_CONTEXT_PROFILE_ES
                                                         : SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
}

// False, after saying why, when the renderers cannot be made.
bool DesktopLoop::MakeRenderers() {
    try {
        scene_ = std::make_unique<SceneRenderer>();
        machine_ = options_.quality;
        if (SoftwareGl()) {
            // The CPU shades every pixel: fewer of them, a smaller shadow map
            // and one shadow tap keep a frame near 30 a second. The player's
            // resolution setting, when not "auto", still wins.
            machine_.resolutionScale = std::min(machine_.resolutionScale, 0.75f);
            machine_.shadowMapSize = std::min(machine_.shadowMapSize, 768);
            machine_.softShadows = false;
            Log::Info("Desktop: software OpenGL; the picture at 75%, one shadow tap");
        }
        scene_->quality = machine_;
        if (settings_) ApplySettings(settings_->settings());  // the player's shadows
        ui_ = std::make_unique<UiRenderer>(std::string(kUiFontFamily));
    } catch (const std::exception& e) {
        Fatal(e.what());
        return false;
    }
    return true;
}

// The sound device, when there is one; else the game plays on silent.
void DesktopLoop::OpenAudio() {
    if (auto backend = SdlAudioBackend::Open()) {
        // Loops started before the window opened (a scene's music) carry over.
        Audio& audio = world_.Service<Audio>();
        std::vector<NullAudioBackend::Voice> loops;
        if (auto* silent = dynamic_cast<NullAudioBackend*>(&audio.backend()))
            for (const auto& v : silent->voices)
                if (v.loop && !v.stopped) loops.push_back(v);
        audio.SetBackend(std::move(backend));
        for (const auto& v : loops)
            if (const AudioClip* clip = audio.FindClip(v.clip))
                audio.backend().Play(*clip, v.volume, true, v.voice);
        audioSet_ = true;
    }
}

// The key bindings and, on a device that has one, the tilt sensor.
void DesktopLoop::OpenInputs() {
    std::string problem;
    controls_ = LoadControls(controlsPath_, &problem);
    ++settings_->keysChanged;
    if (!problem.empty()) settings_->Notice(problem);
    if (SDL_InitSubSystem(SDL_INIT_SENSOR) == 0)
        for (int i = 0; i < SDL_NumSensors() && !tilt_; ++i)
            if (SDL_SensorGetDeviceType(i) == SDL_SENSOR_ACCEL) tilt_ = SDL_SensorOpen(i);
}

// What the window paints over the game: touch controls, minimaps, the notice.
void DesktopLoop::AddOverlays() {
    world_.Service<DesktopOverlays>().Add([this](OverlayPainter& painter) {
        if (TouchShown())
            DrawTouchControls(painter, LayoutTouchControls(painter.canvasSize()), [this] {
                std::vector<Vec2> points;
                for (const auto& [id, p] : fingers_) points.push_back(p);
                return points;
            }());
        for (const Minimap* map : world_.FindObjectsOfType<Minimap>())
            if (map->isActiveAndEnabled()) DrawMinimap(painter, *map);
        DrawNotice(painter);
    });
}

// A dense screen that the system does not scale for us gets a window of
// the same size in inches; the UI follows the window, so its text too.
void DesktopLoop::FitWindowToDpi() {
    // A fullscreen window already has the display's size, so there is nothing to fit.
    if (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) return;
    // SDL gives a negative index on failure; the first display stands in then.
    const int display = std::max(SDL_GetWindowDisplayIndex(window_), 0);
    float dpi = 0;
    // Without a known density the window keeps the size it was created with.
    if (SDL_GetDisplayDPI(display, &dpi, nullptr, nullptr) != 0) return;
    int w = 0, h = 0, drawW = 0, drawH = 0;
    SDL_GetWindowSize(window_, &w, &h);
    SDL_GL_GetDrawableSize(window_, &drawW, &drawH);
    SDL_Rect usable{0, 0, 0, 0};
    SDL_GetDisplayUsableBounds(display, &usable);
    // A drawable wider than the window means the system already scales for this display, and
    // WindowSizeForDpi is told so.
    const Vec2 size = WindowSizeForDpi(Vec2(w, h), dpi, drawW > w, Vec2(usable.w, usable.h));
    if (int(size.x) == w && int(size.y) == h) return;
    SDL_SetWindowSize(window_, int(size.x), int(size.y));
    SDL_SetWindowPosition(window_, SDL_WINDOWPOS_CENTERED_DISPLAY(display),
                          SDL_WINDOWPOS_CENTERED_DISPLAY(display));
    Log::Info("Desktop: " + std::to_string(int(dpi)) + " dpi; the window is " +
              std::to_string(int(size.x)) + "x" + std::to_string(int(size.y)));
}

// The remembered size, when the player's window has one, at its place when
// that is still on a display (a monitor may have gone); else centred.
SDL_Rect DesktopLoop::OpeningPlace(bool& remembered) const {
    SDL_Rect r{int(SDL_WINDOWPOS_CENTERED), int(SDL_WINDOWPOS_CENTERED),
               std::max(options_.width, 64), std::max(options_.height, 64)};
    const Settings& s = settings_->settings();
    remembered = options_.playerWindow && !kBrowser && s.windowWidth >= 64 && s.windowHeight >= 64;
    if (!remembered) return r;
    r.w = s.windowWidth;
    r.h = s.windowHeight;
    if (!s.windowX || !s.windowY) return r;
    // Its title bar's middle must be on a display for the player to grab it.
    const SDL_Point grip{*s.windowX + r.w / 2, *s.windowY + 8};
    for (int i = 0; i < SDL_GetNumVideoDisplays(); ++i)
        if (SDL_Rect bounds;
            SDL_GetDisplayBounds(i, &bounds) == 0 && SDL_PointInRect(&grip, &bounds)) {
            r.x = *s.windowX;
            r.y = *s.windowY;
            break;
        }
    return r;
}

// Only a window out of full screen, neither maximised nor minimised, is a
// size and place worth keeping.
void DesktopLoop::NoteWindowPlace() {
    if (!window_) return;
    constexpr Uint32 kNotPlaced = SDL_WINDOW_FULLSCREEN | SDL_WINDOW_FULLSCREEN_DESKTOP |
                                  SDL_WINDOW_MAXIMIZED | SDL_WINDOW_MINIMIZED;
    if (SDL_GetWindowFlags(window_) & kNotPlaced) return;
    SDL_GetWindowPosition(window_, &windowed_.x, &windowed_.y);
    SDL_GetWindowSize(window_, &windowed_.w, &windowed_.h);
}

void DesktopLoop::RememberWindow() {
    if (!options_.playerWindow || kBrowser || !settings_ || !window_) return;
    NoteWindowPlace();
    if (windowed_.w <= 0 || windowed_.h <= 0) return;
    Settings s = settings_->settings();
    s.windowWidth = windowed_.w;
    s.windowHeight = windowed_.h;
    if (!SDL_WINDOWPOS_ISCENTERED(windowed_.x) && !SDL_WINDOWPOS_ISCENTERED(windowed_.y)) {
        s.windowX = windowed_.x;
        s.windowY = windowed_.y;
    }
    settings_->Remember(s);
}

// F11: as the settings screen's row does, so the choice is kept.
void DesktopLoop::ToggleFullscreen() {
    const bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
    Settings s = settings_->settings();
    s.fullscreen = !full;
    settings_->Change(s);
}

// The settings' vsync, and the display's refresh for pacing where the swap does not wait.
void DesktopLoop::SetUpPacing() {
    swapInterval_ = SwapInterval(settings_->settings());
    SDL_GL_SetSwapInterval(swapInterval_);
    if (SDL_DisplayMode mode;
        SDL_GetWindowDisplayMode(window_, &mode) == 0 && mode.refresh_rate > 0)
        refreshRate_ = mode.refresh_rate;
}

int DesktopLoop::SwapInterval(const Settings& s) const {
    return options_.vsync && s.vsync ? 1 : 0;
}

// Seconds a frame takes at least: the cap's, and with vsync the display's
// refresh too, for displays whose swap does not wait (a virtual one).
double DesktopLoop::FramePeriod() const {
    if (!options_.vsync || kBrowser || !settings_) return 0;
    const Settings& s = settings_->settings();
    int rate = s.frameCap;
    if (s.vsync) rate = rate > 0 ? std::min(rate, refreshRate_) : refreshRate_;
    return rate > 0 ? 1.0 / rate : 0;
}

// Waits out the rest of the frame's period after the swap. Only real time
// waits: the world's step is decided before, so paced runs repeat exactly.
void DesktopLoop::Pace() {
    const double period = FramePeriod();
    if (period <= 0) {
        nextFrame_ = 0;
        return;
    }
    const Uint64 step = std::max<Uint64>(Uint64(period * double(frequency_)), 1);
    const Uint64 now = SDL_GetPerformanceCounter();
    // Deadlines follow on from one another, so a sleep's overshoot is won
    // back on the next frame; a frame that ran a period late starts afresh.
    if (nextFrame_ == 0 || now > nextFrame_ + step) {
        nextFrame_ = now + step;
        return;
    }
    if (now < nextFrame_)
        std::this_thread::sleep_for(
            std::chrono::nanoseconds(int64_t(double(nextFrame_ - now) * 1e9 / double(frequency_))));
    nextFrame_ += step;
}

void DesktopLoop::Shutdown() {
    RememberWindow();
    if (settings_) {
        settings_->listeners.clear();
        settings_->keyLabel = nullptr;
        settings_->padTuning = nullptr;
        settings_ = nullptr;
    }
    if (watching_) SDL_DelEventWatch(&DesktopLoop::WatchWindow, this);
    watching_ = false;
    if (tilt_) SDL_SensorClose(tilt_);
    tilt_ = nullptr;
    float unused = 0;
    (void)HostTilt(false, unused);  // stops listening
    if (audioSet_) world_.Service<Audio>().SetBackend(std::make_unique<NullAudioBackend>());
    audioSet_ = false;
    for (auto& [id, pad] : pads_) SDL_GameControllerClose(pad);
    pads_.clear();
    ui_.reset();
    scene_.reset();
    if (context_) SDL_GL_DeleteContext(context_);
    context_ = nullptr;
    if (window_) SDL_DestroyWindow(window_);
    window_ = nullptr;
    if (SDL_WasInit(0)) SDL_Quit();
}

// Converts window units, counted from the top, to canvas units, counted from the bottom. In an 800
// × 600 window with a 1600 × 1200 canvas, (200, 150) becomes (400, 900). The max calls avoid a
// division by zero.
Vec2 DesktopLoop::ToCanvas(int x, int y) const {
    int w = 1, h = 1;
    SDL_GetWindowSize(window_, &w, &h);
    const Vec2 canvas = UiCanvasSize(drawWidth_, drawHeight_);
    return {float(x) / float(std::max(w, 1)) * canvas.x,
            (1 - float(y) / float(std::max(h, 1))) * canvas.y};
}

// Asks the handlers in order and stops at the first that accepts the click, so the later ones and
// the UI below do not see it.
bool DesktopLoop::OverlayTakesClick(Vec2 point) {
    auto* overlays = world_.FindService<DesktopOverlays>();
    if (!overlays) return false;
    // A handler may add another while it runs: walk a copy.
    const auto handlers = overlays->clickHandlers;
    for (const auto& handler : handlers)
        if (handler && handler(point)) return true;
    return false;
}

// Works like OverlayTakesClick, handlers copied for the same reason, and also sets backTaken_.
// Without that flag ApplyInput would pass the same press on to the game as Escape.
bool DesktopLoop::OverlayTakesBack() {
    auto* overlays = world_.FindService<DesktopOverlays>();
    if (!overlays) return false;
    const auto handlers = overlays->backHandlers;
    for (const auto& handler : handlers)
        if (handler && handler()) {
            backTaken_ = true;
            return true;
        }
    return false;
}

bool DesktopLoop::PadHeld(SDL_GameControllerButton b) const {
    if (b == SDL_CONTROLLER_BUTTON_INVALID) return false;
    for (const auto& [id, pad] : pads_)
        if (SDL_GameControllerGetButton(pad, b)) return true;
    return false;
}

float DesktopLoop::PadAxis(SDL_GameControllerAxis a) const {
    float v = 0;
    for (const auto& [id, pad] : pads_) {
        const float t = Travel(SDL_GameControllerGetAxis(pad, a));
        v = Stronger(v, std::fabs(t) < 0.15f ? 0 : t);
    }
    return v;
}

float DesktopLoop::PadSteer() const {
    float v = 0;
    for (const auto& [id, pad] : pads_)
        v = Stronger(v, controls_.StickSteer(
                            Travel(SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_LEFTX))));
    return v;
}

void DesktopLoop::HandleKeyDown(const SDL_KeyboardEvent& key) {
    if (CaptureRebind(key)) return;
    const SDL_Scancode s = key.keysym.scancode;
    if (!key.repeat) latched_[size_t(s)] = true;
    // In a paused game the arrows are free for the menus; in play they drive.
    const bool mayShow = world_.timeScale() == 0;
    if (s == SDL_SCANCODE_TAB)
        interaction_.Tab(frame_, (key.keysym.mod & KMOD_SHIFT) != 0);
    else if (s == SDL_SCANCODE_UP)
        interaction_.Navigate(frame_, {0, 1}, mayShow);
    else if (s == SDL_SCANCODE_DOWN)
        interaction_.Navigate(frame_, {0, -1}, mayShow);
    else if (s == SDL_SCANCODE_LEFT)
        interaction_.Navigate(frame_, {-1, 0}, mayShow);
    else if (s == SDL_SCANCODE_RIGHT)
        interaction_.Navigate(frame_, {1, 0}, mayShow);
    if (key.repeat) return;
    if ((s == SDL_SCANCODE_ESCAPE || controls_.Binds(Action::Pause, s)) && OverlayTakesBack())
        return;
    if (controls_.Binds(Action::Press, s)) interaction_.Submit(frame_);
    if (controls_.Binds(Action::Fullscreen, s)) ToggleFullscreen();
    if (controls_.Binds(Action::Screenshot, s)) screenshotKey_ = true;
}

void DesktopLoop::HandleButton(const SDL_ControllerButtonEvent& button) {
    if (CapturePadRebind(button)) return;
    if (controls_.PadBinds(Action::Screenshot, SDL_GameControllerButton(button.button)))
        screenshotKey_ = true;
    switch (button.button) {
        case SDL_CONTROLLER_BUTTON_DPAD_UP:
            interaction_.Navigate(frame_, {0, 1}, true);
            break;
        case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
            interaction_.Navigate(frame_, {0, -1}, true);
            break;
        case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
            interaction_.Navigate(frame_, {-1, 0}, true);
            break;
        case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
            interaction_.Navigate(frame_, {1, 0}, true);
            break;
        case SDL_CONTROLLER_BUTTON_A:
            interaction_.Submit(frame_);
            break;
        case SDL_CONTROLLER_BUTTON_B:
        case SDL_CONTROLLER_BUTTON_START:
            if (OverlayTakesBack()) break;
            latched_[SDL_SCANCODE_ESCAPE] = true;
            break;
        default:
            break;
    }
}

void DesktopLoop::HandleEvent(const SDL_Event& e) {
    if (options_.playFrame && e.type != SDL_QUIT) return;
    switch (e.type) {
        case SDL_QUIT:
            quit_ = true;
            break;
        case SDL_KEYDOWN:
            HandleKeyDown(e.key);
            break;
        case SDL_MOUSEMOTION:
            interaction_.PointerMove(frame_, ToCanvas(e.motion.x, e.motion.y));
            break;
        case SDL_MOUSEBUTTONDOWN:
            if (e.button.button == SDL_BUTTON_LEFT) {
                const Vec2 at = ToCanvas(e.button.x, e.button.y);
                if (!OverlayTakesClick(at)) interaction_.PointerDown(frame_, at);
            }
            break;
        case SDL_MOUSEBUTTONUP:
            if (e.button.button == SDL_BUTTON_LEFT)
                interaction_.PointerUp(frame_, ToCanvas(e.button.x, e.button.y));
            break;
        case SDL_CONTROLLERDEVICEADDED:
            if (SDL_GameController* pad = SDL_GameControllerOpen(e.cdevice.which)) {
                pads_[SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad))] = pad;
                Log::Info(std::string("Desktop: gamepad connected: ") +
                          SDL_GameControllerName(pad));
            }
            break;
        case SDL_CONTROLLERDEVICEREMOVED:
            if (auto it = pads_.find(e.cdevice.which); it != pads_.end()) {
                SDL_GameControllerClose(it->second);
                pads_.erase(it);
                Log::Info("Desktop: gamepad disconnected");
            }
            break;
        case SDL_CONTROLLERBUTTONDOWN:
            HandleButton(e.cbutton);
            break;
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP:
            HandleFinger(e.tfinger);
            break;
        case SDL_WINDOWEVENT:
            if (e.window.event == SDL_WINDOWEVENT_MOVED ||
                e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
                NoteWindowPlace();
            if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) world_.input().focused = true;
            if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) world_.input().focused = false;
            if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST && controls_.pauseOnFocusLost &&
                !options_.bot && options_.onFocusLost)
                options_.onFocusLost(world_);
            break;
        default:
            break;
    }
}

void DesktopLoop::ApplyInput() {
    if (settings_ && settings_->resetKeysRequested) {
        settings_->resetKeysRequested = false;
        const bool pause = controls_.pauseOnFocusLost;
        controls_ = Controls::Defaults();
        controls_.pauseOnFocusLost = pause;
        SaveBindings();
    }
    const Uint8* keys = SDL_GetKeyboardState(nullptr);
    for (int s = 0; s < SDL_NUM_SCANCODES; ++s)
        if (!keys[s] && !latched_[size_t(s)]) swallowed_[size_t(s)] = false;
    auto held = [&](SDL_Scancode s) {
        return !swallowed_[size_t(s)] && (keys[s] || latched_[size_t(s)]);
    };
    for (int b = 0; b < SDL_CONTROLLER_BUTTON_MAX; ++b)
        if (!PadHeld(SDL_GameControllerButton(b))) padSwallowed_[size_t(b)] = false;
    auto padAction = [&](Action a) {
        const SDL_GameControllerButton b = controls_.pad[size_t(a)];
        return b != SDL_CONTROLLER_BUTTON_INVALID && !padSwallowed_[size_t(b)] && PadHeld(b);
    };
    auto action = [&](Action a) {
        return std::any_of(controls_.of(a).begin(), controls_.of(a).end(), held) ||
               (!options_.bot && padAction(a));
    };
    const TouchDrive touch = TouchAndTilt();
    std::array<bool, size_t(KeyCode::Count)> now{};
    for (int s = 0; s < SDL_NUM_SCANCODES; ++s)
        if (held(SDL_Scancode(s))) now[size_t(KeyOf(SDL_Scancode(s)))] = true;
    // The keys game code reads for bound actions follow the bindings alone.
    for (size_t a = 0; a < size_t(Action::Count); ++a)
        if (const KeyCode k = GameKey(Action(a)); k != KeyCode::None)
            now[size_t(k)] = action(Action(a));
    if (touch.reset) now[size_t(GameKey(Action::ResetCar))] = true;
    now[size_t(KeyCode::None)] = false;
    const bool back = action(Action::Pause) || PadHeld(SDL_CONTROLLER_BUTTON_B) ||
                      PadHeld(SDL_CONTROLLER_BUTTON_START);
    if (back) now[size_t(KeyCode::Escape)] = true;
    if (backTaken_ && !back) backTaken_ = false;
    if (backTaken_) now[size_t(KeyCode::Escape)] = false;
    // Only changes are sent, so keys a bot holds stay held until a real key moves.
    Input& input = world_.input();
    for (size_t k = 1; k < now.size(); ++k)
        if (now[k] != sent_[k]) input.SetKeyHeld(KeyCode(k), now[k]);
    sent_ = now;
    latched_.fill(false);
    if (options_.bot) return;
    const float keyThrottle = float(action(Action::Throttle)) - float(action(Action::Reverse));
    const float keySteer = float(action(Action::SteerRight)) - float(action(Action::SteerLeft));
    const float padThrottle =
        PadAxis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT) - PadAxis(SDL_CONTROLLER_AXIS_TRIGGERLEFT);
    input.throttle =
        std::clamp(Stronger(Stronger(keyThrottle, padThrottle), touch.throttle), -1.0f, 1.0f);
    input.steer = std::clamp(Stronger(Stronger(keySteer, PadSteer()), touch.steer), -1.0f, 1.0f);
    input.brake = action(Action::Brake) || touch.brake;
    input.handbrake = action(Action::Handbrake) || touch.handbrake;
    Rumble();
}

// ---------------------------------------------------------------- settings

void DesktopLoop::OpenSettings() {
    logFile_ =
        std::make_unique<LogFile>(options_.logFile.empty() ? DefaultLogPath() : options_.logFile);
    controlsPath_ = options_.controlsFile.empty() ? DefaultControlsPath() : options_.controlsFile;
    std::filesystem::path file = options_.settingsFile;
    if (file.empty() && !controlsPath_.empty())
        file = controlsPath_.parent_path() / "settings.json";
    settings_ = &world_.Service<SettingsService>();
    settings_->keyLabel = [this](std::string_view name, int slot) {
        const Action a = ActionOf(name);
        return a == Action::Count ? std::string() : SlotLabel(controls_, a, slot);
    };
    settings_->padTuning = [this](std::string_view setting, int step) {
        return TunePad(setting, step);
    };
    settings_->listeners.push_back([this](const Settings& s) { ApplySettings(s); });
    settings_->Load(file);
}

void DesktopLoop::ApplySettings(const Settings& s) {
    if (scene_) {
        scene_->quality.shadows = s.shadows;
        scene_->quality.resolutionScale =
            s.resolutionScale > 0 ? s.resolutionScale : machine_.resolutionScale;
    }
    if (!window_) return;  // the window opens with them
    const bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
    if (full != s.fullscreen) {
        if (s.fullscreen) NoteWindowPlace();  // the place to come back to
        SDL_SetWindowFullscreen(window_, s.fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
        // Not every window manager (or none) gives the old window back.
        if (!s.fullscreen && windowed_.w > 0) {
            SDL_SetWindowSize(window_, windowed_.w, windowed_.h);
            SDL_SetWindowPosition(window_, windowed_.x, windowed_.y);
        }
    }
    if (const int interval = SwapInterval(s); interval != swapInterval_) {
        SDL_GL_SetSwapInterval(interval);
        swapInterval_ = interval;
    }
}

// While the settings screen waits for a key, the next key pressed is bound
// to its action's slot (Escape gives up); until it is let go the key does
// nothing else, so Escape does not close the screen as well.
bool DesktopLoop::CaptureRebind(const SDL_KeyboardEvent& key) {
    if (!settings_ || settings_->rebinding.empty()) return false;
    if (key.repeat) return true;
    const SDL_Scancode s = key.keysym.scancode;
    swallowed_[size_t(s)] = true;
    const Action a = ActionOf(settings_->rebinding);
    const int slot = settings_->rebindingSlot;
    settings_->rebinding.clear();
    if (a == Action::Count || s == SDL_SCANCODE_ESCAPE || slot == kPadSlot) return true;
    std::string why;
    if (!Rebind(controls_, a, slot, s, &why)) {
        settings_->Notice("Controls: " + why);
        return true;
    }
    SaveBindings();
    return true;
}

// The pad's side of it: the next button goes to the action (B gives up).
bool DesktopLoop::CapturePadRebind(const SDL_ControllerButtonEvent& button) {
    if (!settings_ || settings_->rebinding.empty() || settings_->rebindingSlot != kPadSlot)
        return false;
    const Action a = ActionOf(settings_->rebinding);
    settings_->rebinding.clear();
    const auto b = SDL_GameControllerButton(button.button);
    if (b >= 0 && b < SDL_CONTROLLER_BUTTON_MAX) padSwallowed_[size_t(b)] = true;
    if (b == SDL_CONTROLLER_BUTTON_B) {
        backTaken_ = true;  // held on: the screen must not see it as Back
        return true;
    }
    std::string why;
    if (a == Action::Count) return true;
    if (!RebindPad(controls_, a, b, &why)) {
        settings_->Notice("Controls: " + why);
        return true;
    }
    SaveBindings();
    return true;
}

// A tenth of the range per step, kept inside it; the new value.
float DesktopLoop::TunePad(std::string_view setting, int step) {
    const bool dead = setting == "deadZone";
    if (!dead && setting != "steering") return -1;
    float& v = dead ? controls_.padDeadZone : controls_.padSteering;
    if (step == 0) return v;
    const float lo = dead ? 0 : Controls::kMinSteering;
    const float hi = dead ? Controls::kMaxDeadZone : Controls::kMaxSteering;
    const float tenth = dead ? 0.05f : 0.1f;
    v = std::clamp(std::round(v / tenth + float(step)) * tenth, lo, hi);
    SaveBindings();
    return v;
}

void DesktopLoop::SaveBindings() {
    ++settings_->keysChanged;
    std::string error;
    if (!controlsPath_.empty() && !SaveControls(controls_, controlsPath_, &error))
        settings_->Notice("Controls: " + error + "; the keys last until you quit");
}

void DesktopLoop::DrawNotice(OverlayPainter& painter) {
    if (!settings_ || settings_->notice.empty()) return;
    const double now = world_.time().unscaledTime;
    // A new notice gets its own time, even over one still showing.
    if (noticeUntil_ < 0 || settings_->notice != noticeShown_) {
        noticeUntil_ = now + (settings_->noticeIsError ? 10 : 4);  // a problem is read twice
        noticeShown_ = settings_->notice;
    }
    if (now > noticeUntil_) {
        settings_->notice.clear();
        noticeUntil_ = -1;
        return;
    }
    const Vec2 canvas = painter.canvasSize();
    const RectTransform::Rect band{40, canvas.y - 230, canvas.x - 80, 90};
    painter.FillRect(band, settings_->noticeIsError ? Color{0.45f, 0.05f, 0.05f, 0.9f}
                                                    : Color{0.05f, 0.10f, 0.25f, 0.85f});
    painter.DrawText(band, settings_->notice, 20, Color{1, 1, 1, 1}, TextAnchor::MiddleCenter);
}

// ---------------------------------------------------------------- touch

bool DesktopLoop::Driving() const {
    return world_.timeScale() != 0 && world_.application().device.playerDrivers > 0;
}

bool DesktopLoop::TouchShown() const {
    const ControlScheme scheme =
        settings_ ? settings_->settings().controls : ControlScheme::Keyboard;
    const bool wanted =
        touchSeen_ || scheme == ControlScheme::Touch || scheme == ControlScheme::Tilt;
    return wanted && Driving();
}

// With the touch controls, unless the player chose the buttons alone.
bool DesktopLoop::TiltSteers() const {
    return TouchShown() && !(settings_ && settings_->settings().controls == ControlScheme::Touch);
}

// A finger on a drive button holds it; anywhere else it taps the UI.
void DesktopLoop::HandleFinger(const SDL_TouchFingerEvent& f) {
    // Set before TouchShown is asked below, so the very first touch can already hold a drive
    // button.
    touchSeen_ = true;
    const Vec2 canvas = UiCanvasSize(drawWidth_, drawHeight_);
    // SDL gives finger positions as fractions of the window from the top left, so y is turned over
    // as in ToCanvas: a y of 0.25 lands at three quarters of the canvas height.
    const Vec2 at{f.x * canvas.x, (1 - f.y) * canvas.y};
    const bool onDrive =
        TouchShown() && TouchButtonAt(LayoutTouchControls(canvas), at) != TouchButton::Count;
    if (f.type == SDL_FINGERDOWN) {
        fingers_[f.fingerId] = at;
        // Decided once, when the finger goes down. One that slides from the UI onto a button does
        // not start to drive, and one that began on a button does not tap the UI on release.
        fingerOnUi_[f.fingerId] = !onDrive;
        if (!onDrive && !OverlayTakesClick(at)) interaction_.PointerDown(frame_, at);
    } else if (f.type == SDL_FINGERMOTION) {
        fingers_[f.fingerId] = at;
    } else {
        // A release for a finger whose press was not recorded looks up as false here and taps
        // nothing.
        if (fingerOnUi_[f.fingerId]) interaction_.PointerUp(frame_, at);
        fingers_.erase(f.fingerId);
        fingerOnUi_.erase(f.fingerId);
    }
}

TouchDrive DesktopLoop::TouchAndTilt() {
    TouchDrive d;
    const bool tilt = TiltSteers();
    float sideways = 0;
    const bool hostTilt = HostTilt(tilt, sideways);
    if (!TouchShown()) return d;
    std::vector<Vec2> points;
    for (const auto& [id, p] : fingers_)
        if (!fingerOnUi_[id]) points.push_back(p);
    d = DriveFromTouches(LayoutTouchControls(UiCanvasSize(drawWidth_, drawHeight_)), points);
    if (!tilt || d.steer != 0) return d;  // a steering button wins over the tilt
    float accel[3] = {0, 0, 0};
    if (hostTilt)
        d.steer = SteerFromTilt(sideways);
    else if (tilt_ && SDL_SensorGetData(tilt_, accel, 3) == 0)
        d.steer = SteerFromTilt(accel[0]);
    else
        return d;
    if (const int side = (d.steer > 0) - (d.steer < 0); side != tiltSide_) {
        tiltSide_ = side;
        Log::Info(std::string("Tilt: steers ") + (side > 0   ? "right"
                                                  : side < 0 ? "left"
                                                             : "straight"));
    }
    return d;
}

int DesktopLoop::WatchWindow(void* self, SDL_Event* e) {
    if (e->type == SDL_WINDOWEVENT &&
        (e->window.event == SDL_WINDOWEVENT_HIDDEN || e->window.event == SDL_WINDOWEVENT_SHOWN))
        static_cast<DesktopLoop*>(self)->Hide(e->window.event == SDL_WINDOWEVENT_HIDDEN);
    return 1;
}

// As the pause button: the game and its clock stop, and the sound with
// them; shown again, the game waits on its pause screen.
void DesktopLoop::Hide(bool hidden) {
    if (hidden == hidden_) return;
    hidden_ = hidden;
    if (audioSet_)
        if (auto* sound = dynamic_cast<SdlAudioBackend*>(&world_.Service<Audio>().backend()))
            sound->Hold(hidden);
    Log::Info(hidden ? "Window: hidden; the sound is held" : "Window: shown");
    if (hidden && controls_.pauseOnFocusLost && !options_.bot && !options_.playFrame &&
        options_.onFocusLost)
        options_.onFocusLost(world_);
}

// Game code asks for a shake (a crash of the driven vehicle); the pads give it.
void DesktopLoop::Rumble() {
    float& rumble = world_.application().device.rumble;
    if (rumble > 0) {
        const Uint16 strength = Uint16(std::clamp(rumble, 0.0f, 1.0f) * 65535);
        for (auto& [id, pad] : pads_) SDL_GameControllerRumble(pad, strength / 2, strength, 300);
    }
    rumble = 0;
}

void DesktopLoop::Render() {
    const MachineLogScope drawing;
    SDL_GL_GetDrawableSize(window_, &drawWidth_, &drawHeight_);
    scene_->Draw(world_, drawWidth_, drawHeight_);
    frame_ = CollectUi(world_, UiCanvasSize(drawWidth_, drawHeight_));
    interaction_.Update(frame_);
    const bool hostReads = HostReadsShownTexts();
    ui_->RecordTexts(options_.onTextsDrawn || hostReads);
    ui_->Draw(world_, frame_, interaction_, drawWidth_, drawHeight_);
    if (options_.onTextsDrawn) options_.onTextsDrawn(world_, ui_->drawnTexts());
    if (hostReads) HostShownTexts(ui_->drawnTexts());
}

int DesktopLoop::Begin() {
    if (const int opened = Open(); opened != kDesktopOk) return opened;
    world_.application().device.rumble = 0;  // crashes from before the window opened
    shots_ = options_.screenshots;
    std::stable_sort(shots_.begin(), shots_.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    if (options_.stats) {
        stats_.allocationCounter = options_.stats->allocationCounter;
        stats_.allocationWarmup = options_.stats->allocationWarmup;
    }
    startTime_ = world_.time().unscaledTime;
    frequency_ = SDL_GetPerformanceFrequency();
    loopStart_ = SDL_GetPerformanceCounter();
    last_ = loopStart_;
    SDL_AddEventWatch(&DesktopLoop::WatchWindow, this);
    watching_ = true;
    // A first frame with an empty UI: the first events then meet a laid-out screen.
    Render();
    return kDesktopOk;
}

// One frame: events, the world's step, drawing. False when the run ends.
bool DesktopLoop::Step(bool draw) {
    if (quit_) return false;
    const long long allocated = stats_.allocationCounter ? stats_.allocationCounter() : 0;
    SDL_Event e;
    while (SDL_PollEvent(&e)) HandleEvent(e);
    if (quit_) return false;
    if (settings_)
        if (const std::string note = HostTakeNotice(); !note.empty()) settings_->Notice(note);
    if (!options_.playFrame) ApplyInput();
    const int inhibit = world_.application().sleepTimeout == -1 ? 1 : 0;
    if (inhibit != screensaver_) {
        KeepScreenOn(inhibit != 0);
        screensaver_ = inhibit;
    }
    if (options_.onFrame) options_.onFrame(world_);
    const Uint64 now = SDL_GetPerformanceCounter();
    const float real = float(double(now - last_) / double(frequency_));
    last_ = now;
    if (options_.playFrame) {
        if (!options_.playFrame(world_)) return false;
    } else {
        // As headless (a full-screen ad holds the game until it closes).
        const float dt =
            options_.fixedFrameTime > 0 ? options_.fixedFrameTime : std::min(real, 0.25f);
        if (const FrameRunner run = RegisteredWindowAddOns().runFrame)
            run(world_, dt);
        else
            world_.Frame(dt);
    }
    ++stats_.frames;
    if (draw) {
        const double elapsed = Draw();
        const Uint64 drawn = SDL_GetPerformanceCounter();
        Pace();
        if (stats_.allocationCounter && elapsed >= stats_.allocationWarmup) {
            const long long n = stats_.allocationCounter() - allocated;
            stats_.frameAllocations += n;
            stats_.framesAllocating += n > 0;
            ++stats_.framesCounted;
        }
        stats_.frameMs.push_back(float(double(drawn - now) * 1000.0 / double(frequency_)));
        AddFrameFigures(stats_);
    }
    if (world_.application().quitRequested) return false;
    if (options_.stop && options_.stop(world_, exitCode_)) return false;
    return true;
}

// The frame drawn, its shots taken and shown; the seconds since the loop began.
double DesktopLoop::Draw() {
    Render();
    const double elapsed = world_.time().unscaledTime - startTime_;
    // The run's own shots: the first that fails is the run's failure.
    auto shoot = [this](const std::filesystem::path& path) {
        if (WritePng(path, drawWidth_, drawHeight_))
            ++stats_.screenshotsWritten;
        else if (shotFailed_.empty())
            shotFailed_ = "cannot write the screenshot " + path.string();
    };
    for (; nextShot_ < shots_.size() && shots_[nextShot_].first <= elapsed; ++nextShot_)
        shoot(shots_[nextShot_].second);
    if (options_.screenshotNow)
        if (const std::filesystem::path path = options_.screenshotNow(world_); !path.empty())
            shoot(path);
    if (screenshotKey_) {
        screenshotKey_ = false;
        char name[64];
        const std::time_t t = std::time(nullptr);
        std::strftime(name, sizeof name, "siren-city-%Y%m%d-%H%M%S.png", std::localtime(&t));
        const std::filesystem::path folder =
            options_.screenshotFolder.empty() ? ScreenshotFolder() : options_.screenshotFolder;
        if (!settings_) {
            (void)WritePng(folder / name, drawWidth_, drawHeight_);
        } else if (folder.empty()) {
            settings_->Notice("Screenshot: no folder to save it in (set HOME or XDG_DATA_HOME)");
        } else if (WritePng(folder / name, drawWidth_, drawHeight_)) {
            ++stats_.screenshotsWritten;
            settings_->Inform("Screenshot saved to %s", (folder / name).string());
        } else {
            settings_->Notice("Screenshot: cannot write " + (folder / name).string());
        }
    }
    SDL_GL_SwapWindow(window_);
    return elapsed;
}

int DesktopLoop::Finish() {
    stats_.seconds = double(SDL_GetPerformanceCounter() - loopStart_) / double(frequency_);
    stats_.framesPerSecond = stats_.seconds > 0 ? double(stats_.frames) / stats_.seconds : 0;
    if (stats_.frames > 0) {
        stats_.meanDrawCalls /= double(stats_.frames);
        stats_.meanTriangles /= double(stats_.frames);
    }
    if (scene_) stats_.quality = scene_->quality;
    glGetIntegerv(GL_SAMPLES, &stats_.samples);
    if (const GLubyte* r = glGetString(GL_RENDERER))
        stats_.renderer.assign(reinterpret_cast<const char*>(r));
    char line[128];
    std::snprintf(line, sizeof line, "Desktop: %lld frames in %.2f s (%.1f fps)",
                  static_cast<long long>(stats_.frames), stats_.seconds, stats_.framesPerSecond);
    Log::Info(line);
    if (nextShot_ < shots_.size()) {
        Log::Warning("Desktop: the run ended before " + std::to_string(shots_.size() - nextShot_) +
                     " screenshot(s) were due; the first was " + shots_[nextShot_].second.string());
        if (shotFailed_.empty())
            shotFailed_ = "the run ended before the screenshot " +
                          shots_[nextShot_].second.string() + " was due";
    }
    if (options_.stats) *options_.stats = stats_;
    if (!shotFailed_.empty() && exitCode_ == kDesktopOk) {
        exitCode_ = kDesktopScreenshotFailed;
        Fatal(shotFailed_);
    }
    return options_.ended ? options_.ended(exitCode_) : exitCode_;
}

}  // namespace

int RunDesktop(World& world, const DesktopOptions& options) {
    auto loop = std::make_unique<DesktopLoop>(world, options);
    if (const int opened = loop->Begin(); opened != kDesktopOk) return opened;
    return PumpFrames(std::move(loop));
}

}  // namespace siren
