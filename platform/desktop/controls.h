// Key and pad bindings of the desktop game and the few window settings that
// live beside them, read from $XDG_CONFIG_HOME/siren-city/controls.json:
//   { "throttle": ["Up", "W"], "brake": "Space", "pauseOnFocusLost": false,
//     "pad": {"siren": "leftshoulder", "brake": null},
//     "padDeadZone": 0.15, "padSteering": 1 }
// Keys are SDL scancode names (the key's place on the keyboard, so WASD
// stays WASD on any layout), two at most per action; pad buttons are SDL's
// game controller button names, one per action (null: none). Entries left
// out keep their defaults (platform/settings/key_actions.h). A file that
// cannot be used is refused whole, with the file, the entry and the fix in
// the message.
#pragma once

#include <SDL2/SDL_gamecontroller.h>
#include <SDL2/SDL_scancode.h>

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/input.h"
#include "platform/settings/key_actions.h"

namespace siren {

enum class Action {
    Throttle,
    Reverse,
    SteerLeft,
    SteerRight,
    Brake,
    Handbrake,
    Siren,
    LookBack,
    ResetCar,
    Pause,  // the game's Escape: pause and back (Escape itself always is)
    Replay,
    Press,  // presses the focused button
    Fullscreen,
    Screenshot,
    Count
};
static_assert(size_t(Action::Count) == kKeyActions.size());

// The key game code reads for an action (the siren switch's H, the replay's
// F9): the desktop holds it while any key bound to the action is held, and
// never for the key itself. None for the actions that reach the game as
// axes or that the desktop answers.
[[nodiscard]] KeyCode GameKey(Action action);

[[nodiscard]] std::string_view ActionName(Action action);  // "throttle", "reverse", ...

struct Controls {
    std::array<std::vector<SDL_Scancode>, size_t(Action::Count)> keys;  // kKeySlots at most
    std::array<SDL_GameControllerButton, size_t(Action::Count)> pad;    // INVALID: none
    float padDeadZone = 0.15f;  // of the stick's travel, 0 .. kMaxDeadZone
    float padSteering = 1;      // stick to steering, kMinSteering .. kMaxSteering
    bool pauseOnFocusLost = true;

    static constexpr float kMaxDeadZone = 0.5f, kMinSteering = 0.5f, kMaxSteering = 2;

    [[nodiscard]] static Controls Defaults();
    [[nodiscard]] const std::vector<SDL_Scancode>& of(Action a) const { return keys[size_t(a)]; }
    [[nodiscard]] bool Binds(Action a, SDL_Scancode key) const;
    [[nodiscard]] bool PadBinds(Action a, SDL_GameControllerButton b) const {
        return b != SDL_CONTROLLER_BUTTON_INVALID && pad[size_t(a)] == b;
    }
    // The stick's travel as steering: nothing inside the dead zone, then
    // from 0 up, scaled by padSteering and capped at full lock.
    [[nodiscard]] float StickSteer(float travel) const;
};

// Puts `key` in `slot` (0 or 1) of `action`; a slot past the keys the action
// has adds one. The key leaves any other action, so one key does one thing.
// False, and nothing changed, with *why when the key cannot be bound there
// (Escape, kept for getting out) or is another action's only key.
bool Rebind(Controls& controls, Action action, int slot, SDL_Scancode key, std::string* why);
// The pad's one button for `action`, taken from any other action. A, B and
// Start stay the menus' (press and back): false with *why.
bool RebindPad(Controls& controls, Action action, SDL_GameControllerButton button,
               std::string* why);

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
// One slot as the settings screen shows it: "W", "leftshoulder"; "" when empty.
[[nodiscard]] std::string SlotLabel(const Controls& controls, Action action, int slot);
// The action an entry name stands for ("throttle"); Action::Count if none.
[[nodiscard]] Action ActionOf(std::string_view name);

}  // namespace siren
