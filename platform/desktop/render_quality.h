// The scene renderer's quality knobs and per-frame figures, as plain data so
// settings screens and benchmarks use them without GL.
#pragma once

#include <cstdint>

namespace siren {

// Knobs for slower machines. Multisampling is the window's
// (DesktopOptions::antialiasSamples): it is chosen when the window opens.
struct RenderQuality {
    bool shadows = true;
    int shadowMapSize = 1024;   // texels per side, 256..4096
    bool softShadows = true;    // four filtered taps a pixel; off: one, a harder edge
    float resolutionScale = 1;  // the 3D picture's share of the window, 0.25..1
};

// What the last frame cost.
struct RenderStats {
    int drawCalls = 0;
    int64_t triangles = 0;
    int instances = 0;
};

}  // namespace siren
