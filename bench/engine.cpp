// Engine core benchmarks, each beside a baseline written in this binary:
// Update dispatch, SendMessage, deferred calls, routine resumes and finds.
#include <coroutine>
#include <memory>
#include <queue>

#include "bench/ratio.h"
#include "platform/core/log.h"
#include "platform/core/world.h"

namespace siren {
namespace {

constexpr int kMovers = 100'000;

struct Mover : Component {
    Vec3 velocity{1, 0, 0.5f};
    void Update() override {
        Transform& t = transform();
        t.SetLocalPosition(t.localPosition() + velocity * world().time().deltaTime);
    }
};

struct MoverWorld {
    World world;
    std::vector<Mover*> movers;
    MoverWorld() {
        Log::SetEchoToStderr(false);
        movers.reserve(kMovers);
        for (int i = 0; i < kMovers; ++i)
            movers.push_back(&world.CreateObject("m").AddComponent<Mover>());
        world.Frame(0.016f);  // run the Starts
    }
};

void BM_UpdateDispatch(benchmark::State& state) {
    MoverWorld w;
    for (auto _ : state) w.world.Frame(0.016f);
    state.counters["items"] = kMovers;
}

void BM_UpdateBareVirtual(benchmark::State& state) {
    MoverWorld w;
    std::vector<Component*> all(w.movers.begin(), w.movers.end());
    for (auto _ : state)
        for (Component* c : all) c->Update();
    state.counters["items"] = kMovers;
}

void BM_UpdateFlatArrays(benchmark::State& state) {
    std::vector<Vec3> positions(kMovers, Vec3(0)), velocities(kMovers, Vec3(1, 0, 0.5f));
    const float dt = 0.016f;
    for (auto _ : state) {
        for (int i = 0; i < kMovers; ++i) positions[size_t(i)] += velocities[size_t(i)] * dt;
        benchmark::DoNotOptimize(positions.data());
    }
    state.counters["items"] = kMovers;
}

// ---- SendMessage

struct Receiver : Component {
    int hits = 0;
    // Out of line, so the baseline is a real call rather than an inlined
    // increment; both paths end in this same function.
    [[gnu::noinline]] virtual void OnHit() { ++hits; }
};
SIREN_COMPONENT(Receiver) {
    c.op("OnHit", &Receiver::OnHit);
}

void BM_SendMessage(benchmark::State& state) {
    World world;
    GameObject& o = world.CreateObject("Game Manager");
    for (int i = 0; i < 4; ++i) o.AddComponent<Receiver>();
    for (auto _ : state) o.SendMessage("OnHit");
    state.counters["items"] = 4;
}

void BM_DirectVirtualCalls(benchmark::State& state) {
    World world;
    GameObject& o = world.CreateObject("Game Manager");
    std::vector<Receiver*> rs;
    for (int i = 0; i < 4; ++i) rs.push_back(&o.AddComponent<Receiver>());
    for (auto _ : state) {
        for (Receiver* r : rs) {
            benchmark::DoNotOptimize(r);  // a real dispatch, not an inlined increment
            r->OnHit();
        }
        benchmark::ClobberMemory();
    }
    state.counters["items"] = 4;
}

// ---- Deferred calls: schedule one and fire one per iteration, with N pending.

struct Timer : Component {
    int fired = 0;
    void Tick() { ++fired; }
};
SIREN_COMPONENT(Timer) {
    c.op("Tick", &Timer::Tick);
}

void BM_InvokePending(benchmark::State& state) {
    World world;
    Timer& t = world.CreateObject("t").AddComponent<Timer>();
    const int pending = int(state.range(0));
    // Far in the future, spread so the heap has real depth.
    for (int i = 0; i < pending; ++i) t.Invoke("Tick", 1e6f + float(i % 1000));
    // A batch per frame, so the frame's own fixed cost does not dominate.
    constexpr int kBatch = 64;
    for (auto _ : state) {
        for (int i = 0; i < kBatch; ++i) t.Invoke("Tick", 0);
        world.Frame(0);  // fires the batch, keeps the rest pending
    }
    state.counters["items"] = kBatch;
}

void BM_BarePriorityQueue(benchmark::State& state) {
    struct Entry {
        double due;
        uint64_t seq;
        SlotId target;
        const void* op;
        bool operator>(const Entry& o) const { return due != o.due ? due > o.due : seq > o.seq; }
    };
    std::priority_queue<Entry, std::vector<Entry>, std::greater<>> queue;
    uint64_t seq = 0;
    const int pending = int(state.range(0));
    for (int i = 0; i < pending; ++i) queue.push({1e6 + i % 1000, seq++, {1, 1}, nullptr});
    int fired = 0;
    constexpr int kBatch = 64;
    for (auto _ : state) {
        for (int i = 0; i < kBatch; ++i) queue.push({0, seq++, {1, 1}, nullptr});
        while (!queue.empty() && queue.top().due <= 0) {
            queue.pop();
            ++fired;
        }
    }
    benchmark::DoNotOptimize(fired);
    state.counters["items"] = kBatch;
}

// ---- Routines: N routines waiting a frame, resumed once per frame.

constexpr int kRoutines = 10'000;

// Both sides run the same body, a counter bump in one dense array, so the
// ratio is the routine machinery alone.
struct Looper : Component {
    Routine Loop(int& steps) {
        for (;;) {
            ++steps;
            co_await NextFrame{};
        }
    }
};

void BM_RoutineResume(benchmark::State& state) {
    World world;
    std::vector<int> steps(kRoutines);
    for (int i = 0; i < kRoutines; ++i) {
        Looper& l = world.CreateObject("l").AddComponent<Looper>();
        l.StartCoroutine(l.Loop(steps[size_t(i)]));
    }
    for (auto _ : state) world.Frame(0.016f);
    state.counters["items"] = kRoutines;
}

struct BareTask {
    struct promise_type {
        BareTask get_return_object() {
            return {std::coroutine_handle<promise_type>::from_promise(*this)};
        }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() {}
    };
    std::coroutine_handle<promise_type> h;
};

BareTask BareLoop(int& steps) {
    for (;;) {
        ++steps;
        co_await std::suspend_always{};
    }
}

void BM_BareCoroutineResume(benchmark::State& state) {
    std::vector<int> steps(kRoutines);
    std::vector<BareTask> tasks;
    for (int i = 0; i < kRoutines; ++i) tasks.push_back(BareLoop(steps[size_t(i)]));
    for (auto _ : state)
        for (BareTask& t : tasks) t.h.resume();
    for (BareTask& t : tasks) t.h.destroy();
    state.counters["items"] = kRoutines;
}

// ---- Find by tag: an index, so the size of the world does not matter.

void BM_FindWithTag(benchmark::State& state) {
    World world;
    const int count = int(state.range(0));
    for (int i = 0; i < count; ++i) {
        GameObject& o = world.CreateObject("o" + std::to_string(i));
        o.SetTag("Tag" + std::to_string(i % 50));
    }
    world.CreateObject("Game Manager").SetTag("GameManager");
    // A batch per iteration, so a round's time is far above the timer's grain.
    constexpr int kBatch = 1000;
    for (auto _ : state)
        for (int i = 0; i < kBatch; ++i) benchmark::DoNotOptimize(world.FindWithTag("GameManager"));
    state.counters["items"] = kBatch;
}

// ---- Destroying many updating objects in one frame: linear, so the cost
// per object stays the same at four times the count.

void BM_DestroyMany(benchmark::State& state) {
    const int count = int(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        auto world = std::make_unique<World>();
        std::vector<GameObject*> objects;
        objects.reserve(size_t(count));
        for (int i = 0; i < count; ++i) {
            GameObject& o = world->CreateObject("m");
            o.AddComponent<Mover>();
            objects.push_back(&o);
        }
        world->Frame(0.016f);
        state.ResumeTiming();
        for (GameObject* o : objects) world->Destroy(*o);
        world->Frame(0.016f);
        state.PauseTiming();
        world.reset();
        state.ResumeTiming();
    }
    state.counters["items"] = count;
}

}  // namespace
}  // namespace siren

int main(int argc, char** argv) {
    using siren::bench::Add;
    using siren::bench::RatioPair;
    Add("BM_UpdateDispatch", siren::BM_UpdateDispatch)->Unit(benchmark::kMillisecond);
    Add("BM_UpdateBareVirtual", siren::BM_UpdateBareVirtual)->Unit(benchmark::kMillisecond);
    Add("BM_UpdateFlatArrays", siren::BM_UpdateFlatArrays)->Unit(benchmark::kMillisecond);
    Add("BM_SendMessage", siren::BM_SendMessage);
    Add("BM_DirectVirtualCalls", siren::BM_DirectVirtualCalls);
    Add("BM_InvokePending", siren::BM_InvokePending, {10'000, 1'000'000});
    Add("BM_BarePriorityQueue", siren::BM_BarePriorityQueue, {10'000, 1'000'000});
    Add("BM_RoutineResume", siren::BM_RoutineResume);
    Add("BM_BareCoroutineResume", siren::BM_BareCoroutineResume);
    Add("BM_FindWithTag", siren::BM_FindWithTag, {1'000, 100'000});
    Add("BM_DestroyMany", siren::BM_DestroyMany, {10'000, 40'000})->Unit(benchmark::kMillisecond);
    return siren::bench::RunAndReport(
        argc, argv,
        {
            {"update_vs_flat_arrays", "BM_UpdateDispatch", "BM_UpdateFlatArrays", "<=2.0"},
            {"update_vs_bare_virtual", "BM_UpdateDispatch", "BM_UpdateBareVirtual", "<=1.5"},
            {"send_message_per_receiver", "BM_SendMessage", "BM_DirectVirtualCalls", "<=5"},
            {"invoke_10k_pending", "BM_InvokePending/10000", "BM_BarePriorityQueue/10000", "<=2"},
            {"invoke_1m_pending", "BM_InvokePending/1000000", "BM_BarePriorityQueue/1000000",
             "<=2"},
            {"routine_resume", "BM_RoutineResume", "BM_BareCoroutineResume", "<=3"},
            {"find_by_tag_100k_vs_1k", "BM_FindWithTag/100000", "BM_FindWithTag/1000", "<=1.2"},
            {"destroy_40k_vs_10k_per_object", "BM_DestroyMany/40000", "BM_DestroyMany/10000",
             "<=1.5"},
        });
}
