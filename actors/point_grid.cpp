/*
 * Sorts points into square cells so that those near a place can be found without visiting all of
 * them. SetArea lays out the cells and must precede Build; a small set is only copied, to be
 * scanned.
 */
#include "actors/point_grid.h"

#include <algorithm>
#include <cmath>

namespace siren {

void PointGrid::SetArea(Vec2 min, Vec2 max, float cell) {
    min_ = min;
    cell_ = cell > 0 ? cell : 1;
    perCell_ = 1 / cell_;
    columns_ = std::max(1, int(std::ceil((max.x - min.x) / cell_)));
    rows_ = std::max(1, int(std::ceil((max.y - min.y) / cell_)));
    lastColumn_ = float(columns_ - 1);
    lastRow_ = float(rows_ - 1);
    // One entry more than there are cells, so the last cell has an end too.
    start_.assign(size_t(columns_ * rows_) + 1, 0);
    order_.clear();
    built_ = 0;
    scan_ = false;
}

void PointGrid::Reserve(size_t points) {
    cellOf_.reserve(points);
    order_.reserve(points);
    points_.reserve(std::min(points, kScanBelow));
    near_.reserve(points);
}

void PointGrid::Build(std::span<const Vec2> points) {
    // A counting sort: count each cell, sum the counts into each cell's
    // end, then place from the back, which walks each end down to its start.
    const size_t cells = start_.size() - 1;
    built_ = points.size();
    scan_ = points.size() < kScanBelow;
    if (scan_) {
        points_.assign(points.begin(), points.end());
        return;
    }
    std::fill(start_.begin(), start_.end(), 0);
    cellOf_.resize(points.size());
    for (size_t i = 0; i < points.size(); ++i) {
        const uint32_t c = uint32_t(Row(points[i].y) * columns_ + Column(points[i].x));
        cellOf_[i] = c;
        ++start_[c];
    }
    // Counts 2, 0, 1 become ends 2, 2, 3; placing the points turns them into starts 0, 2, 2, with
    // 3 closing the table.
    for (size_t c = 1; c < cells; ++c) start_[c] += start_[c - 1];
    start_[cells] = uint32_t(points.size());
    order_.resize(points.size());
    for (size_t i = points.size(); i-- > 0;) order_[--start_[cellOf_[i]]] = uint32_t(i);
}

// The returned list is the grid's own buffer, and the next call overwrites it.
const std::vector<uint32_t>& PointGrid::Near(Vec2 at, float reach, size_t countTo) const {
    near_.clear();
    ForEachNear(at, reach, countTo, [this](uint32_t i) { near_.push_back(i); });
    return near_;
}

}  // namespace siren
