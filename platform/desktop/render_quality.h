// The renderers' quality knobs and per-frame figures, as
// plain data so settings screens, tests and benchmarks use them without GL.
#pragma once

#include <array>
#include <cstdint>

#include "platform/render/render.h"

namespace siren {

// Knobs for slower machines. Multisampling is the window's
// (DesktopOptions::antialiasSamples): it is chosen when the window opens.
struct RenderQuality {
    bool shadows = true;
    int shadowMapSize = 1024;   // texels per side, 256..4096
    bool softShadows = true;    // four filtered taps a pixel; off: one, a harder edge
    float resolutionScale = 1;  // the 3D picture's share of the window, 0.25..1
};

// What one pass cost in a frame. gpuMs is negative where the driver has
// no timer queries (OpenGL ES); it lags the frame by a few frames.
struct PassFigures {
    int drawCalls = 0;
    int64_t triangles = 0;
    double cpuMs = 0;  // submitting its commands
    double gpuMs = -1;
};

// What the last frame cost.
struct RenderStats {
    int drawCalls = 0;
    int64_t triangles = 0;
    int instances = 0;
    std::array<PassFigures, kRenderPassCount> passes{};
};

}  // namespace siren
