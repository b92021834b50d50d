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
    start_.assign(size_t(columns_ * rows_) + 1, 0);
    order_.clear();
    built_ = 0;
}

// Clamped, so a point or a query beyond the area still maps to a cell in
// order: a point within reach is never outside the cells a query scans.
int PointGrid::Column(float x) const {
    const float c = std::floor((x - min_.x) * perCell_);
    return c <= 0 ? 0 : c >= float(columns_ - 1) ? columns_ - 1 : int(c);
}
int PointGrid::Row(float z) const {
    const float r = std::floor((z - min_.y) * perCell_);
    return r <= 0 ? 0 : r >= float(rows_ - 1) ? rows_ - 1 : int(r);
}

void PointGrid::Reserve(size_t points) {
    cellOf_.reserve(points);
    order_.reserve(points);
    near_.reserve(points);
}

void PointGrid::Build(std::span<const Vec2> points) {
    // A counting sort: count each cell, sum the counts into each cell's
    // end, then place from the back, which walks each end down to its start.
    const size_t cells = start_.size() - 1;
    std::fill(start_.begin(), start_.end(), 0);
    cellOf_.resize(points.size());
    for (size_t i = 0; i < points.size(); ++i) {
        const uint32_t c = uint32_t(Row(points[i].y) * columns_ + Column(points[i].x));
        cellOf_[i] = c;
        ++start_[c];
    }
    for (size_t c = 1; c < cells; ++c) start_[c] += start_[c - 1];
    start_[cells] = uint32_t(points.size());
    order_.resize(points.size());
    for (size_t i = points.size(); i-- > 0;) order_[--start_[cellOf_[i]]] = uint32_t(i);
    built_ = points.size();
}

const std::vector<uint32_t>& PointGrid::Near(Vec2 at, float reach, size_t countTo) const {
    near_.clear();
    const int x0 = Column(at.x - reach), x1 = Column(at.x + reach);
    const int z0 = Row(at.y - reach), z1 = Row(at.y + reach);
    for (int z = z0; z <= z1 && built_ > 0; ++z) {
        // A row's cells run on in the order: one stretch per row.
        const uint32_t* first = order_.data() + start_[size_t(z * columns_ + x0)];
        const uint32_t* last = order_.data() + start_[size_t(z * columns_ + x1 + 1)];
        near_.insert(near_.end(), first, last);
    }
    for (size_t i = built_; i < countTo; ++i) near_.push_back(uint32_t(i));
    return near_;
}

}  // namespace siren
