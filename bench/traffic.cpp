// What the ambient traffic costs a frame: mission 1 headless, a minute into
// it, with the scene's traffic against the same mission with none. Both
// sides load the same scene; the second sets the traffic's density to 0
// before its first step. The mission clock is stopped on both, so neither
// runs out during the rounds.
#include <cstdio>
#include <filesystem>
#include <memory>

#include "actors/traffic_manager.h"
#include "bench/ratio.h"
#include "mission/count_down.h"
#include "platform/core/log.h"
#include "platform/prefs/prefs_store.h"
#include "platform/scene/content.h"
#include "shell/preferences.h"

namespace siren {
namespace {

constexpr float kFrame = 1.0f / 60;

struct MissionWorld {
    World world;
    int cars = 0;
    explicit MissionWorld(bool traffic) {
        world.Seed(1);
        if (!RegisterContentScenes(world)) return;
        Preferences::Instance().SetLevel(1);
        world.LoadScene("GamePlay");
        world.Frame(kFrame);
        if (!traffic)
            if (auto* manager = world.FindObjectOfType<TrafficManager>()) manager->density = 0;
        // Past the opening and well into the drive, every car spawned.
        for (int i = 0; i < 60 * 60; ++i) {
            if (auto* clock = world.FindObjectOfType<CountDown>()) clock->SetEnabled(false);
            world.Frame(kFrame);
        }
        if (auto* manager = world.FindObjectOfType<TrafficManager>())
            cars = int(manager->cars().size());
    }
};

MissionWorld& With() {
    static MissionWorld w(true);
    return w;
}
MissionWorld& Without() {
    static MissionWorld w(false);
    return w;
}

void BM_MissionFrameWithTraffic(benchmark::State& state) {
    World& world = With().world;
    for (auto _ : state) world.Frame(kFrame);
    state.counters["cars"] = With().cars;
}

void BM_MissionFrameWithoutTraffic(benchmark::State& state) {
    World& world = Without().world;
    for (auto _ : state) world.Frame(kFrame);
}

}  // namespace
}  // namespace siren

int main(int argc, char** argv) {
    siren::Log::SetEchoToStderr(false);
    char pattern[] = "/tmp/siren-bench-XXXXXX";
    const char* scratch = mkdtemp(pattern);
    if (scratch) siren::PrefsStore::Open(std::filesystem::path(scratch) / "prefs.sqlite3");
    siren::With();
    siren::Without();
    std::printf("info traffic_frame_cost cars %d against %d\n", siren::With().cars,
                siren::Without().cars);
    siren::bench::Add("BM_MissionFrameWithTraffic", siren::BM_MissionFrameWithTraffic)
        ->Unit(benchmark::kMicrosecond);
    siren::bench::Add("BM_MissionFrameWithoutTraffic", siren::BM_MissionFrameWithoutTraffic)
        ->Unit(benchmark::kMicrosecond);
    const int rc = siren::bench::RunAndReport(argc, argv,
                                              {{"traffic_frame_cost", "BM_MissionFrameWithTraffic",
                                                "BM_MissionFrameWithoutTraffic", "<=1.5"}});
    if (scratch) std::filesystem::remove_all(scratch);
    return rc;
}
