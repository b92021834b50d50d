// Walking citizens at scale: the per-citizen frame cost at 10,000 against
// 1,000 (tweens, deferred legs), and the live tween count over ten minutes
// of game time, which must stay flat: a citizen never piles up tweens,
// deferred calls or routines.
#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>

#include "actors/citizen_movement.h"
#include "bench/ratio.h"
#include "platform/core/log.h"
#include "platform/tween/tween.h"

namespace siren {
namespace {

constexpr float kFrame = 1.0f / 60;
constexpr double kCycle = 14;  // 0.5 s start, then 2 x (5 s leg + 2 s pause)

// N citizens whose walks are spread evenly over one cycle, then run for one
// more, so every frame sees the same mix of legs, turns and pauses.
struct CitizenWorld {
    World world;
    explicit CitizenWorld(int count) {
        Log::SetEchoToStderr(false);
        std::vector<GameObject*> parked;
        parked.reserve(size_t(count));
        for (int i = 0; i < count; ++i) {
            GameObject& o = world.CreateObject("citizen");
            o.SetTag("Citizens");
            o.transform().SetPosition({float(i % 100) * 3, 0, float(i / 100) * 3});
            o.SetActive(false);
            auto& walk = o.AddComponent<CitizenMovement>();
            walk.b = {0, 0, 10};
            parked.push_back(&o);
        }
        const float frame = 1.0f / 20;
        size_t next = 0;
        while (world.time().time < kCycle) {
            const double upTo = world.time().time * double(count) / kCycle;
            while (next < parked.size() && double(next) <= upTo) parked[next++]->SetActive(true);
            world.Frame(frame);
        }
        while (next < parked.size()) parked[next++]->SetActive(true);
        world.RunFor(kCycle, frame);
    }
};

void BM_CitizenFrame(benchmark::State& state) {
    const int count = int(state.range(0));
    CitizenWorld w(count);
    for (auto _ : state) w.world.Frame(kFrame);
    state.counters["items"] = count;
}

// Ten minutes at 20 frames per second; each minute's highest counts.
void TenMinutes() {
    constexpr int kCitizens = 10'000;
    CitizenWorld w(kCitizens);
    Tweens& tweens = w.world.Service<Tweens>();
    std::string tweenLine =
        "citizens live_tweens per minute (" + std::to_string(kCitizens) + " citizens):";
    std::string invokeLine = "citizens pending_legs per minute:";
    size_t first = 0, last = 0;
    for (int minute = 1; minute <= 10; ++minute) {
        size_t mostTweens = 0, mostInvokes = 0;
        const double end = w.world.time().time + 60;
        while (w.world.time().time < end - 1e-9) {
            w.world.Frame(1.0f / 20);
            mostTweens = std::max(mostTweens, tweens.liveCount());
            mostInvokes = std::max(mostInvokes, w.world.pendingInvokes());
        }
        tweenLine += " " + std::to_string(mostTweens);
        invokeLine += " " + std::to_string(mostInvokes);
        if (minute == 1) first = mostTweens;
        last = mostTweens;
    }
    bench::ExtraLines().push_back(tweenLine);
    bench::ExtraLines().push_back(invokeLine);
    char line[128];
    std::snprintf(line, sizeof line, "ratio citizens_live_tweens_drift %.3f target <=1.02",
                  first ? double(last) / double(first) : 0.0);
    bench::ExtraLines().push_back(line);
}

}  // namespace
}  // namespace siren

int main(int argc, char** argv) {
    siren::TenMinutes();
    siren::bench::Add("BM_CitizenFrame", siren::BM_CitizenFrame, {1'000, 10'000})
        ->Unit(benchmark::kMillisecond);
    // Each round builds its citizens anew, which takes far longer than the
    // round itself: fewer rounds.
    return siren::bench::RunAndReport(
        argc, argv,
        {{"citizens_per_citizen_cost", "BM_CitizenFrame/10000", "BM_CitizenFrame/1000", "<=1.3"}},
        7);
}
