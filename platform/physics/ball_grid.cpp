#include "platform/physics/ball_grid.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace cf {
namespace {

std::int32_t cellIndex(float v, float inverseCell) {
  const float c = std::floor(v * inverseCell);
  return static_cast<std::int32_t>(std::clamp(c, -1e9f, 1e9f));
}

// Items covering more cells than this are met by every query instead.
constexpr std::int64_t kMaxCellsPerItem = 4096;

}  // namespace

// ---------------------------------------------------------------- cell table

void CellTable::reset(std::size_t cells) {
  std::size_t size = 64;
  while (size < 2 * cells)
    size *= 2;
  if (table_.size() < size) {
    table_.assign(size, Cell{});
  } else {
    for (std::uint32_t slot : order_)
      table_[slot] = Cell{};
  }
  mask_ = static_cast<std::uint32_t>(table_.size() - 1);
  order_.clear();
}

// ---------------------------------------------------------------- ball grid

std::int32_t BallGrid::cellOf(float v) const {
  return cellIndex(v, inverseCell_);
}

void BallGrid::build(const std::vector<Vec3>& centres, float cellSize) {
  inverseCell_ = 1 / cellSize;
  cells_.reset(centres.size());
  cellOf_.resize(centres.size());
  highestZ_ = std::numeric_limits<std::int32_t>::min();
  for (std::size_t i = 0; i < centres.size(); ++i) {
    const Vec3 p = centres[i];
    const std::int32_t z = cellOf(p.z);
    highestZ_ = std::max(highestZ_, z);
    const std::uint32_t slot = cells_.findOrAdd(cellOf(p.x), cellOf(p.y), z);
    ++cells_[slot].count;
    cellOf_[i] = slot;
  }
  std::vector<std::uint32_t>& order = cells_.order();
  std::sort(order.begin(), order.end(), [this](std::uint32_t a, std::uint32_t b) {
    const Cell& ca = cells_[a];
    const Cell& cb = cells_[b];
    if (ca.y != cb.y) return ca.y < cb.y;
    if (ca.z != cb.z) return ca.z < cb.z;
    return ca.x < cb.x;
  });
  std::uint32_t at = 0;
  for (std::uint32_t slot : order) {
    cells_[slot].begin = at;
    at += cells_[slot].count;
    cells_[slot].count = 0;
  }
  items_.resize(centres.size());
  for (std::size_t i = 0; i < centres.size(); ++i) {
    Cell& c = cells_[cellOf_[i]];
    items_[c.begin + c.count++] = static_cast<std::uint32_t>(i);
  }
}

// ---------------------------------------------------------------- shape grid

std::int32_t ShapeGrid::cellOf(float v) const {
  return cellIndex(v, inverseCell_);
}

void ShapeGrid::build(const std::vector<shapes::Bounds>& bounds, float cellSize) {
  inverseCell_ = 1 / cellSize;
  everywhere_.clear();
  filing_.clear();
  stamp_.assign(bounds.size(), 0u);
  query_ = 0;
  std::size_t estimate = 0;
  for (const shapes::Bounds& b : bounds) {
    const std::int64_t span = (std::int64_t{cellOf(b.max.x)} - cellOf(b.min.x) + 1) *
                              (std::int64_t{cellOf(b.max.y)} - cellOf(b.min.y) + 1) *
                              (std::int64_t{cellOf(b.max.z)} - cellOf(b.min.z) + 1);
    if (span <= kMaxCellsPerItem) estimate += static_cast<std::size_t>(span);
  }
  cells_.reset(estimate);
  for (std::uint32_t i = 0; i < bounds.size(); ++i) {
    const shapes::Bounds& b = bounds[i];
    const std::int32_t x0 = cellOf(b.min.x), x1 = cellOf(b.max.x);
    const std::int32_t y0 = cellOf(b.min.y), y1 = cellOf(b.max.y);
    const std::int32_t z0 = cellOf(b.min.z), z1 = cellOf(b.max.z);
    const std::int64_t span =
        (std::int64_t{x1} - x0 + 1) * (std::int64_t{y1} - y0 + 1) * (std::int64_t{z1} - z0 + 1);
    if (span > kMaxCellsPerItem) {
      everywhere_.push_back(i);
      continue;
    }
    for (std::int32_t z = z0; z <= z1; ++z) {
      for (std::int32_t y = y0; y <= y1; ++y) {
        for (std::int32_t x = x0; x <= x1; ++x) {
          const std::uint32_t slot = cells_.findOrAdd(x, y, z);
          ++cells_[slot].count;
          filing_.push_back({slot, i});
        }
      }
    }
  }
  std::uint32_t at = 0;
  for (std::uint32_t slot : cells_.order()) {
    cells_[slot].begin = at;
    at += cells_[slot].count;
    cells_[slot].count = 0;
  }
  entries_.resize(filing_.size());
  for (const auto& [slot, item] : filing_) {
    Cell& c = cells_[slot];
    entries_[c.begin + c.count++] = item;
  }
}

}  // namespace cf
