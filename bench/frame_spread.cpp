// How even the headless mission frames are: mission 1 played by the bot, each
// frame's CPU time on the game's thread (so time the machine gave to other
// work is left out), after the first five seconds. A frame far above the
// mean is work that comes in bursts (a rebuild every N frames, a wave of
// re-planning); the info line names the slowest frames and how far apart
// they fall. The second run has four times the walkers: each of the
// scene's walkers gets three more beside it, walking the same way.
//   ratio mission_frame_p99_over_mean <p99 / mean> target <=1.6
//   ratio mission_frame_p99_over_mean_walkers4x <p99 / mean> target <=1.6
// bench/frame-spread-instructions gives the same figures in instructions.
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <numeric>
#include <string>
#include <vector>

#include "actors/citizen_movement.h"
#include "app/session.h"
#include "bench/crowd.h"
#include "bench/ratio.h"
#include "platform/core/log.h"

namespace siren {
namespace {

using bench::AddWalkers;
using bench::ThreadNanoseconds;

constexpr int kWarmupFrames = 300;

struct Spread {
    std::vector<double> ns;  // one per frame after the warm-up
    std::string error;
};

Spread PlayMission(int level, bool moreWalkers) {
    Spread spread;
    app::Options options;
    options.command = app::Command::Play;
    options.level = level;
    long long frame = 0;
    double began = 0;
    app::FrameEdges edges;
    if (moreWalkers) edges.loaded = [](World& world) { AddWalkers(world, 3); };
    edges.begin = [&] { began = ThreadNanoseconds(); };
    edges.end = [&] {
        const double took = ThreadNanoseconds() - began;
        if (frame++ >= kWarmupFrames) spread.ns.push_back(took);
    };
    spread.ns.reserve(20000);
    spread.error = app::PlayLevelHeadless(options, edges).setupError;
    return spread;
}

struct Variant {
    const char* name;  // of the ratio
    const char* label;
    bool moreWalkers;
    std::vector<double> ratios;
    std::string slowest;
};
Variant variants[] = {{"mission_frame_p99_over_mean", "L1", false, {}, {}},
                      {"mission_frame_p99_over_mean_walkers4x", "L1 walkers x4", true, {}, {}}};

void BM_Mission1FrameSpread(benchmark::State& state) {
    Variant& v = variants[state.range(0)];
    std::vector<double>& ratios = v.ratios;
    std::string& slowest = v.slowest;
    for (auto _ : state) {
        Spread s = PlayMission(1, v.moreWalkers);
        if (!s.error.empty() || s.ns.size() < 100) continue;
        const double mean = std::accumulate(s.ns.begin(), s.ns.end(), 0.0) / double(s.ns.size());
        std::vector<double> sorted = s.ns;
        const size_t k = size_t(0.99 * double(sorted.size() - 1));
        std::nth_element(sorted.begin(), sorted.begin() + std::ptrdiff_t(k), sorted.end());
        ratios.push_back(sorted[k] / mean);
        // The ten slowest frames in order of time, and the gaps between them.
        std::vector<size_t> order(s.ns.size());
        std::iota(order.begin(), order.end(), size_t{0});
        std::partial_sort(order.begin(), order.begin() + 10, order.end(),
                          [&](size_t a, size_t b) { return s.ns[a] > s.ns[b]; });
        order.resize(10);
        std::sort(order.begin(), order.end());
        char line[160];
        std::snprintf(line, sizeof line,
                      "info mission_frame_spread %s mean %.1f us, p99 %.1f us; slowest frames:",
                      v.label, mean / 1000, sorted[k] / 1000);
        slowest = line;
        for (size_t i : order) {
            std::snprintf(line, sizeof line, " %zu (%.0f us)", i + kWarmupFrames, s.ns[i] / 1000);
            slowest += line;
        }
    }
}
BENCHMARK(BM_Mission1FrameSpread)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
}  // namespace siren

int main(int argc, char** argv) {
    siren::Log::SetEchoToStderr(false);
    const int rc = siren::bench::RunAndReport(argc, argv, {});
    for (siren::Variant& v : siren::variants) {
        if (v.ratios.empty()) {
            std::printf("ratio %s missing target <=1.6\n", v.name);
            continue;
        }
        std::printf("%s\n", v.slowest.c_str());
        std::sort(v.ratios.begin(), v.ratios.end());
        std::printf("ratio %s %.2f target <=1.6\n", v.name, v.ratios[v.ratios.size() / 2]);
    }
    return rc;
}
