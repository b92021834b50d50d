/*
 * Turns the key states set from outside into held, down and up flags once per frame, and passes
 * each frame's input to the recorder if one is set. Presses gather between frames until Record
 * moves them out or drops them. Restore writes the same fields a backend sets, so it must run
 * before BeginFrame to affect that frame.
 */
#include "platform/core/input.h"

namespace siren {

const EnumTable& SirenEnumTable(KeyCode*) {
    static const EnumTable table = [] {
        EnumTable t;
        static const char* const names[] = {
            "None",   "Alpha0", "Alpha1",    "Alpha2",    "Alpha3",    "Alpha4",     "Alpha5",
            "Alpha6", "Alpha7", "Alpha8",    "Alpha9",    "A",         "B",          "C",
            "D",      "E",      "F",         "G",         "H",         "I",          "J",
            "K",      "L",      "M",         "N",         "O",         "P",          "Q",
            "R",      "S",      "T",         "U",         "V",         "W",          "X",
            "Y",      "Z",      "UpArrow",   "DownArrow", "LeftArrow", "RightArrow", "Space",
            "Return", "Escape", "Backspace", "Tab",       "LeftShift", "RightShift", "LeftControl",
            "F1",     "F2",     "F3",        "F4",        "F5",        "F6",         "F7",
            "F8",     "F9",     "F10",       "F11",       "F12"};
        // Catches a missing name but not a swapped one: names[i] must follow the enum's order, as
        // "A" at 11 does.
        static_assert(sizeof(names) / sizeof(names[0]) == size_t(KeyCode::Count));
        for (int i = 0; i < int(KeyCode::Count); ++i) t.push_back({names[i], i});
        return t;
    }();
    return table;
}

void Input::Record(float unscaledDelta, bool worldRan) {
    if (!recorder_) {
        // With no recorder, presses would otherwise pile up.
        presses_.clear();
        return;
    }
    InputFrame f;
    f.deltaTime = unscaledDelta;
    f.worldRan = worldRan;
    // held_ still describes the previous frame here; next_ also includes pending taps.
    f.keys = next_;
    f.throttle = throttle;
    f.steer = steer;
    f.brake = brake;
    f.handbrake = handbrake;
    f.focused = focused;
    f.touches = touches;
    f.presses = std::move(presses_);
    presses_.clear();
    recorder_(f);
}

void Input::PassFrame(float unscaledDelta) {
    // Pending taps stay set for the next frame that runs.
    Record(unscaledDelta, false);
}

void Input::BeginPress(SlotId button, std::string name) {
    if (!inFrame_ && pressDepth_ == 0) presses_.push_back({button, std::move(name)});
    // Counted even when not recorded, so EndPress balances.
    ++pressDepth_;
}

void Input::Restore(const InputFrame& frame) {
    next_ = frame.keys;
    tapped_.fill(false);
    throttle = frame.throttle;
    steer = frame.steer;
    brake = frame.brake;
    handbrake = frame.handbrake;
    focused = frame.focused;
    touches = frame.touches;
}

void Input::BeginFrame(float unscaledDelta) {
    Record(unscaledDelta, true);
    inFrame_ = true;
    for (size_t i = 0; i < kCount; ++i) {
        down_[i] = next_[i] && !held_[i];
        up_[i] = !next_[i] && held_[i];
        held_[i] = next_[i];
        // A tap is released again so it lasts one frame.
        if (tapped_[i]) {
            // held_ stays true this frame, so the next BeginFrame reports the key up.
            next_[i] = false;
            tapped_[i] = false;
        }
    }
}

}  // namespace siren
