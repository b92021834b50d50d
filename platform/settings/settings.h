// The player's settings: volumes, control scheme, graphics quality and the
// window mode, kept in $XDG_CONFIG_HOME/siren-city/settings.json beside the
// key bindings (controls.json). Every change is applied at once and saved.
//
//   { "masterVolume": 0.8, "musicVolume": 0.5, "effectsVolume": 1,
//     "controls": "touch", "shadows": true, "multisampling": 4,
//     "resolutionScale": "auto", "fullscreen": false, "language": "auto",
//     "vsync": true, "frameCap": 0,
//     "windowWidth": 1280, "windowHeight": 720, "windowX": 80, "windowY": 60 }
//
// The window entries are what the desktop saw when it last closed (the
// player's last windowed size and place), not choices on the screen.
// Entries left out keep their defaults. A file that cannot be used is
// refused whole: the defaults apply, the file is left as it is (so nothing
// the player wrote is lost), and the reason goes to standard error and to
// `notice`, which the desktop shows in the game.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/log.h"
#include "platform/core/world.h"

namespace siren {

// Touch: the on-screen buttons alone; Tilt: the same, steered by tilting the device.
enum class ControlScheme { Keyboard, Gamepad, Touch, Tilt };

[[nodiscard]] std::string_view ControlSchemeName(ControlScheme scheme);  // "keyboard", ...

// The languages the game has texts in: English as written, and the catalogs
// in content/locale/.
inline constexpr std::string_view kLanguages[] = {"en", "es"};

// A frame cap is 0 (none) or within these; the screen steps through kFrameCaps.
inline constexpr int kMinFrameCap = 15, kMaxFrameCap = 1000;
inline constexpr int kFrameCaps[] = {0, 30, 60, 90, 120, 144, 240};

struct Settings {
    float masterVolume = 1, musicVolume = 0.7f, effectsVolume = 1;  // 0..1
    ControlScheme controls = ControlScheme::Keyboard;
    bool shadows = true;
    int multisampling = 4;  // 0, 2, 4 or 8 samples; from the next start
    // 0.5..1 of the window's pixels; 0 ("auto"): the machine's choice, less
    // than 1 on a software rasteriser.
    float resolutionScale = 0;
    bool fullscreen = false;
    // "auto" (the system's locale) or one of kLanguages.
    std::string language = "auto";
    // Waits for the display's refresh. Off, frames run as fast as frameCap allows.
    bool vsync = true;
    int frameCap = 0;  // frames a second at most; 0: no cap
    // The last windowed size (0: none yet) and place (none: centred).
    int windowWidth = 0, windowHeight = 0;
    std::optional<int> windowX, windowY;

    friend bool operator==(const Settings&, const Settings&) = default;
};

// The text's entries over the defaults; empty with *error ("where:line:
// what") when anything in it is wrong.
[[nodiscard]] std::optional<Settings> ParseSettings(std::string_view text, const std::string& where,
                                                    std::string* error);
[[nodiscard]] std::string SettingsJson(const Settings& settings);

// $XDG_CONFIG_HOME/siren-city/settings.json (~/.config when unset); empty
// without either variable.
[[nodiscard]] std::filesystem::path DefaultSettingsPath();
// $XDG_STATE_HOME/siren-city/siren-city.log (~/.local/state when unset).
[[nodiscard]] std::filesystem::path DefaultLogPath();

// Writes every log line to a file while it lives (the game's log file),
// each after its UTC time. Each run starts a new file and the last
// `kKeptRuns` runs stay beside it as .1 (the newest), .2, ...; a run that
// writes more than `maxBytes` rotates too, so the log never grows past
// about (kKeptRuns + 1) * maxBytes.
class LogFile {
public:
    static constexpr int kKeptRuns = 3;
    explicit LogFile(const std::filesystem::path& path, uintmax_t maxBytes = 4u << 20);
    ~LogFile();
    LogFile(const LogFile&) = delete;
    LogFile& operator=(const LogFile&) = delete;
    [[nodiscard]] bool open() const { return file_ != nullptr; }

private:
    void Rotate();
    void Write(LogLevel level, std::string_view text);

    std::filesystem::path path_;
    uintmax_t maxBytes_;
    uintmax_t written_ = 0;
    int sink_ = 0;
    std::FILE* file_ = nullptr;
};

// The world's current settings. Loading and saving talk to one file;
// Change applies (audio at once, the rest through the listeners) and saves.
class SettingsService : public WorldService {
public:
    explicit SettingsService(World& world) : world_(world) {}

    [[nodiscard]] const Settings& settings() const { return settings_; }
    [[nodiscard]] const std::filesystem::path& file() const { return file_; }

    // False when the file exists but is refused (see the top of this file).
    bool Load(const std::filesystem::path& file);
    // Applies, saves and tells the listeners. False when the save failed.
    bool Change(const Settings& settings);
    // Saves what the desktop observed (the window's place) without applying
    // it; never over a refused file, which waits for the player's own change.
    bool Remember(const Settings& settings);
    void Apply();

    // What the player should read about the settings or controls files; the
    // desktop shows it and clears it.
    std::string notice;
    bool noticeIsError = true;
    void Notice(const std::string& message);  // stderr, the log and `notice`
    // News rather than a problem, such as where a screenshot went: `text`
    // with its %s replaced by `detail`, in English to the log and in the
    // player's language to `notice`.
    void Inform(std::string_view text, std::string_view detail);

    // The desktop's side: window, renderer and input follow the settings.
    std::vector<std::function<void(const Settings&)>> listeners;

    // Key rebinding, answered by the desktop: the settings screen asks for a
    // key (slot 0 or 1) or the pad button (kPadSlot, key_actions.h) of an
    // action by name; the desktop binds the next key or button pressed, and
    // Escape gives up (and goes no further).
    std::string rebinding;  // the action waiting for a key, "" when none
    int rebindingSlot = 0;
    bool resetKeysRequested = false;
    // A slot's key as bound: "W", "leftshoulder", "" when empty. Unset
    // (headless), the defaults answer.
    std::function<std::string(std::string_view action, int slot)> keyLabel;
    [[nodiscard]] std::string KeyName(std::string_view action, int slot) const;
    // Counts the changes of the bindings, for texts that name the keys.
    int keysChanged = 0;
    // The pad stick's "deadZone" or "steering", after stepping it by `step`
    // tenths (0 reads it); -1 while no desktop answers.
    std::function<float(std::string_view setting, int step)> padTuning;

private:
    bool Save();

    World& world_;
    Settings settings_;
    bool refused_ = false;
    std::filesystem::path file_;
};

}  // namespace siren
