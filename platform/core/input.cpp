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
        static_assert(sizeof(names) / sizeof(names[0]) == size_t(KeyCode::Count));
        for (int i = 0; i < int(KeyCode::Count); ++i) t.push_back({names[i], i});
        return t;
    }();
    return table;
}

void Input::BeginFrame() {
    for (size_t i = 0; i < kCount; ++i) {
        down_[i] = next_[i] && !held_[i];
        up_[i] = !next_[i] && held_[i];
        held_[i] = next_[i];
        // A tap is released again so it lasts one frame.
        if (tapped_[i]) {
            next_[i] = false;
            tapped_[i] = false;
        }
    }
}

}  // namespace siren
