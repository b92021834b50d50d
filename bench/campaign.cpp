// The whole campaign headless, as `siren-city campaign` plays it: the splash,
// the menus and the eight missions with the bot at the wheel. Headless runs
// are only useful for tests and bots when game time runs far ahead of the
// wall clock; the ratio is game seconds per second of the process's CPU
// time, which other users of a shared machine do not stretch (wall time is
// printed beside it).
#include <time.h>

#include <cstdio>
#include <string>

#include "app/session.h"
#include "bench/ratio.h"
#include "platform/core/log.h"

namespace siren {
namespace {

double gameSeconds = 0, wallSeconds = 0, cpuSeconds = 0;

double ProcessCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}
int completed = 0;

void BM_Campaign(benchmark::State& state) {
    app::Options options;
    options.command = app::Command::Campaign;
    // One campaign untimed first: the process's first one also pays for
    // faulting in its pages and filling its caches, which no later one does.
    if (const app::CampaignResult warm = app::PlayCampaign(options); !warm.error.empty()) {
        state.SkipWithError(warm.error.c_str());
        return;
    }
    for (auto _ : state) {
        const double cpuBefore = ProcessCpuSeconds();
        const app::CampaignResult result = app::PlayCampaign(options);
        cpuSeconds += ProcessCpuSeconds() - cpuBefore;
        if (!result.error.empty()) {
            state.SkipWithError(result.error.c_str());
            return;
        }
        gameSeconds += result.gameSeconds;
        wallSeconds += result.wallSeconds;
        completed = 0;
        for (const app::MissionRun& run : result.runs)
            if (run.outcome == app::Outcome::Complete) ++completed;
    }
    state.counters["missions_complete"] = completed;
}
BENCHMARK(BM_Campaign)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace siren

int main(int argc, char** argv) {
    siren::Log::SetEchoToStderr(false);
    const int rc = siren::bench::RunAndReport(argc, argv, {});
    if (siren::wallSeconds > 0 && siren::cpuSeconds > 0) {
        std::printf("info campaign_speedup against the wall clock: %.1f\n",
                    siren::gameSeconds / siren::wallSeconds);
        std::printf("ratio campaign_speedup %.1f target >=2500\n",
                    siren::gameSeconds / siren::cpuSeconds);
    } else {
        std::printf("ratio campaign_speedup missing target >=2500\n");
    }
    return rc;
}
