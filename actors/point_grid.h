// Points on the ground plane sorted into square cells, so "what stands near
// here" looks at a few cells instead of every point. Rebuilt whole from a
// list of points; a query returns the indices of every point in the cells
// its square touches (a superset: the caller still measures each one), in
// no particular order. A couple of dozen points are cheaper to look
// through than to sort into a city's worth of cells: below kScanBelow a
// query looks through them all and gives those within its square.
#pragma once

#include <cmath>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/core/math.h"

namespace siren {

class PointGrid {
public:
    // Cells of `cell` metres over [min, max]; points outside land in the
    // border cells, so they are still found, only less cheaply.
    void SetArea(Vec2 min, Vec2 max, float cell);

    static constexpr size_t kScanBelow = 24;
    void Build(std::span<const Vec2> points);
    // Room for that many points, so builds and queries up to it allocate nothing.
    void Reserve(size_t points);

    // Every point within `reach` of `at` along x and along z, among others
    // near. Indices from the build's count up to `countTo` (points the
    // caller added since) come too, unsorted into cells.
    [[nodiscard]] const std::vector<uint32_t>& Near(Vec2 at, float reach, size_t countTo) const;
    // The same indices, each handed to `visit` as found, with no list made.
    template <class Visit>
    void ForEachNear(Vec2 at, float reach, size_t countTo, Visit&& visit) const {
        ForEachInBox(at - reach, at + reach, countTo, visit);
    }
    // Every point within [low, high] along x and along z, among others near.
    template <class Visit>
    void ForEachInBox(Vec2 low, Vec2 high, size_t countTo, Visit&& visit) const;

private:
    // Clamped, so a point or a query beyond the area still maps to a cell in
    // order: a point within reach is never outside the cells a query scans.
    // Past the first cell the cut toward zero is the floor, so none is taken.
    [[nodiscard]] int Column(float x) const {
        const float c = (x - min_.x) * perCell_;
        return c < 1 ? 0 : c >= lastColumn_ ? columns_ - 1 : int(c);
    }
    [[nodiscard]] int Row(float z) const {
        const float r = (z - min_.y) * perCell_;
        return r < 1 ? 0 : r >= lastRow_ ? rows_ - 1 : int(r);
    }

    Vec2 min_{0};
    float cell_ = 1, perCell_ = 1;
    int columns_ = 1, rows_ = 1;
    float lastColumn_ = 0, lastRow_ = 0;  // columns_ - 1 and rows_ - 1
    size_t built_ = 0;
    bool scan_ = false;  // the last build was small: points_ holds it
    std::vector<Vec2> points_;
    std::vector<uint32_t> start_{0, 0};  // by cell, row by row; one past the end last
    std::vector<uint32_t> order_;        // point indices, cell by cell
    std::vector<uint32_t> cellOf_;
    mutable std::vector<uint32_t> near_;
};

template <class Visit>
void PointGrid::ForEachInBox(Vec2 low, Vec2 high, size_t countTo, Visit&& visit) const {
    if (scan_) {
        for (size_t i = 0; i < built_; ++i)
            if (points_[i].x >= low.x && points_[i].x <= high.x && points_[i].y >= low.y &&
                points_[i].y <= high.y)
                visit(uint32_t(i));
    } else if (built_ > 0) {
        const int x0 = Column(low.x), x1 = Column(high.x);
        const int z0 = Row(low.y), z1 = Row(high.y);
        for (int z = z0; z <= z1; ++z) {
            // A row's cells run on in the order: one stretch per row.
            const uint32_t* at0 = order_.data() + start_[size_t(z * columns_ + x0)];
            const uint32_t* end = order_.data() + start_[size_t(z * columns_ + x1 + 1)];
            for (; at0 != end; ++at0) visit(*at0);
        }
    }
    for (size_t i = built_; i < countTo; ++i) visit(uint32_t(i));
}

}  // namespace siren
