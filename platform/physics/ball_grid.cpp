/*
 * Files balls and shapes into the cells of a uniform grid, so that each cell's contents become one
 * contiguous run of item indexes. Both builds turn positions into integer cell coordinates, then
 * try a dense block with a counter for every cell of the occupied box, and fall back to a table of
 * used cells when that box is too sparse. Either way items are counted by cell, counts become
 * start offsets, and a further pass writes the items. A ball goes into the one cell of its centre,
 * a shape into every cell its bounds span, unless it spans too many and joins a separate list.
 */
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
  // A power of two, so that size - 1 works as a bit mask, and at least twice the cells expected:
  // 100 cells give 256 slots.
  std::size_t size = 64;
  while (size < 2 * cells)
    size *= 2;
  if (table_.size() < size) {
    table_.assign(size, Cell{});
  } else {
    // Clears only the slots in use, so order_ must still list all of them here and is emptied
    // last.
    for (std::uint32_t slot : order_)
      table_[slot] = Cell{};
  }
  // Taken from the real table size, which may exceed the size asked for: the table never shrinks
  // here.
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
  // A refused block leaves the block's members as an earlier build set them, so block_ must say
  // which form holds the current balls.
  block_ = buildBlock(centres);
  if (!block_) buildTable(centres);
}

// A block pays while it has few cells for each ball: each one is cleared and counted once a
// step, where the table spends a lookup on every neighbour of every used cell.
bool BallGrid::buildBlock(const std::vector<Vec3>& centres) {
  constexpr std::int64_t kCellsPerBall = 32, kFewCells = 1 << 12, kMostCells = 1 << 22;
  // The bounds below start from the first ball, so there must be one.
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
  // With 100 balls the limit is 32 * 100 + 4096 = 7296 cells.
  if (cells > std::min(kMostCells, kCellsPerBall * balls + kFewCells)) return false;
  // One empty cell is added on each side, so the neighbours of a used cell also have indexes
  // inside the block. Balls in x cells 4 to 6 give low 3 and size 5, covering 3 to 7.
  for (int a = 0; a < 3; ++a) {
    low_[a] = lo[a] - 1;
    size_[a] = hi[a] - lo[a] + 3;
  }
  // Counts by cell, then each cell's start, then the items in their cells in their own order.
  start_.assign(static_cast<std::size_t>(cells) + 1, 0u);
  auto cellAt = [&](std::size_t i) {
    const std::int64_t x = coords_[i] - low_[0], y = coords_[i + 1] - low_[1],
                       z = coords_[i + 2] - low_[2];
    // x runs fastest, then z, then y: the same order that buildTable sorts its cells into.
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
  // Each start doubles as its cell's write position. Counts 2, 0, 3 give starts 0, 2, 2, which end
  // as 2, 2, 5 and after the shift below read 0, 2, 2, 5.
  for (std::size_t i = 0; i < centres.size(); ++i)
    items_[start_[cellAt(3 * i)]++] = static_cast<std::uint32_t>(i);
  // Each start has moved on to its cell's end, the next cell's start: one place back.
  std::copy_backward(start_.begin(), start_.end() - 1, start_.end());
  start_[0] = 0;
  return true;
}

void BallGrid::buildTable(const std::vector<Vec3>& centres) {
  // Each ball uses at most one cell, so the ball count bounds the cells needed.
  cells_.reset(centres.size());
  highestZ_ = std::numeric_limits<std::int32_t>::min();
  slotOf_.resize(centres.size());
  for (std::size_t i = 0; i < centres.size(); ++i) {
    const std::int32_t* c = &coords_[3 * i];
    highestZ_ = std::max(highestZ_, c[2]);
    const std::uint32_t slot = cells_.findOrAdd(c[0], c[1], c[2]);
    ++cells_[slot].count;
    // Kept so that the last pass needs no second lookup; the sort below reorders only the list of
    // slots, not the cells themselves.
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
    // The count restarts as a write position and is back at its full value once the last pass has
    // filed every ball.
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
  entries_.clear();
  // Stamps are per item index and indexes may now mean other shapes, so stamps and query counter
  // restart together.
  stamp_.assign(bounds.size(), 0u);
  query_ = 0;
  ranges_.resize(6 * bounds.size());
  for (std::size_t i = 0; i < bounds.size(); ++i) {
    std::int32_t* r = &ranges_[6 * i];
    r[0] = cellOf(bounds[i].min.x);
    r[1] = cellOf(bounds[i].min.y);
    r[2] = cellOf(bounds[i].min.z);
    r[3] = cellOf(bounds[i].max.x);
    r[4] = cellOf(bounds[i].max.y);
    r[5] = cellOf(bounds[i].max.z);
  }
  block_ = buildBlock(bounds);
  if (!block_) buildTable(bounds);
}

namespace {

std::int64_t cellsOfRange(const std::int32_t* r) {
  // Both ends are inclusive, hence the + 1: a range of 0 to 1, 0 to 0 and 2 to 4 has 2 * 1 * 3 = 6
  // cells. Widening comes before the subtraction, so far-apart ends do not overflow 32 bits.
  return (std::int64_t{r[3]} - r[0] + 1) * (std::int64_t{r[4]} - r[1] + 1) *
         (std::int64_t{r[5]} - r[2] + 1);
}

}  // namespace

// Rebuilt every step, since kinematic shapes move: a block pays while it has no more cells
// than a few for each filing.
bool ShapeGrid::buildBlock(const std::vector<shapes::Bounds>& bounds) {
  constexpr std::int64_t kCellsPerFiling = 8, kFewCells = 1 << 12;
  std::int32_t lo[3] = {}, hi[3] = {};
  std::int64_t filings = 0;
  bool any = false;
  for (std::size_t i = 0; i < bounds.size(); ++i) {
    const std::int32_t* r = &ranges_[6 * i];
    const std::int64_t span = cellsOfRange(r);
    // Oversized items must not stretch the block, as they are not filed in it.
    if (span > kMaxCellsPerItem) continue;
    filings += span;
    for (int a = 0; a < 3; ++a) {
      lo[a] = any ? std::min(lo[a], r[a]) : r[a];
      hi[a] = any ? std::max(hi[a], r[3 + a]) : r[3 + a];
    }
    any = true;
  }
  if (!any) {
    for (std::uint32_t i = 0; i < bounds.size(); ++i)
      everywhere_.push_back(i);
    return true;
  }
  std::int64_t cells = 1;
  for (int a = 0; a < 3; ++a)
    cells *= std::int64_t{hi[a]} - lo[a] + 1;
  // Refusing must come before anything is added to everywhere_, since buildTable then adds the
  // oversized items itself.
  if (cells > kCellsPerFiling * filings + kFewCells) return false;
  for (int a = 0; a < 3; ++a) {
    // No empty border here, unlike the ball block: only cells from low_ to low_ + size_ - 1 have
    // an index.
    low_[a] = lo[a];
    size_[a] = hi[a] - lo[a] + 1;
  }
  // Cells in z, y, x order; each holds its items in their own order.
  start_.assign(static_cast<std::size_t>(cells) + 1, 0u);
  auto forEachCell = [&](const std::int32_t* r, auto&& f) {
    for (std::int32_t z = r[2]; z <= r[5]; ++z) {
      for (std::int32_t y = r[1]; y <= r[4]; ++y) {
        // low_[0] is already taken off, so the absolute x can be added directly; row alone may be
        // negative.
        const std::int64_t row =
            (std::int64_t{z - low_[2]} * size_[1] + (y - low_[1])) * size_[0] - low_[0];
        for (std::int32_t x = r[0]; x <= r[3]; ++x)
          f(static_cast<std::size_t>(row + x));
      }
    }
  };
  for (std::uint32_t i = 0; i < bounds.size(); ++i) {
    const std::int32_t* r = &ranges_[6 * i];
    if (cellsOfRange(r) > kMaxCellsPerItem) {
      everywhere_.push_back(i);
      continue;
    }
    forEachCell(r, [&](std::size_t c) { ++start_[c]; });
  }
  std::uint32_t at = 0;
  for (std::size_t c = 0; c < static_cast<std::size_t>(cells); ++c) {
    const std::uint32_t count = start_[c];
    start_[c] = at;
    at += count;
  }
  start_.back() = at;
  entries_.resize(at);
  for (std::uint32_t i = 0; i < bounds.size(); ++i) {
    const std::int32_t* r = &ranges_[6 * i];
    // The same test as in the counting pass: filing an item that was not counted would overrun its
    // cells' runs.
    if (cellsOfRange(r) > kMaxCellsPerItem) continue;
    forEachCell(r, [&](std::size_t c) { entries_[start_[c]++] = i; });
  }
  // Each start has moved on to its cell's end, the next cell's start: one place back.
  std::copy_backward(start_.begin(), start_.end() - 1, start_.end());
  start_[0] = 0;
  return true;
}

void ShapeGrid::buildTable(const std::vector<shapes::Bounds>& bounds) {
  filing_.clear();
  // Cells shared by several items are counted once for each, so this is an upper bound on the
  // cells used.
  std::size_t estimate = 0;
  for (std::size_t i = 0; i < bounds.size(); ++i) {
    const std::int64_t span = cellsOfRange(&ranges_[6 * i]);
    if (span <= kMaxCellsPerItem) estimate += static_cast<std::size_t>(span);
  }
  cells_.reset(estimate);
  for (std::uint32_t i = 0; i < bounds.size(); ++i) {
    const std::int32_t* r = &ranges_[6 * i];
    if (cellsOfRange(r) > kMaxCellsPerItem) {
      everywhere_.push_back(i);
      continue;
    }
    for (std::int32_t z = r[2]; z <= r[5]; ++z) {
      for (std::int32_t y = r[1]; y <= r[4]; ++y) {
        for (std::int32_t x = r[0]; x <= r[3]; ++x) {
          const std::uint32_t slot = cells_.findOrAdd(x, y, z);
          ++cells_[slot].count;
          // Remembers each slot and item pair, so that filling needs no second walk over the
          // ranges or lookup.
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
  // Pairs were recorded by rising item index, so each cell lists its items in that order, as in
  // the block.
  for (const auto& [slot, item] : filing_) {
    Cell& c = cells_[slot];
    entries_[c.begin + c.count++] = item;
  }
}

}  // namespace cf
