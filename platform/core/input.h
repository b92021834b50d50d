// Key presses. A backend (the desktop window, or a headless script) sets the
// held state; the world turns it into "went down / went up this frame" at the
// start of each frame.
//
// Everything from outside that reaches the game passes here: keys, driving
// axes, touches, window focus, and the button presses made between frames.
// A recorder sees each frame's share as one InputFrame, and Restore puts one
// back, so a recorded run plays again exactly.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/core/handle.h"
#include "platform/core/math.h"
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

enum class TouchPhase : uint8_t { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
    int fingerId = 0;
    TouchPhase phase = TouchPhase::Began;
    Vec2 position{0};  // UI canvas units
    friend bool operator==(const Touch&, const Touch&) = default;
};

// A button press that came from outside a frame (the player, the bot, the
// app), or a close the player makes on a screen the desktop draws over the
// game, outside any button.
struct InputPress {
    enum class Act : uint8_t { Button, CloseAd, CloseGameScreen };
    SlotId button;     // the Button component; null for a close
    std::string name;  // its object's name, to check a playback against
    Act act = Act::Button;
    friend bool operator==(const InputPress&, const InputPress&) = default;
};

inline constexpr size_t kKeyCount = size_t(KeyCode::Count);

// One frame of input as the game received it.
struct InputFrame {
    float deltaTime = 0;   // unscaled, as the frame was run
    bool worldRan = true;  // false: a full-screen ad held the world still
    std::array<bool, kKeyCount> keys{};
    float throttle = 0, steer = 0;
    bool brake = false, handbrake = false;
    bool focused = true;
    std::vector<Touch> touches;
    std::vector<InputPress> presses;  // made before the frame, in order
    // Downloads whose end reaches the game in this frame, by request number
    // (negative: failed); filled by the app that records or replays.
    std::vector<int64_t> downloads;
};

class Input {
public:
    [[nodiscard]] bool GetKey(KeyCode k) const { return held_[size_t(k)]; }
    [[nodiscard]] bool GetKeyDown(KeyCode k) const { return down_[size_t(k)]; }
    [[nodiscard]] bool GetKeyUp(KeyCode k) const { return up_[size_t(k)]; }

    // Driving axes in -1..1, set by the backend (keys, a gamepad or the bot).
    float throttle = 0, steer = 0;
    bool brake = false, handbrake = false;
    // Whether the window has the keyboard focus (always, headless).
    bool focused = true;
    // Fingers on the screen this frame, set by the backend.
    std::vector<Touch> touches;

    // Backend side: the key's held state as of now.
    void SetKeyHeld(KeyCode k, bool held) { next_[size_t(k)] = held; }
    // Headless scripting: held for exactly the next frame.
    void Tap(KeyCode k) {
        next_[size_t(k)] = true;
        tapped_[size_t(k)] = true;
    }
    // Called by the world at the start and the end of a frame.
    void BeginFrame(float unscaledDelta);
    void EndFrame() { inFrame_ = false; }
    // An app frame in which the world did not run (a full-screen ad): only
    // the recorder hears of it, so a playback holds the world still too.
    void PassFrame(float unscaledDelta);
    [[nodiscard]] bool inFrame() const { return inFrame_; }

    // Buttons call these around a press. Presses made inside a frame, or by
    // the handler of another press, come from game code and repeat by
    // themselves in a playback, so only the others are recorded.
    void BeginPress(SlotId button, std::string name);
    void EndPress() { --pressDepth_; }
    // Around the player's close of a full-screen ad or a game-services
    // screen, as around a press (EndPress after).
    void BeginClose(InputPress::Act act) {
        if (!inFrame_ && pressDepth_ == 0) presses_.push_back({{}, {}, act});
        ++pressDepth_;
    }

    // Called with every frame's input as the frame begins; empty stops it.
    void SetRecorder(std::function<void(const InputFrame&)> recorder) {
        recorder_ = std::move(recorder);
    }
    // Playback: the held keys, axes, focus and touches of a recorded frame,
    // in place of the backend's. Its presses are the caller's to make.
    void Restore(const InputFrame& frame);

private:
    static constexpr size_t kCount = kKeyCount;
    void Record(float unscaledDelta, bool worldRan);

    std::array<bool, kCount> held_{}, down_{}, up_{}, next_{}, tapped_{};
    bool inFrame_ = false;
    int pressDepth_ = 0;
    std::vector<InputPress> presses_;
    std::function<void(const InputFrame&)> recorder_;
};

}  // namespace siren
