// What one more traffic car and one more walker cost a mission frame: mission
// 1 headless for 40 s of game time at the shipped density, with four times
// the walkers, and with three times the traffic. The differences over the
// added walkers and cars are the costs, so the costs stay small and linear
// when the city fills up. Timed on the game's thread, the runs interleaved:
//   info growth_per_walker_ns <ns> a frame (<walkers> against <walkers>)
//   info growth_per_car_ns <ns> a frame (<cars> against <cars>)
// `bench_growth --probe W T` plays one run with W times the walkers and T
// times the traffic and prints its counts, for bench/instructions to run
// under callgrind: instructions do not depend on the load.
#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <tuple>
#include <vector>

#include "actors/citizen_movement.h"
#include "actors/traffic_manager.h"
#include "app/session.h"
#include "bench/crowd.h"
#include "platform/core/log.h"

namespace siren {
namespace {

using bench::AddWalkers;
using bench::ThreadNanoseconds;

constexpr double kSeconds = 40;

struct Run {
    long long frames = 0;
    double nanoseconds = 0;  // in the game's frames
    size_t walkers = 0, cars = 0;
    std::string error;
};

Run Play(int walkerTimes, int trafficTimes) {
    Run run;
    app::Options options;
    options.command = app::Command::Play;
    options.level = 1;
    options.timeLimit = kSeconds;
    Ref<TrafficManager> traffic;
    double began = 0;
    app::FrameEdges edges;
    // Before the traffic's first step, so its density sets how many come.
    edges.loaded = [&](World& world) {
        AddWalkers(world, walkerTimes - 1);
        run.walkers = world.FindObjectsOfType<CitizenMovement>().size();
        traffic = Ref<TrafficManager>(world.FindObjectOfType<TrafficManager>());
        if (TrafficManager* t = traffic.get()) t->density *= float(trafficTimes);
    };
    edges.begin = [&] { began = ThreadNanoseconds(); };
    edges.end = [&] {
        run.nanoseconds += ThreadNanoseconds() - began;
        ++run.frames;
        if (const TrafficManager* t = traffic.get()) run.cars = t->cars().size();
    };
    run.error = app::PlayLevelHeadless(options, edges).setupError;
    return run;
}

}  // namespace
}  // namespace siren

int main(int argc, char** argv) {
    using siren::Play;
    using siren::Run;
    siren::Log::SetEchoToStderr(false);
    if (argc == 4 && std::strcmp(argv[1], "--probe") == 0) {
        const Run r = Play(std::atoi(argv[2]), std::atoi(argv[3]));
        if (!r.error.empty()) {
            std::fprintf(stderr, "bench_growth: %s\n", r.error.c_str());
            return 1;
        }
        std::printf("frames %lld walkers %zu cars %zu\n", r.frames, r.walkers, r.cars);
        return 0;
    }
    // Interleaved, each the best of three, so the load moves all three alike.
    Run base, walkers, traffic;
    for (int round = 0; round < 3; ++round) {
        for (auto [run, w, t] : {std::tuple{&base, 1, 1}, {&walkers, 4, 1}, {&traffic, 1, 3}}) {
            Run r = Play(w, t);
            if (!r.error.empty() || r.frames == 0) {
                std::printf("info growth missing: %s\n", r.error.c_str());
                return 1;
            }
            if (round == 0 || r.nanoseconds < run->nanoseconds) *run = r;
        }
    }
    auto perFrame = [](const Run& r) { return r.nanoseconds / double(r.frames); };
    std::printf("info growth_per_walker_ns %.0f a frame (%zu walkers against %zu)\n",
                (perFrame(walkers) - perFrame(base)) / double(walkers.walkers - base.walkers),
                walkers.walkers, base.walkers);
    std::printf("info growth_per_car_ns %.0f a frame (%zu cars against %zu)\n",
                (perFrame(traffic) - perFrame(base)) / double(traffic.cars - base.cars),
                traffic.cars, base.cars);
    std::printf(
        "(the same in instructions, which do not follow the load: make bench-instructions)\n");
    return 0;
}
