/*
 * Converts a fill rule between its text form and an AdFill value, and decides request by request
 * whether the rule gives an ad. ParseAdFill checks ranges before it builds a value, so every:0 and
 * rate:2 are refused with a reason. FillDecider::Next keeps a request count and a random generator
 * between calls, so its answer can depend on how many requests came before.
 */
#include "ads/networks/ad_fill.h"

#include <cmath>

#include "platform/core/numbers.h"

namespace siren {
namespace {

template <class T>
bool ParseNumber(std::string_view text, T& out) {
    return ParseWholeNumber(text, out);
}

}  // namespace

std::optional<AdFill> ParseAdFill(std::string_view text, std::string& error) {
    const std::string quoted = "\"" + std::string(text) + "\"";
    if (text == "always") return AdFill::Always();
    if (text == "never") return AdFill::Never();
    if (text.starts_with("every:")) {
        int n = 0;
        if (!ParseNumber(text.substr(6), n) || n < 1) {
            error = "fill " + quoted + ": every:N needs a whole number N of at least 1";
            return std::nullopt;
        }
        return AdFill::EveryNth(n);
    }
    if (text.starts_with("rate:")) {
        std::string_view rest = text.substr(5);
        // For rate:0.25:7 the rest is 0.25:7, giving rate 0.25 and seed 7. Without a second colon
        // the whole rest is the rate and the seed stays 1.
        const size_t colon = rest.find(':');
        double rate = -1;
        uint64_t seed = 1;
        if (!ParseNumber(rest.substr(0, colon), rate) || !std::isfinite(rate) || rate < 0 ||
            rate > 1) {
            error = "fill " + quoted + ": rate:R needs a number R from 0 to 1";
            return std::nullopt;
        }
        if (colon != std::string_view::npos && !ParseNumber(rest.substr(colon + 1), seed)) {
            error = "fill " + quoted + ": the seed after rate:R: must be a whole number";
            return std::nullopt;
        }
        return AdFill::Rate(rate, seed);
    }
    error = "fill " + quoted + ": expected always, never, every:N or rate:R[:SEED]";
    return std::nullopt;
}

std::string ToString(const AdFill& fill) {
    switch (fill.mode) {
        case AdFill::Mode::Always:
            return "always";
        case AdFill::Mode::Never:
            return "never";
        case AdFill::Mode::EveryNth:
            return "every:" + std::to_string(fill.n);
        case AdFill::Mode::Rate:
            return "rate:" + std::to_string(fill.rate) + ":" + std::to_string(fill.seed);
    }
    return "always";
}

bool FillDecider::Next(const AdFill& fill) {
    // The comparison covers every field, so a new seed alone also restarts the count and reseeds
    // the generator.
    if (!started_ || !(fill == fill_)) {
        fill_ = fill;
        started_ = true;
        requests_ = 0;
        random_.seed(fill.seed);
    }
    ++requests_;
    switch (fill_.mode) {
        case AdFill::Mode::Always:
            return true;
        case AdFill::Mode::Never:
            return false;
        case AdFill::Mode::EveryNth:
            // With n = 3, requests 1 and 2 get nothing and request 3 fills. Testing n <= 1 first
            // keeps a zero n away from the modulo.
            return fill_.n <= 1 || requests_ % fill_.n == 0;
        case AdFill::Mode::Rate:
            // Draws lie in [0, 1), so with the strict comparison rate 0 never fills and rate 1
            // always does.
            return std::uniform_real_distribution<double>(0, 1)(random_) < fill_.rate;
    }
    return true;
}

}  // namespace siren
