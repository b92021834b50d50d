// The desktop game: an SDL2 window with an OpenGL 3.3 core context, the
// scene and UI renderers, keyboard, mouse and gamepad input, and SDL audio.
// It only adds backends: the world, its scenes and components run exactly as
// they do headless. Nothing here opens a display or an audio device unless
// RunDesktop is called.
#pragma once

#include <array>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/world.h"
#include "platform/desktop/render_quality.h"

namespace siren {

// RunDesktop's exit codes, beside what the app's stop condition decides.
inline constexpr int kDesktopOk = 0;
inline constexpr int kDesktopNoDisplay = 3;     // no X11/Wayland display to open a window on
inline constexpr int kDesktopWindowFailed = 4;  // a display, but no window or GL 3.3 context
inline constexpr int kDesktopScreenshotFailed = 5;
// In the browser: the frames run on from the browser's own loop after
// RunDesktop has returned; whoever owns the world keeps it alive.
inline constexpr int kDesktopLoopGoesOn = 6;

struct DesktopStats {
    int64_t frames = 0;
    double seconds = 0;  // real time the loop ran
    double framesPerSecond = 0;
    int screenshotsWritten = 0;
    std::vector<float> frameMs;  // each frame's world step, drawing and swap
    int maxDrawCalls = 0;        // the scene's and the UI's
    double meanDrawCalls = 0;
    int64_t maxTriangles = 0;
    double meanTriangles = 0;
    // Each pass's figures summed over the frames (divide by frames).
    std::array<PassFigures, kRenderPassCount> passTotals{};
    // Set by the caller to count allocations (a benchmark's counting
    // operator new): the frames after the first `allocationWarmup` seconds
    // are counted, from their events to their swap.
    std::function<long long()> allocationCounter;
    double allocationWarmup = 3;
    long long frameAllocations = 0;  // in the counted frames
    int64_t framesCounted = 0, framesAllocating = 0;
    // What the frames were drawn with, as the loop ended.
    RenderQuality quality;
    int samples = 0;
    std::string renderer;  // GL_RENDERER
};

struct DesktopOptions {
    std::string title = "Siren City";
    int width = 1280, height = 720;  // window size in screen points
    bool fullscreen = false;
    // False: frames as fast as they run, whatever the settings' vsync and
    // frame cap say (measured runs, --fast). True: the settings decide.
    bool vsync = true;
    // The player's own window: it opens at the size and place the settings
    // remember (over width and height), and they remember it at the end.
    bool playerWindow = false;
    // Multisampling. Software GL shades every sample, so it gets none unless
    // told to keep them (tests of the multisampled path).
    int antialiasSamples = 4;
    bool samplesOnSoftwareGl = false;
    RenderQuality quality;

    // Screenshots at seconds of unscaled game time since the loop started.
    std::vector<std::pair<double, std::filesystem::path>> screenshots;
    // Where F12 writes; empty: the pictures folder (see user_folders.h).
    std::filesystem::path screenshotFolder;
    // Called after each drawn frame; a path it returns gets a shot of that
    // frame (screenshots on game events rather than at set times).
    std::function<std::filesystem::path(World&)> screenshotNow;

    // The bot drives: keys and gamepads still reach the UI, but not the
    // driving axes, and losing focus never pauses.
    bool bot = false;
    // 0: real frame time. Otherwise every frame advances the world by this
    // much (repeatable bot runs and tests).
    float fixedFrameTime = 0;
    // With a fixed frame time: frames as fast as they run, not one per
    // display refresh (in the browser several steps per drawn frame).
    bool fast = false;

    // Called before each world frame (the app drives the bot from here).
    std::function<void(World&)> onFrame;
    // Playback: runs each frame from a recording in place of the real clock
    // and returns false when the recording ends. The player's keys, pads and
    // clicks then reach nothing; closing the window still works.
    std::function<bool(World&)> playFrame;
    // Checked after each frame; true ends the loop with the code it sets.
    std::function<bool(World&, int& exitCode)> stop;
    // Where the loop outlives RunDesktop (the browser): called as the run
    // ends with its exit code; what it returns is the program's.
    std::function<int(int exitCode)> ended;
    // Losing window focus calls this (the app opens the pause screen).
    std::function<void(World&)> onFocusLost;
    // Key bindings and settings; empty: $XDG_CONFIG_HOME/siren-city/controls.json.
    std::filesystem::path controlsFile;
    // The player's settings; empty: settings.json beside the controls file.
    std::filesystem::path settingsFile;
    // The game's log; empty: $XDG_STATE_HOME/siren-city/siren-city.log.
    std::filesystem::path logFile;

    // Called after each drawn frame with its texts as the player read them
    // (translated); for tests of what is on screen.
    std::function<void(World&, const std::vector<std::string>& texts)> onTextsDrawn;

    DesktopStats* stats = nullptr;  // filled when the loop ends
};

// Opens the window and runs the world's frames until the window closes, the
// application asks to quit, or `stop` says so. Returns kDesktopNoDisplay
// (after logging why) when there is no display to open a window on.
int RunDesktop(World& world, const DesktopOptions& options);

}  // namespace siren
