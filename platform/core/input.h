// Key presses. A backend (the desktop window, or a headless script) sets the
// held state; the world turns it into "went down / went up this frame" at the
// start of each frame.
#pragma once

#include <array>
#include <cstdint>

#include "platform/core/reflect.h"

namespace siren {

enum class KeyCode : uint16_t {
    None = 0,
    Alpha0,
    Alpha1,
    Alpha2,
    Alpha3,
    Alpha4,
    Alpha5,
    Alpha6,
    Alpha7,
    Alpha8,
    Alpha9,
    A,
    B,
    C,
    D,
    E,
    F,
    G,
    H,
    I,
    J,
    K,
    L,
    M,
    N,
    O,
    P,
    Q,
    R,
    S,
    T,
    U,
    V,
    W,
    X,
    Y,
    Z,
    UpArrow,
    DownArrow,
    LeftArrow,
    RightArrow,
    Space,
    Return,
    Escape,
    Backspace,
    Tab,
    LeftShift,
    RightShift,
    LeftControl,
    F1,
    F2,
    F3,
    F4,
    F5,
    F6,
    F7,
    F8,
    F9,
    F10,
    F11,
    F12,
    Count
};

const EnumTable& SirenEnumTable(KeyCode*);

class Input {
public:
    [[nodiscard]] bool GetKey(KeyCode k) const { return held_[size_t(k)]; }
    [[nodiscard]] bool GetKeyDown(KeyCode k) const { return down_[size_t(k)]; }
    [[nodiscard]] bool GetKeyUp(KeyCode k) const { return up_[size_t(k)]; }

    // Driving axes in -1..1, set by the backend (keys, a gamepad or the bot).
    float throttle = 0, steer = 0;
    bool brake = false, handbrake = false;

    // Backend side: the key's held state as of now.
    void SetKeyHeld(KeyCode k, bool held) { next_[size_t(k)] = held; }
    // Headless scripting: held for exactly the next frame.
    void Tap(KeyCode k) {
        next_[size_t(k)] = true;
        tapped_[size_t(k)] = true;
    }
    // Called by the world at the start of a frame.
    void BeginFrame();

private:
    static constexpr size_t kCount = size_t(KeyCode::Count);
    std::array<bool, kCount> held_{}, down_{}, up_{}, next_{}, tapped_{};
};

}  // namespace siren
