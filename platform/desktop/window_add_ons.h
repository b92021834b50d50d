// What the game's modules add to every window: their screens, and how an
// app frame runs. The window loop cannot include game code, so they register
// here while the program starts, as components do, and nothing changes after.
#pragma once

#include "platform/core/world.h"

namespace siren {

using WindowAddOn = void (*)(World&);
using FrameRunner = void (*)(World&, float unscaledDelta);

struct WindowAddOns {
    // Called once per window that opens, by `order`: a lower one draws under.
    struct Entry {
        int order;
        WindowAddOn add;
    };
    std::vector<Entry> onOpen;
    // One app frame; by default World::Frame.
    FrameRunner runFrame = nullptr;
};

[[nodiscard]] const WindowAddOns& RegisteredWindowAddOns();

// A namespace-scope constant of this type registers at start-up.
struct RegisterWindowAddOn {
    RegisterWindowAddOn(int order, WindowAddOn add);
    explicit RegisterWindowAddOn(FrameRunner runFrame);
};

}  // namespace siren
