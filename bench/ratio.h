// Ratios between benchmarks measured side by side in one run: absolute
// times on a shared machine are noise, ratios hold. A binary registers its
// benchmarks, then names the pairs to compare; RunAndReport prints
//   ratio <name> <value> target <bound>
// for each pair after Google Benchmark's own table.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace siren::bench {

struct RatioSpec {
    std::string name, numerator, denominator, target;  // target e.g. "<=1.5"
};

class CollectingReporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> perItemNs;
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Iteration || run.iterations == 0) continue;
            double ns = run.GetAdjustedCPUTime();
            if (auto it = run.counters.find("items");
                it != run.counters.end() && it->second.value > 0)
                ns /= it->second.value;
            perItemNs[run.benchmark_name()] = ns;
        }
    }
};

inline std::vector<std::string>& ExtraLines() {
    static std::vector<std::string> lines;
    return lines;
}

inline int RunAndReport(int argc, char** argv, const std::vector<RatioSpec>& ratios) {
    benchmark::Initialize(&argc, argv);
    CollectingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    for (const std::string& line : ExtraLines()) std::printf("%s\n", line.c_str());
    for (const RatioSpec& r : ratios) {
        auto n = reporter.perItemNs.find(r.numerator), d = reporter.perItemNs.find(r.denominator);
        if (n == reporter.perItemNs.end() || d == reporter.perItemNs.end() || d->second <= 0) {
            std::printf("ratio %s missing target %s\n", r.name.c_str(), r.target.c_str());
            continue;
        }
        std::printf("ratio %s %.3f target %s\n", r.name.c_str(), n->second / d->second,
                    r.target.c_str());
    }
    return 0;
}

}  // namespace siren::bench
