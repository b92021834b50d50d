// What the window tests measure on their screenshots. Rows count up from the
// bottom, as GL reads them.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "platform/render/picture.h"

namespace siren::testing {

struct Pixel {
    int r, g, b;
};

inline Pixel PixelAt(const Picture& p, int x, int yUp) {
    const int y = p.height - 1 - yUp;
    const uint8_t* px = &p.rgba[(size_t(y) * size_t(p.width) + size_t(x)) * 4];
    return {px[0], px[1], px[2]};
}

// Of the grey level: near 0 for a blank picture.
inline double Variance(const Picture& p) {
    double sum = 0, sumSq = 0;
    const size_t n = p.rgba.size() / 4;
    for (size_t i = 0; i < n; ++i) {
        const double v = (p.rgba[i * 4] + p.rgba[i * 4 + 1] + p.rgba[i * 4 + 2]) / 3.0;
        sum += v;
        sumSq += v * v;
    }
    const double mean = sum / double(n);
    return sumSq / double(n) - mean * mean;
}

// Mean absolute difference of two same-sized pictures, per channel.
inline double MeanDifference(const Picture& a, const Picture& b) {
    double total = 0;
    for (size_t i = 0; i < a.rgba.size(); ++i) total += std::abs(int(a.rgba[i]) - int(b.rgba[i]));
    return total / double(a.rgba.size());
}

// The largest r + g + b in [x0, x1) x [y0, y1).
inline int Brightest(const Picture& p, int x0, int y0, int x1, int y1) {
    int best = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const Pixel px = PixelAt(p, x, y);
            best = std::max(best, px.r + px.g + px.b);
        }
    return best;
}

}  // namespace siren::testing
