// Frame time of the desktop game: mission 1 played by the bot in a
// 1280x720 window, every frame drawn (world step, scene, UI, swap). Meant
// for Xvfb with software GL, the slowest machine the game supports: the
// goal is a p95 within 33 ms (30 frames a second). Prints the quality the
// frames were drawn with (the machine's choice unless the settings file
// picks one), p50, p95 and draw calls, and
// `ratio frame_p95_budget <p95/33ms> target <=1`. Without a display it
// prints the ratio as missing. Other work on the machine moves the figure.
//
//   xvfb-run -a -s "-screen 0 1280x720x24" build/release/bench/bench_frame_time
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/session.h"
#include "bench/ratio.h"
#include "platform/core/log.h"

namespace siren {
namespace {

constexpr double kBudgetMs = 33.0;

struct Result {
    double p50 = 0, p95 = 0;
    int maxDrawCalls = 0;
    double meanDrawCalls = 0;
    bool ok = false;
    RenderQuality quality;
    int samples = 0;
    std::string renderer;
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
        result = {Percentile(frames, 0.5), Percentile(frames, 0.95),
                  stats.maxDrawCalls,      stats.meanDrawCalls,
                  !frames.empty(),         stats.quality,
                  stats.samples,           stats.renderer};
        state.counters["p50_ms"] = result.p50;
        state.counters["p95_ms"] = result.p95;
        state.counters["draw_calls_max"] = result.maxDrawCalls;
    }
}
BENCHMARK(BM_Mission1InWindow)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace
}  // namespace siren

int main(int argc, char** argv) {
    siren::Log::SetEchoToStderr(false);
    const int rc = siren::bench::RunAndReport(argc, argv, {});
    const auto& r = siren::result;
    using siren::RenderQuality;
    if (r.ok) {
        // The figure holds for this quality only: the machine's choice, or the settings file's.
        const RenderQuality& q = r.quality;
        std::printf(
            "info frame_time quality: %s; 3D at %.0f%% of 1280x720; shadows %s (%d texels, %s); "
            "%d samples\n",
            r.renderer.c_str(), double(q.resolutionScale) * 100, q.shadows ? "on" : "off",
            q.shadowMapSize, q.softShadows ? "four taps" : "one tap", r.samples);
        std::printf("frame time p50 %.1f ms p95 %.1f ms; draw calls max %d mean %.0f\n", r.p50,
                    r.p95, r.maxDrawCalls, r.meanDrawCalls);
        std::printf("ratio frame_p95_budget %.3f target <=1\n", r.p95 / siren::kBudgetMs);
    } else {
        std::printf("ratio frame_p95_budget missing target <=1\n");
    }
    return rc;
}
