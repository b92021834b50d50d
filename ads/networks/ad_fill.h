// Whether a test-mode ad network has an ad for a request: always, never,
// every n-th request, or a seeded rate. Test mode has no real auction, so the
// outcome is a rule the run chooses, and the same rule gives the same answers
// in every run.
#pragma once

#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <string_view>

namespace siren {

struct AdFill {
    enum class Mode { Always, Never, EveryNth, Rate };
    Mode mode = Mode::Always;
    int n = 1;          // EveryNth: requests n, 2n, 3n... fill
    double rate = 1;    // Rate: share of requests that fill, 0..1
    uint64_t seed = 1;  // Rate: the generator's seed

    [[nodiscard]] static AdFill Always() { return {}; }
    [[nodiscard]] static AdFill Never() { return {Mode::Never}; }
    [[nodiscard]] static AdFill EveryNth(int n) { return {Mode::EveryNth, n}; }
    [[nodiscard]] static AdFill Rate(double rate, uint64_t seed = 1) {
        return {Mode::Rate, 1, rate, seed};
    }
    friend bool operator==(const AdFill&, const AdFill&) = default;
};

// "always", "never", "every:N" (N >= 1) or "rate:R" / "rate:R:SEED" (R in
// 0..1). Empty on bad text, with the reason in `error`.
[[nodiscard]] std::optional<AdFill> ParseAdFill(std::string_view text, std::string& error);
[[nodiscard]] std::string ToString(const AdFill& fill);

// Answers successive requests under one fill rule; a changed rule starts
// counting afresh.
class FillDecider {
public:
    [[nodiscard]] bool Next(const AdFill& fill);
    [[nodiscard]] int requests() const { return requests_; }

private:
    AdFill fill_;
    bool started_ = false;
    int requests_ = 0;
    std::mt19937_64 random_;
};

}  // namespace siren
