// Allocations in the game's own frames: each of the eight missions played
// headless by the bot, as `siren-city play --level N` plays it, with every
// allocation of the process counted between the start and the end of each
// frame (the bot's turn is outside). The first seconds load the scene and
// fill the pools; after them a frame should allocate nothing. Prints an
// info line per mission and the largest count per frame over them. With
// SIREN_ALLOC_STACKS set, every counted allocation writes its stack to
// stderr, under an "AT level L frame F" line. Only the game's thread is
// counted there; the download worker's allocations are measured apart, per
// transfer of the shipped promo feed and one of its pictures.
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>
#include <thread>

#include "app/session.h"
#include "bench/count_allocations.h"
#include "bench/ratio.h"
#include "platform/core/log.h"
#include "platform/net/download.h"

namespace siren {
namespace {

constexpr int kMissions = 8;
constexpr int kWarmupFrames = 300;  // five seconds of game time

struct MissionCount {
    long long allocations = 0;
    long long frames = 0;  // counted frames, after the warm-up
    long long framesAllocating = 0;
    long long firstFrame = -1;  // the first counted frame that allocated
    bool played = false;
    std::string error;
};
MissionCount counts[kMissions];

void BM_MissionFrames(benchmark::State& state) {
    for (auto _ : state) {
        for (int level = 1; level <= kMissions; ++level) {
            MissionCount& m = counts[level - 1];
            m = {};
            app::Options options;
            options.command = app::Command::Play;
            options.level = level;
            long long frame = 0, before = 0;
            app::FrameEdges edges;
            const bool stacks = std::getenv("SIREN_ALLOC_STACKS") != nullptr;
            edges.begin = [&] {
                before = bench::allocations.load(std::memory_order_relaxed);
                if (stacks && frame >= kWarmupFrames) {
                    std::snprintf(bench::traceWhere, sizeof bench::traceWhere,
                                  "level %d frame %lld", level, frame);
                    bench::traceWhereWritten = false;
                    bench::tracing = true;
                }
            };
            edges.end = [&] {
                bench::tracing = false;
                const long long made = bench::allocations.load(std::memory_order_relaxed) - before;
                if (frame++ < kWarmupFrames) return;
                ++m.frames;
                m.allocations += made;
                if (made > 0) {
                    ++m.framesAllocating;
                    if (m.firstFrame < 0) m.firstFrame = frame - 1;
                }
            };
            const app::MissionRun run = app::PlayLevelHeadless(options, edges);
            m.error = run.setupError;
            m.played = run.setupError.empty();
        }
    }
}
BENCHMARK(BM_MissionFrames)->Unit(benchmark::kMillisecond)->Iterations(1);

// The worker's allocations per finished transfer, text and picture alike.
double DownloadThreadAllocationsPerTransfer() {
    constexpr int kTransfers = 16;
    const std::string root = std::string("file://") + SIREN_SOURCE_DIR + "/content/promo/";
    Downloads downloads;
    const long long before = bench::otherAllocations.load();
    for (int i = 0; i < kTransfers; ++i) {
        const bool picture = i % 2 == 1;
        const DownloadId id =
            picture
                ? downloads.Request(root + "pictures/fire_truck_duty.png", DownloadKind::Picture)
                : downloads.Request(root + "CrossPromoWeb.xml", DownloadKind::Text);
        while (!downloads.IsDone(id) && downloads.Pump() == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        const DownloadState* state = downloads.Find(id);
        if (state == nullptr || !state->error.empty()) return -1;
        downloads.Release(id);
    }
    return double(bench::otherAllocations.load() - before) / kTransfers;
}

}  // namespace
}  // namespace siren

int main(int argc, char** argv) {
    if (!siren::bench::kCounted)
        std::printf(
            "info allocations are not counted under ThreadSanitizer; the counts below are 0\n");
    siren::Log::SetEchoToStderr(false);
    const int rc = siren::bench::RunAndReport(argc, argv, {});
    double worst = 0;
    bool allPlayed = true;
    for (int i = 0; i < siren::kMissions; ++i) {
        const siren::MissionCount& m = siren::counts[i];
        if (!m.played || m.frames == 0) {
            std::printf("info mission_allocations level %d: not played%s%s\n", i + 1,
                        m.error.empty() ? "" : ": ", m.error.c_str());
            allPlayed = false;
            continue;
        }
        const double perFrame = double(m.allocations) / double(m.frames);
        std::printf(
            "info mission_allocations level %d: %lld allocations in %lld frames after the first "
            "%d (%lld frames allocate, the first at frame %lld)\n",
            i + 1, m.allocations, m.frames, siren::kWarmupFrames, m.framesAllocating, m.firstFrame);
        worst = std::max(worst, perFrame);
    }
    const double perTransfer = siren::DownloadThreadAllocationsPerTransfer();
    if (perTransfer < 0)
        std::printf("info download_thread_allocations: a transfer of the shipped feed failed\n");
    else
        std::printf("info download_thread_allocations %.1f per transfer (feed and picture)\n",
                    perTransfer);
    if (!allPlayed)
        std::printf("ratio mission_allocations_per_frame missing target <=0\n");
    else
        std::printf("ratio mission_allocations_per_frame %.4f target <=0\n", worst);
    return rc;
}
