// Points on the ground plane sorted into square cells, so "what stands near
// here" looks at a few cells instead of every point. Rebuilt whole from a
// list of points; a query returns the indices of every point in the cells
// its square touches (a superset: the caller still measures each one), in
// no particular order.
#pragma once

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

    void Build(std::span<const Vec2> points);
    // Room for that many points, so builds and queries up to it allocate nothing.
    void Reserve(size_t points);

    // Every point within `reach` of `at` along x and along z, among others
    // near. Indices from the build's count up to `countTo` (points the
    // caller added since) come too, unsorted into cells.
    [[nodiscard]] const std::vector<uint32_t>& Near(Vec2 at, float reach, size_t countTo) const;

private:
    [[nodiscard]] int Column(float x) const;
    [[nodiscard]] int Row(float z) const;

    Vec2 min_{0};
    float cell_ = 1, perCell_ = 1;
    int columns_ = 1, rows_ = 1;
    size_t built_ = 0;
    std::vector<uint32_t> start_{0, 0};  // by cell, row by row; one past the end last
    std::vector<uint32_t> order_;        // point indices, cell by cell
    std::vector<uint32_t> cellOf_;
    mutable std::vector<uint32_t> near_;
};

}  // namespace siren
