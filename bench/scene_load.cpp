// Scene loading: a generated file of 10,000 objects with components and
// references, read, parsed and built, against the same objects built in code
// (both inside one World build, lifecycle included). A load can be no faster
// than reading and parsing the text plus building the objects, so the file
// is judged against that floor; the plain file-against-code figure is info.
// The table shows each side and the parse alone; the ratio lines come from
// alternating rounds.
// Also, informatively, the load time of the game's GamePlay scene against a
// 60 Hz frame.
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>

#include "bench/ratio.h"
#include "platform/core/json_doc.h"
#include "platform/core/log.h"
#include "platform/core/text_file.h"
#include "platform/core/world.h"
#include "platform/scene/content.h"
#include "platform/scene/scene_file.h"
#include "platform/scene/templates.h"

namespace siren {
namespace {

constexpr int kBlocks = 2'000;  // each a car and four parts: 10,000 objects
constexpr int kObjects = kBlocks * 5;

struct BenchLight : Component {
    Color color;
    bool on = false;
};
SIREN_COMPONENT(BenchLight) {
    c.field("color", &BenchLight::color);
    c.field("on", &BenchLight::on);
}

struct BenchCar : Component {
    float speed = 0;
    int laps = 0;
    std::string label;
    Vec3 offset{0};
    ObjectRef follow;
    std::vector<ObjectRef> route;
    Ref<BenchLight> light;
};
SIREN_COMPONENT(BenchCar) {
    c.field("speed", &BenchCar::speed);
    c.field("laps", &BenchCar::laps);
    c.field("label", &BenchCar::label);
    c.field("offset", &BenchCar::offset);
    c.field("follow", &BenchCar::follow);
    c.field("route", &BenchCar::route);
    c.field("light", &BenchCar::light);
}

// Ids: block b's car is 5b+1, its parts 5b+2 .. 5b+5 (the light is 5b+2).
std::string GenerateScene() {
    std::string s = "{ \"objects\": [\n";
    for (int b = 0; b < kBlocks; ++b) {
        const int id = b * 5 + 1;
        char buf[1024];
        std::snprintf(
            buf, sizeof buf,
            "%s{ \"id\": %d, \"name\": \"Car %d\", \"tag\": \"Player\",\n"
            "  \"transform\": { \"position\": [%d, 0, %d], \"rotation\": [0, %d, 0] },\n"
            "  \"components\": [ { \"type\": \"BenchCar\", \"fields\": {\n"
            "    \"speed\": %d.5, \"laps\": %d, \"label\": \"unit %d\", \"offset\": [0, 1, 0],\n"
            "    \"follow\": %d, \"route\": [%d, %d], \"light\": %d } } ],\n"
            "  \"children\": [\n"
            "    { \"id\": %d, \"name\": \"Light\", \"transform\": { \"position\": [0, 1.5, 0] },\n"
            "      \"components\": [ { \"type\": \"BenchLight\",\n"
            "        \"fields\": { \"color\": \"#ff0000\", \"on\": true } } ] },\n"
            "    { \"id\": %d, \"name\": \"Body\", \"tag\": \"PlayerBody\" },\n"
            "    { \"id\": %d, \"name\": \"Wheel\", \"transform\": { \"position\": [1, 0, 1] } },\n"
            "    { \"id\": %d, \"name\": \"Wheel\", \"transform\": { \"position\": [-1, 0, 1] } }\n"
            "  ] }",
            b == 0 ? "" : ",\n", id, b, b, b * 2, b % 360, b % 50, b % 7, b, b == 0 ? id : id - 5,
            id + 3, id + 4, id + 1, id + 1, id + 2, id + 3, id + 4);
        s += buf;
    }
    return s + "\n] }\n";
}

// The same objects, written the way a scene's build function would.
void BuildInCode(World& w) {
    GameObject* previous = nullptr;
    for (int b = 0; b < kBlocks; ++b) {
        GameObject& car = w.CreateObject("Car " + std::to_string(b));
        car.SetTag("Player");
        car.transform().SetLocalPosition(Vec3(float(b), 0, float(b * 2)));
        car.transform().SetLocalRotation(QuatFromEuler(Vec3(0, float(b % 360), 0)));
        BenchCar& c = car.AddComponent<BenchCar>();
        GameObject& light = w.CreateObject("Light", &car);
        light.transform().SetLocalPosition(Vec3(0, 1.5f, 0));
        BenchLight& l = light.AddComponent<BenchLight>();
        l.color = {1, 0, 0, 1};
        l.on = true;
        w.CreateObject("Body", &car).SetTag("PlayerBody");
        GameObject& w1 = w.CreateObject("Wheel", &car);
        w1.transform().SetLocalPosition(Vec3(1, 0, 1));
        GameObject& w2 = w.CreateObject("Wheel", &car);
        w2.transform().SetLocalPosition(Vec3(-1, 0, 1));
        c.speed = float(b % 50) + 0.5f;
        c.laps = b % 7;
        c.label = "unit " + std::to_string(b);
        c.offset = Vec3(0, 1, 0);
        c.follow = previous ? previous : &car;
        c.route = {&w1, &w2};
        c.light = &l;
        previous = &car;
    }
}

const std::filesystem::path& SceneFile() {
    static const std::filesystem::path file = [] {
        // One file per run: runs side by side must not read each other's half-written file.
        auto path = std::filesystem::temp_directory_path() /
                    ("siren-bench-10k-" + std::to_string(::getpid()) + ".scene.json");
        std::ofstream(path) << GenerateScene();
        return path;
    }();
    return file;
}

void BM_SceneFileLoad(benchmark::State& state) {
    Log::SetEchoToStderr(false);
    const std::filesystem::path& file = SceneFile();
    for (auto _ : state) {
        state.PauseTiming();
        auto world = std::make_unique<World>();
        state.ResumeTiming();
        const SceneLoad load = LoadSceneFile(*world, file);
        if (!load.ok() || load.roots.size() != size_t(kBlocks)) {
            state.SkipWithError(load.ok() ? "wrong object count"
                                          : load.errors[0].ToString().c_str());
            break;
        }
        state.PauseTiming();
        world.reset();
        state.ResumeTiming();
    }
    state.counters["items"] = kObjects;
}
BENCHMARK(BM_SceneFileLoad)->Unit(benchmark::kMillisecond);

// Where the file's time goes: reading and parsing alone.
void BM_SceneFileParseOnly(benchmark::State& state) {
    std::string text, why;
    for (auto _ : state) {
        if (!ReadTextFile(SceneFile(), text, why)) {
            state.SkipWithError(why.c_str());
            break;
        }
        JsonDoc doc;
        size_t errorOffset;
        if (!doc.Parse(text, errorOffset, why)) {
            state.SkipWithError(why.c_str());
            break;
        }
    }
    state.counters["items"] = kObjects;
}
BENCHMARK(BM_SceneFileParseOnly)->Unit(benchmark::kMillisecond);

void BM_SceneBuiltInCode(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        auto world = std::make_unique<World>();
        state.ResumeTiming();
        world->BeginBuild();
        BuildInCode(*world);
        world->EndBuild();
        state.PauseTiming();
        world.reset();
        state.ResumeTiming();
    }
    state.counters["items"] = kObjects;
}
BENCHMARK(BM_SceneBuiltInCode)->Unit(benchmark::kMillisecond);

// This thread's CPU time: other users of the machine do not stretch it.
double CpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// The ratio itself: file and code rounds alternate, so a machine whose load
// changes during the run slows both alike; the median round ratio is printed.
void ReportInterleavedRatio() {
    constexpr int kRounds = 41;
    std::vector<double> overFloor, overCode, fileMs, codeMs, parseRatios;
    std::string why;
    std::string failed;
    auto timeFile = [&] {
        auto world = std::make_unique<World>();
        const double a = CpuSeconds();
        const SceneLoad load = LoadSceneFile(*world, SceneFile(), {nullptr, true, false});
        const double b = CpuSeconds();
        if (!load.ok()) failed = "the generated file failed: " + load.errors[0].ToString();
        return b - a;
    };
    auto timeCode = [&] {
        auto world = std::make_unique<World>();
        const double a = CpuSeconds();
        world->BeginBuild();
        BuildInCode(*world);
        world->EndBuild();
        return CpuSeconds() - a;
    };
    // The floor under the ratio: reading and parsing the text, nothing built.
    // Into a fresh string, as a load reads it.
    auto timeParse = [&] {
        const double a = CpuSeconds();
        std::string text;
        JsonDoc doc;
        size_t errorOffset = 0;
        if (!ReadTextFile(SceneFile(), text, why) || !doc.Parse(text, errorOffset, why))
            failed = "the generated file did not parse: " + why;
        return CpuSeconds() - a;
    };
    for (int round = 0; round < kRounds; ++round) {
        // Whichever side runs just after a world of 10,000 objects was freed
        // gets the allocator's warm blocks: the file and the code take turns
        // at going first.
        double file, code;
        if (round % 2 == 0) {
            file = timeFile();
            code = timeCode();
        } else {
            code = timeCode();
            file = timeFile();
        }
        const double parse = timeParse();
        if (!failed.empty()) {
            std::printf("scene_load: %s\n", failed.c_str());
            return;
        }
        parseRatios.push_back(parse / code);
        fileMs.push_back(file * 1e3);
        codeMs.push_back(code * 1e3);
        overCode.push_back(file / code);
        overFloor.push_back(file / (parse + code));
    }
    for (auto* v : {&fileMs, &codeMs, &parseRatios}) std::sort(v->begin(), v->end());
    char line[160];
    std::snprintf(line, sizeof line,
                  "info scene_load 10k objects: file %.2f ms, code %.2f ms (medians of %d rounds)",
                  fileMs[kRounds / 2], codeMs[kRounds / 2], kRounds);
    bench::ExtraLines().push_back(line);
    std::snprintf(line, sizeof line,
                  "info scene_load reading and parsing alone: %.2f of the code build",
                  parseRatios[kRounds / 2]);
    bench::ExtraLines().push_back(line);
    const bench::RoundStats code = bench::Summarise(overCode);
    std::snprintf(line, sizeof line, "info scene_load file against code: %.3f (min %.3f, max %.3f)",
                  code.median, code.min, code.max);
    bench::ExtraLines().push_back(line);
    std::vector<double> fileFirst, codeFirst;
    for (size_t k = 0; k < overFloor.size(); ++k)
        (k % 2 == 0 ? fileFirst : codeFirst).push_back(overFloor[k]);
    std::snprintf(line, sizeof line,
                  "info scene_load_over_floor with the file first %.3f, with the code first %.3f",
                  bench::Summarise(fileFirst).median, bench::Summarise(codeFirst).median);
    bench::ExtraLines().push_back(line);
    const bench::RoundStats floor = bench::Summarise(overFloor);
    std::snprintf(line, sizeof line, "info scene_load_over_floor rounds %d: min %.3f max %.3f",
                  floor.rounds, floor.min, floor.max);
    bench::ExtraLines().push_back(line);
    std::snprintf(line, sizeof line, "ratio scene_load_over_floor %.3f target <=1.3", floor.median);
    bench::ExtraLines().push_back(line);
}

// The game's own heaviest scene, when there is one yet: one line, no ratio.
void ReportGamePlay() {
    const std::filesystem::path content = ContentDir();
    const std::filesystem::path file = SceneFileOf(content, "GamePlay");
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) return;
    std::vector<double> ms;
    for (int i = 0; i < 5; ++i) {
        World world;
        world.Service<Templates>().SetFolder(content / "templates");
        const auto start = std::chrono::steady_clock::now();
        const SceneLoad load = LoadSceneFile(world, file, {nullptr, true, false});
        const auto end = std::chrono::steady_clock::now();
        if (!load.ok()) {
            bench::ExtraLines().push_back("info scene_load GamePlay failed: " +
                                          load.errors[0].ToString());
            return;
        }
        ms.push_back(std::chrono::duration<double, std::milli>(end - start).count());
    }
    std::sort(ms.begin(), ms.end());
    char line[160];
    std::snprintf(line, sizeof line,
                  "info scene_load GamePlay %.2f ms (median of 5) against a 16.7 ms frame", ms[2]);
    bench::ExtraLines().push_back(line);
}

}  // namespace
}  // namespace siren

int main(int argc, char** argv) {
    siren::Log::SetEchoToStderr(false);
    siren::ReportGamePlay();
    siren::ReportInterleavedRatio();
    const int status = siren::bench::RunAndReport(argc, argv, {});
    std::filesystem::remove(siren::SceneFile());
    return status;
}
