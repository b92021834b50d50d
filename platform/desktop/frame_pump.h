// How a window's frames are run, per platform: the desktop loops until the
// run ends; the browser must return to its event loop after every frame,
// so there the frames run from its animation callbacks.
#pragma once

#include <memory>

namespace siren {

class FrameSource {
public:
    virtual ~FrameSource() = default;
    // One frame; false once the run is over. An undrawn frame runs the
    // world only: a fast run in the browser draws the last of each callback.
    virtual bool Step(bool draw) = 0;
    // After the last Step: the run's exit code.
    virtual int Finish() = 0;
    // Steps as fast as they run rather than one per display refresh.
    [[nodiscard]] virtual bool fast() const = 0;
};

// The desktop: Finish()'s code once Step() says stop. The browser:
// kDesktopLoopGoesOn at once; at the end the program exits with Finish()'s code.
int PumpFrames(std::unique_ptr<FrameSource> source);
// Whether frames go on running after main has returned (the browser's loop),
// so what main holds for the run must outlive it.
[[nodiscard]] bool FramesRunAfterMain();

// True where PumpFrames returns before the frames run (a page): there the
// headless runs are pumped and drawn too, since a run that kept the
// thread would hold the page.
[[nodiscard]] bool FramesReturnToHost();

}  // namespace siren
