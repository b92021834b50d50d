// Ratios between benchmarks measured side by side in one run: absolute
// times on a shared machine are noise, ratios hold. A binary registers its
// benchmarks with Add, then names the pairs to compare; RunAndReport runs
// Google Benchmark's table, then each pair again in interleaved rounds
// (A, B, A, B ...), each round as long as the table says makes about
// kRoundSeconds, and prints
//   ratio <name> <median of the round ratios> target <bound>
//   info <name> rounds <n>: min <lowest> max <highest>
// Load from other users of the machine falls on both sides of a round
// alike, so the median holds still where separate runs drift.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace siren::bench {

struct RatioPair {
    std::string name, numerator, denominator, target;  // target e.g. "<=1.5"
};

using BenchFn = void (*)(benchmark::State&);

struct Side {
    BenchFn fn = nullptr;
    std::optional<int64_t> arg;
    std::string family;  // the name before the argument
};

inline std::map<std::string, Side>& Sides() {
    static std::map<std::string, Side> sides;
    return sides;
}

// Registers a benchmark (once per argument, named "name/arg" as Google
// Benchmark names them) and remembers how to run it again in rounds.
inline benchmark::internal::Benchmark* Add(const std::string& name, BenchFn fn,
                                           const std::vector<int64_t>& args = {}) {
    benchmark::internal::Benchmark* b = benchmark::RegisterBenchmark(name.c_str(), fn);
    if (args.empty()) Sides()[name] = {fn, std::nullopt, name};
    for (int64_t a : args) {
        b->Arg(a);
        Sides()[name + "/" + std::to_string(a)] = {fn, a, name};
    }
    return b;
}

// Lines printed after the table, before the ratios.
inline std::vector<std::string>& ExtraLines() {
    static std::vector<std::string> lines;
    return lines;
}

struct Measured {
    double secondsPerIteration = 0;
    double secondsPerItem = 0;
};

// Seconds per iteration and per item ("items" counter) of every run.
class Collector {
public:
    std::map<std::string, Measured> runs;
    void Take(const std::vector<benchmark::BenchmarkReporter::Run>& list) {
        for (const auto& run : list) {
            if (run.run_type != benchmark::BenchmarkReporter::Run::RT_Iteration ||
                run.iterations == 0 || run.error_occurred)
                continue;
            Measured m;
            m.secondsPerIteration = run.cpu_accumulated_time / double(run.iterations);
            m.secondsPerItem = m.secondsPerIteration;
            if (auto it = run.counters.find("items");
                it != run.counters.end() && it->second.value > 0)
                m.secondsPerItem /= it->second.value;
            // Without the "/iterations:n" that fixed rounds add to the name.
            const auto& n = run.run_name;
            runs[n.args.empty() ? n.function_name : n.function_name + "/" + n.args] = m;
        }
    }
};

class TableReporter : public benchmark::ConsoleReporter {
public:
    Collector collected;
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        collected.Take(runs);
    }
};

// The rounds print nothing of their own; only the ratio lines say what they found.
class QuietReporter : public benchmark::BenchmarkReporter {
public:
    Collector collected;
    bool ReportContext(const Context&) override { return true; }
    void ReportRuns(const std::vector<Run>& runs) override { collected.Take(runs); }
};

inline constexpr double kRoundSeconds = 0.02;
inline constexpr int kRounds = 31;

struct RoundStats {
    double median = 0, min = 0, max = 0;
    int rounds = 0;
};

inline RoundStats Summarise(std::vector<double> ratios) {
    RoundStats s;
    if (ratios.empty()) return s;
    std::sort(ratios.begin(), ratios.end());
    const size_t n = ratios.size();
    s.median = n % 2 ? ratios[n / 2] : (ratios[n / 2 - 1] + ratios[n / 2]) / 2;
    s.min = ratios.front();
    s.max = ratios.back();
    s.rounds = int(n);
    return s;
}

inline void PrintRatio(const std::string& name, const RoundStats& s, const std::string& target,
                       const char* format = "%.3f") {
    if (s.rounds == 0) {
        std::printf("ratio %s missing target %s\n", name.c_str(), target.c_str());
        return;
    }
    char value[32], lo[32], hi[32];
    std::snprintf(value, sizeof value, format, s.median);
    std::snprintf(lo, sizeof lo, format, s.min);
    std::snprintf(hi, sizeof hi, format, s.max);
    std::printf("info %s rounds %d: min %s max %s\n", name.c_str(), s.rounds, lo, hi);
    std::printf("ratio %s %s target %s\n", name.c_str(), value, target.c_str());
}

// Runs the table, then every pair in interleaved rounds; returns the round
// statistics by ratio name (printing is left to PrintRatios, so a binary can
// add its own lines first).
inline std::map<std::string, RoundStats> RunRatios(int argc, char** argv,
                                                   const std::vector<RatioPair>& ratios,
                                                   int rounds = kRounds) {
    benchmark::Initialize(&argc, argv);
    TableReporter table;
    benchmark::RunSpecifiedBenchmarks(&table);

    // Iterations per round from the table's own timing.
    auto iterationsFor = [&](const std::string& side) -> int64_t {
        auto it = table.collected.runs.find(side);
        if (it == table.collected.runs.end() || it->second.secondsPerIteration <= 0) return 0;
        return std::clamp<int64_t>(int64_t(kRoundSeconds / it->second.secondsPerIteration), 1,
                                   1'000'000'000);
    };
    benchmark::ClearRegisteredBenchmarks();
    std::vector<const RatioPair*> measured;
    for (const RatioPair& r : ratios) {
        const int64_t na = iterationsFor(r.numerator), nb = iterationsFor(r.denominator);
        auto a = Sides().find(r.numerator), b = Sides().find(r.denominator);
        if (!na || !nb || a == Sides().end() || b == Sides().end()) continue;
        measured.push_back(&r);
        for (int round = 0; round < rounds; ++round) {
            for (auto [side, n] : {std::pair{&a->second, na}, std::pair{&b->second, nb}}) {
                const std::string name = "round" + std::to_string(round) + ":" + r.name + ":" +
                                         (side == &a->second ? "a" : "b");
                benchmark::internal::Benchmark* bm =
                    benchmark::RegisterBenchmark(name.c_str(), side->fn);
                if (side->arg) bm->Arg(*side->arg);
                bm->Iterations(n);
            }
        }
    }
    QuietReporter quiet;
    if (!measured.empty()) benchmark::RunSpecifiedBenchmarks(&quiet, ".");
    benchmark::Shutdown();

    std::map<std::string, RoundStats> out;
    for (const RatioPair* r : measured) {
        const Side& a = Sides()[r->numerator];
        const Side& b = Sides()[r->denominator];
        std::vector<double> values;
        for (int round = 0; round < rounds; ++round) {
            auto nameOf = [&](const Side& s, const char* which) {
                std::string n = "round" + std::to_string(round) + ":" + r->name + ":" + which;
                return s.arg ? n + "/" + std::to_string(*s.arg) : n;
            };
            auto x = quiet.collected.runs.find(nameOf(a, "a"));
            auto y = quiet.collected.runs.find(nameOf(b, "b"));
            if (x == quiet.collected.runs.end() || y == quiet.collected.runs.end() ||
                y->second.secondsPerItem <= 0)
                continue;
            values.push_back(x->second.secondsPerItem / y->second.secondsPerItem);
        }
        out[r->name] = Summarise(values);
    }
    return out;
}

inline void PrintRatios(const std::vector<RatioPair>& ratios,
                        const std::map<std::string, RoundStats>& stats) {
    for (const RatioPair& r : ratios) {
        auto it = stats.find(r.name);
        PrintRatio(r.name, it == stats.end() ? RoundStats{} : it->second, r.target);
    }
}

inline int RunAndReport(int argc, char** argv, const std::vector<RatioPair>& ratios,
                        int rounds = kRounds) {
    const auto stats = RunRatios(argc, argv, ratios, rounds);
    for (const std::string& line : ExtraLines()) std::printf("%s\n", line.c_str());
    PrintRatios(ratios, stats);
    return 0;
}

}  // namespace siren::bench
