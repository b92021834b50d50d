// Key bindings of the desktop game and the few window settings that live
// beside them, read from $XDG_CONFIG_HOME/siren-city/controls.json:
//   { "throttle": ["Up", "W"], "brake": "Space", "pauseOnFocusLost": false }
// Keys are SDL scancode names (the key's place on the keyboard, so WASD
// stays WASD on any layout). A file that cannot be used is refused whole,
// with the file, the entry and the fix in the message.
#pragma once

#include <SDL2/SDL_scancode.h>

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace siren {

enum class Action {
    Throttle,
    Reverse,
    SteerLeft,
    SteerRight,
    Brake,
    Handbrake,
    Pause,  // the game's Escape: pause and back
    Press,  // presses the focused button
    Fullscreen,
    Screenshot,
    Count
};

[[nodiscard]] std::string_view ActionName(Action action);  // "throttle", "reverse", ...

struct Controls {
    std::array<std::vector<SDL_Scancode>, size_t(Action::Count)> keys;
    bool pauseOnFocusLost = true;

    [[nodiscard]] static Controls Defaults();
    [[nodiscard]] const std::vector<SDL_Scancode>& of(Action a) const { return keys[size_t(a)]; }
    [[nodiscard]] bool Binds(Action a, SDL_Scancode key) const;
};

// Defaults with the file's entries on top; *error says what is wrong and the
// result is empty when the text cannot be used. `where` names it in messages.
[[nodiscard]] std::optional<Controls> ParseControls(std::string_view json, const std::string& where,
                                                    std::string* error);

// $XDG_CONFIG_HOME/siren-city/controls.json, or ~/.config/siren-city/... .
[[nodiscard]] std::filesystem::path DefaultControlsPath();

// The defaults when the file is missing; the defaults and a logged error
// (also in *problem, for the player to see) when it is unusable.
[[nodiscard]] Controls LoadControls(const std::filesystem::path& path,
                                    std::string* problem = nullptr);

// The bindings as LoadControls reads them back; false with *error when the
// file cannot be written.
[[nodiscard]] std::string ControlsJson(const Controls& controls);
bool SaveControls(const Controls& controls, const std::filesystem::path& path, std::string* error);

// "Up, W" for the settings screen.
[[nodiscard]] std::string KeyLabel(const Controls& controls, Action action);
// The action an entry name stands for ("throttle"); Action::Count if none.
[[nodiscard]] Action ActionOf(std::string_view name);

}  // namespace siren
