// One pass of a frame as an object: its name, the pipeline state it
// declares once, whether it is switched on, and what it cost (draw calls,
// triangles, CPU time to submit, GPU time where timer queries exist).
#pragma once

#include <chrono>

#include "platform/desktop/render_quality.h"
#include "platform/gl/gl.h"

namespace siren {

class RenderPass {
public:
    RenderPass(RenderPassKind kind, const gl::PipelineState& state) : kind_(kind), state_(state) {}

    [[nodiscard]] RenderPassKind kind() const { return kind_; }
    [[nodiscard]] std::string_view name() const { return kRenderPassNames[size_t(kind_)]; }
    [[nodiscard]] const gl::PipelineState& state() const { return state_; }

    // Applies the pass's state and starts its clocks.
    void Begin(gl::StateCache& gl) {
        figures_ = {};
        start_ = std::chrono::steady_clock::now();
        timer_.Begin();
        gl.Apply(state_);
    }
    void Counted(int64_t triangles) {
        ++figures_.drawCalls;
        figures_.triangles += triangles;
    }
    // Stops the clocks and adds the pass's figures to the frame's.
    void End(RenderStats& frame) {
        timer_.End();
        figures_.cpuMs =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start_)
                .count();
        figures_.gpuMs = timer_.ms();
        frame.passes[size_t(kind_)] = figures_;
        frame.drawCalls += figures_.drawCalls;
        frame.triangles += figures_.triangles;
    }

private:
    RenderPassKind kind_;
    gl::PipelineState state_;
    gl::GpuTimer timer_;
    PassFigures figures_;
    std::chrono::steady_clock::time_point start_;
};

}  // namespace siren
