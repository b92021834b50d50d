// Frame time of the desktop game: mission 1 played by the bot in a
// 1280x720 window, every frame drawn (world step, scene, UI, swap). Meant
// for Xvfb with software GL, the slowest machine the game supports: the
// goal is a p95 within 16.7 ms (60 frames a second). Prints the quality the
// frames were drawn with (the machine's choice unless the settings file
// picks one); p50, p95, draw calls, triangles and each pass's share of a
// frame; the allocations of the frames after the first seconds (the goal is
// none); and `ratio frame_p95_over_60fps <p95/16.7ms> target <=1`. Without
// a display it prints the ratio as missing (bench/run-all starts it under
// xvfb-run then). Other work on the machine moves the figure.
//
//   xvfb-run -a -s "-screen 0 1280x720x24" build/release/bench/bench_frame_time
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/session.h"
#include "bench/count_allocations.h"
#include "bench/ratio.h"
#include "platform/core/log.h"

namespace siren {
namespace {

constexpr double kBudgetMs = 1000.0 / 60;

struct Result {
    double p50 = 0, p95 = 0, mean = 0;
    bool ok = false;
    DesktopStats stats;
};
Result result;

double Percentile(std::vector<float> v, double q) {
    if (v.empty()) return 0;
    const size_t k = std::min(v.size() - 1, size_t(q * double(v.size() - 1) + 0.5));
    std::nth_element(v.begin(), v.begin() + std::ptrdiff_t(k), v.end());
    return v[k];
}

void BM_Mission1InWindow(benchmark::State& state) {
    app::Options options;
    options.command = app::Command::Play;
    options.level = 1;
    options.window = true;
    options.botGiven = true;
    options.windowWidth = 1280;
    options.windowHeight = 720;
    for (auto _ : state) {
        DesktopStats stats;
        stats.allocationCounter = [] { return bench::allocations.load(std::memory_order_relaxed); };
        const int code = app::PlayLevelInWindowMeasured(options, RenderQuality{}, stats);
        if (code == kDesktopNoDisplay) {
            state.SkipWithError("no display (run under xvfb-run)");
            return;
        }
        if (code != 0) {
            state.SkipWithError("the bot did not complete mission 1");
            return;
        }
        // The first frames load the scene and upload meshes: not the game's pace.
        std::vector<float> frames(
            stats.frameMs.begin() + std::min<ptrdiff_t>(30, std::ptrdiff_t(stats.frameMs.size())),
            stats.frameMs.end());
        double sum = 0;
        for (float ms : frames) sum += ms;
        result = {Percentile(frames, 0.5), Percentile(frames, 0.95),
                  frames.empty() ? 0 : sum / double(frames.size()), !frames.empty(), stats};
        state.counters["p50_ms"] = result.p50;
        state.counters["p95_ms"] = result.p95;
        state.counters["draw_calls_max"] = stats.maxDrawCalls;
    }
}
BENCHMARK(BM_Mission1InWindow)->Unit(benchmark::kSecond)->Iterations(1);

// Each pass's mean time a frame and its share of the mean frame: GPU time
// where the driver has timer queries, else the time to submit it.
std::string PassShares(const Result& r) {
    const DesktopStats& st = r.stats;
    bool gpu = true;
    for (const PassFigures& p : st.passTotals) gpu = gpu && (p.gpuMs >= 0 || p.drawCalls == 0);
    std::string out = gpu ? "pass gpu ms (share):" : "pass cpu ms (share):";
    for (size_t i = 0; i < kRenderPassCount; ++i) {
        const PassFigures& p = st.passTotals[i];
        const double ms =
            (gpu ? std::max(p.gpuMs, 0.0) : p.cpuMs) / double(std::max<int64_t>(st.frames, 1));
        char part[96];
        std::snprintf(part, sizeof part, " %s %.2f (%.0f%%, %lld draws)",
                      std::string(kRenderPassNames[i]).c_str(), ms,
                      r.mean > 0 ? 100 * ms / r.mean : 0.0,
                      static_cast<long long>(p.drawCalls / std::max<int64_t>(st.frames, 1)));
        out += part;
    }
    return out;
}

void PrintResult(const Result& r) {
    const DesktopStats& st = r.stats;
    const RenderQuality& q = st.quality;
    // The figure holds for this quality only: the machine's choice, or the settings file's.
    std::printf(
        "info frame_time quality: %s; 3D at %.0f%% of 1280x720; shadows %s (%d texels, %s); "
        "%d samples\n",
        st.renderer.c_str(), double(q.resolutionScale) * 100, q.shadows ? "on" : "off",
        q.shadowMapSize, q.softShadows ? "four taps" : "one tap", st.samples);
    std::printf(
        "info frame_time p50 %.1f ms p95 %.1f ms; draw calls max %d mean %.0f; triangles max %lld "
        "mean %.0f; %s\n",
        r.p50, r.p95, st.maxDrawCalls, st.meanDrawCalls, static_cast<long long>(st.maxTriangles),
        st.meanTriangles, PassShares(r).c_str());
    std::printf(
        "info frame_time allocations: %lld in %lld frames after the first %.0f s, %lld frames "
        "allocating\n",
        st.frameAllocations, static_cast<long long>(st.framesCounted), st.allocationWarmup,
        static_cast<long long>(st.framesAllocating));
    std::printf("ratio frame_p95_over_60fps %.3f target <=1\n", r.p95 / kBudgetMs);
}

}  // namespace
}  // namespace siren

int main(int argc, char** argv) {
    siren::Log::SetEchoToStderr(false);
    const int rc = siren::bench::RunAndReport(argc, argv, {});
    if (siren::result.ok)
        siren::PrintResult(siren::result);
    else
        std::printf("ratio frame_p95_over_60fps missing target <=1\n");
    return rc;
}
