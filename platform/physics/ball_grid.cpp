#include "platform/physics/ball_grid.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace cf {
namespace {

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

void BallGrid::build(const std::vector<Vec3>& centres, float cellSize) {
  inverseCell_ = 1 / cellSize;
  coords_.resize(3 * centres.size());
  items_.resize(centres.size());
  for (std::size_t i = 0; i < centres.size(); ++i) {
    coords_[3 * i] = cellOf(centres[i].x);
    coords_[3 * i + 1] = cellOf(centres[i].y);
    coords_[3 * i + 2] = cellOf(centres[i].z);
  }
  block_ = buildBlock(centres);
  if (!block_) buildTable(centres);
}

// A block pays while it has few cells for each ball: each one is cleared and counted once a
// step, where the table spends a lookup on every neighbour of every used cell.
bool BallGrid::buildBlock(const std::vector<Vec3>& centres) {
  constexpr std::int64_t kCellsPerBall = 32, kFewCells = 1 << 12, kMostCells = 1 << 22;
  if (centres.empty()) return false;
  std::int32_t lo[3], hi[3];
  for (int a = 0; a < 3; ++a)
    lo[a] = hi[a] = coords_[static_cast<std::size_t>(a)];
  for (std::size_t i = 0; i < coords_.size(); i += 3) {
    for (int a = 0; a < 3; ++a) {
      lo[a] = std::min(lo[a], coords_[i + static_cast<std::size_t>(a)]);
      hi[a] = std::max(hi[a], coords_[i + static_cast<std::size_t>(a)]);
    }
  }
  std::int64_t cells = 1;
  for (int a = 0; a < 3; ++a)
    cells *= std::int64_t{hi[a]} - lo[a] + 3;
  const auto balls = static_cast<std::int64_t>(centres.size());
  if (cells > std::min(kMostCells, kCellsPerBall * balls + kFewCells)) return false;
  for (int a = 0; a < 3; ++a) {
    low_[a] = lo[a] - 1;
    size_[a] = hi[a] - lo[a] + 3;
  }
  // Counts by cell, then each cell's start, then the items in their cells in their own order.
  start_.assign(static_cast<std::size_t>(cells) + 1, 0u);
  auto cellAt = [&](std::size_t i) {
    const std::int64_t x = coords_[i] - low_[0], y = coords_[i + 1] - low_[1],
                       z = coords_[i + 2] - low_[2];
    return static_cast<std::size_t>((y * size_[2] + z) * size_[0] + x);
  };
  for (std::size_t i = 0; i < coords_.size(); i += 3)
    ++start_[cellAt(i)];
  used_.clear();
  std::uint32_t at = 0;
  for (std::size_t c = 0; c < static_cast<std::size_t>(cells); ++c) {
    const std::uint32_t count = start_[c];
    if (count) used_.push_back(static_cast<std::uint32_t>(c));
    start_[c] = at;
    at += count;
  }
  for (std::size_t i = 0; i < centres.size(); ++i)
    items_[start_[cellAt(3 * i)]++] = static_cast<std::uint32_t>(i);
  // Each start has moved on to its cell's end, the next cell's start: one place back.
  std::copy_backward(start_.begin(), start_.end() - 1, start_.end());
  start_[0] = 0;
  return true;
}

void BallGrid::buildTable(const std::vector<Vec3>& centres) {
  cells_.reset(centres.size());
  highestZ_ = std::numeric_limits<std::int32_t>::min();
  slotOf_.resize(centres.size());
  for (std::size_t i = 0; i < centres.size(); ++i) {
    const std::int32_t* c = &coords_[3 * i];
    highestZ_ = std::max(highestZ_, c[2]);
    const std::uint32_t slot = cells_.findOrAdd(c[0], c[1], c[2]);
    ++cells_[slot].count;
    slotOf_[i] = slot;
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
  for (std::size_t i = 0; i < centres.size(); ++i) {
    Cell& c = cells_[slotOf_[i]];
    items_[c.begin + c.count++] = static_cast<std::uint32_t>(i);
  }
}

// ---------------------------------------------------------------- shape grid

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
