// The actions a player binds keys and pad buttons to, in the order the
// settings screen lists them: their names in controls.json, their labels on
// screen, and their default keys (SDL's key names) and pad button (SDL's
// button names). The desktop reads its defaults from here, and so does
// game code that names a key while no desktop answers (headless runs).
#pragma once

#include <array>
#include <string_view>

namespace siren {

struct KeyAction {
    std::string_view name;   // "throttle"
    std::string_view label;  // "Throttle"
    std::array<std::string_view, 2> keys;
    std::string_view pad;  // "" for none
    // Fires in menus as well, so the settings list it apart from the drive.
    bool game = false;
    // Takes a pad button: the pad's A presses and its fullscreen would be
    // one more thing to find, so those two take keys only.
    bool padSlot = true;
};

inline constexpr std::array<KeyAction, 14> kKeyActions{{
    {"throttle", "Throttle", {"Up", "W"}, ""},
    {"reverse", "Reverse", {"Down", "S"}, ""},
    {"left", "Steer left", {"Left", "A"}, ""},
    {"right", "Steer right", {"Right", "D"}, ""},
    {"brake", "Brake", {"Space", ""}, "x"},
    {"handbrake", "Handbrake", {"Left Shift", ""}, "y"},
    {"siren", "Siren", {"H", ""}, "leftshoulder"},
    {"lookBack", "Look back", {"C", ""}, "rightshoulder"},
    {"reset", "Reset car", {"R", ""}, "back"},
    {"pause", "Pause", {"Escape", ""}, "", true},
    {"replay", "Save replay", {"F9", ""}, "", true},
    {"press", "Press button", {"Return", "Keypad Enter"}, "", true, false},
    {"fullscreen", "Fullscreen", {"F11", ""}, "", true, false},
    {"screenshot", "Screenshot", {"F12", ""}, "", true},
}};

// The settings screen's rebinding slots: two keys, then the pad button.
inline constexpr int kKeySlots = 2;
inline constexpr int kPadSlot = kKeySlots;

}  // namespace siren
