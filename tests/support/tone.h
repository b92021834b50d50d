// Reading recorded sound back: the power of one frequency (Goertzel) and the
// strongest frequency of a band, over a stretch of mono samples.
#pragma once

#include <cmath>
#include <cstddef>
#include <vector>

namespace siren::testing {

inline double TonePower(const std::vector<float>& mono, size_t begin, size_t end, double hz,
                        int rate = 44100) {
    // One frequency without a whole transform.
    const double w = 2 * M_PI * hz / rate, k = 2 * std::cos(w);
    double s1 = 0, s2 = 0;
    for (size_t i = begin; i < end; ++i) {
        const double s0 = mono[i] + k * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    return s1 * s1 + s2 * s2 - k * s1 * s2;
}

// The strongest frequency between lo and hi Hz in samples[begin, end), in steps of `step` Hz.
inline double Dominant(const std::vector<float>& mono, size_t begin, size_t end, int lo, int hi,
                       int step = 1, int rate = 44100) {
    double best = 0, bestPower = -1;
    for (int f = lo; f <= hi; f += step)
        if (const double power = TonePower(mono, begin, end, f, rate); power > bestPower)
            bestPower = power, best = f;
    return best;
}

}  // namespace siren::testing
