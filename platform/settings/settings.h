// The player's settings: volumes, control scheme, graphics quality and the
// window mode, kept in $XDG_CONFIG_HOME/siren-city/settings.json beside the
// key bindings (controls.json). Every change is applied at once and saved.
//
//   { "masterVolume": 0.8, "musicVolume": 0.5, "effectsVolume": 1,
//     "controls": "touch", "shadows": true, "multisampling": 4,
//     "resolutionScale": "auto", "fullscreen": false }
//
// Entries left out keep their defaults. A file that cannot be used is
// refused whole: the defaults apply, the file is left as it is (so nothing
// the player wrote is lost), and the reason goes to standard error and to
// `notice`, which the desktop shows in the game.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/world.h"

namespace siren {

enum class ControlScheme { Keyboard, Gamepad, Touch };

[[nodiscard]] std::string_view ControlSchemeName(ControlScheme scheme);  // "keyboard", ...

struct Settings {
    float masterVolume = 1, musicVolume = 0.7f, effectsVolume = 1;  // 0..1
    ControlScheme controls = ControlScheme::Keyboard;
    bool shadows = true;
    int multisampling = 4;  // 0, 2, 4 or 8 samples; from the next start
    // 0.5..1 of the window's pixels; 0 ("auto"): the machine's choice, less
    // than 1 on a software rasteriser.
    float resolutionScale = 0;
    bool fullscreen = false;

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

// Appends every log line to a file while it lives (the game's log file).
class LogFile {
public:
    explicit LogFile(const std::filesystem::path& path);
    ~LogFile();
    LogFile(const LogFile&) = delete;
    LogFile& operator=(const LogFile&) = delete;
    [[nodiscard]] bool open() const { return sink_ != 0; }

private:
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
    void Apply();

    // What the player should read about the settings or controls files; the
    // desktop shows it and clears it.
    std::string notice;
    void Notice(const std::string& message);  // stderr, the log and `notice`

    // The desktop's side: window, renderer and input follow the settings.
    std::vector<std::function<void(const Settings&)>> listeners;

    // Key rebinding, answered by the desktop: the settings screen asks for a
    // key for an action by name; the desktop binds the next key pressed.
    std::string rebinding;  // the action waiting for a key, "" when none
    bool resetKeysRequested = false;
    std::function<std::string(std::string_view action)> keyLabel;  // "W, Up"

private:
    bool Save();

    World& world_;
    Settings settings_;
    std::filesystem::path file_;
};

}  // namespace siren
