#pragma once
// The ball solver's broad phase: ball centres sorted into a uniform grid of cubic cells at
// least one ball across, so that touching balls sit in the same or neighbouring cells. Rebuilt
// every step in the order the balls are given, so that every walk is the same from run to run.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include "platform/physics/shape_tests.h"

namespace cf {

/// The cell along one axis of a grid whose cells are 1 / inverseCell m across.
inline std::int32_t cellIndex(float v, float inverseCell) {
  const float c = std::floor(v * inverseCell);
  return static_cast<std::int32_t>(std::clamp(c, -1e9f, 1e9f));
}

/// The used cells of a uniform grid by their integer coordinates: an open-addressing table
/// that keeps the order in which cells were first met. Each cell holds a run of its owner's
/// items. Both grids below are built on it.
class CellTable {
 public:
  struct Cell {
    std::int32_t x = 0, y = 0, z = 0;
    std::uint32_t begin = 0, count = 0;  // the cell's run in the owner's item list
    bool used = false;
  };
  /// Empties the table, with room for at least `cells` cells.
  void reset(std::size_t cells);
  /// The slot of the cell, added (and put last in order()) when new.
  std::uint32_t findOrAdd(std::int32_t x, std::int32_t y, std::int32_t z);
  /// The cell, or nullptr when unused.
  const Cell* find(std::int32_t x, std::int32_t y, std::int32_t z) const;
  Cell& operator[](std::uint32_t slot) { return table_[slot]; }
  const Cell& operator[](std::uint32_t slot) const { return table_[slot]; }
  /// Slots of the used cells, in the order they were first met (the owner may sort them).
  std::vector<std::uint32_t>& order() { return order_; }
  const std::vector<std::uint32_t>& order() const { return order_; }

 private:
  static std::uint32_t hash(std::int32_t x, std::int32_t y, std::int32_t z) {
    return static_cast<std::uint32_t>(x) * 73856093u ^ static_cast<std::uint32_t>(y) * 19349663u ^
           static_cast<std::uint32_t>(z) * 83492791u;
  }

  std::uint32_t mask_ = 0;
  std::vector<Cell> table_;  // a power of two long, at most half used
  std::vector<std::uint32_t> order_;
};

inline std::uint32_t CellTable::findOrAdd(std::int32_t x, std::int32_t y, std::int32_t z) {
  for (std::uint32_t slot = hash(x, y, z) & mask_;; slot = (slot + 1) & mask_) {
    Cell& c = table_[slot];
    if (!c.used) {
      c.used = true;
      c.x = x;
      c.y = y;
      c.z = z;
      order_.push_back(slot);
      return slot;
    }
    if (c.x == x && c.y == y && c.z == z) return slot;
  }
}

inline const CellTable::Cell* CellTable::find(std::int32_t x, std::int32_t y,
                                              std::int32_t z) const {
  for (std::uint32_t slot = hash(x, y, z) & mask_;; slot = (slot + 1) & mask_) {
    const Cell& c = table_[slot];
    if (!c.used) return nullptr;
    if (c.x == x && c.y == y && c.z == z) return &c;
  }
}

class BallGrid {
 public:
  /// Sorts `centres` into cells `cellSize` m across; item i is centres[i].
  void build(const std::vector<Vec3>& centres, float cellSize);

  /// Item indices grouped by cell, the cells in the order forEachFromBelow walks them.
  const std::vector<std::uint32_t>& itemsByCell() const { return items_; }
  /// Walks the cells from the lowest (smallest y) up; in each it calls visitItem(p) for its
  /// items, then visitPair(p, q) for their pairs with items in the same or neighbouring cells,
  /// each pair once. p and q are places in itemsByCell(), so that what the caller keeps of its
  /// items in that order is read in order. Contacts met bottom up carry a pile's weight down in
  /// one solver pass.
  template <class VisitItem, class VisitPair>
  void forEachFromBelow(VisitItem&& visitItem, VisitPair&& visitPair) const;
  /// Calls visit(i) for every item in the cells that `bounds` touches.
  template <class Visit>
  void forEachIn(const shapes::Bounds& bounds, Visit&& visit) const;

 private:
  using Cell = CellTable::Cell;
  std::int32_t cellOf(float v) const { return cellIndex(v, inverseCell_); }
  bool buildBlock(const std::vector<Vec3>& centres);
  void buildTable(const std::vector<Vec3>& centres);
  template <class VisitItem, class VisitPair>
  void walkBlock(VisitItem& visitItem, VisitPair& visitPair) const;
  template <class VisitItem, class VisitPair>
  void walkTable(VisitItem& visitItem, VisitPair& visitPair) const;

  float inverseCell_ = 1;
  std::vector<std::int32_t> coords_;  // by item: x, y, z of its cell
  std::vector<std::uint32_t> items_;  // item indices grouped by cell, cells in walk order

  // Balls that keep close together (the usual case) fill a block of cells stored as one
  // array, with an empty cell all round, so that a neighbour is a fixed step away.
  bool block_ = false;
  std::int32_t low_[3] = {};          // x, y, z of the block's first cell (the empty border)
  std::int32_t size_[3] = {};         // cells along x, y, z, border included
  std::vector<std::uint32_t> start_;  // by block cell, and one past the last: its run in items_
  std::vector<std::uint32_t> used_;   // block cells that hold items, in walk order

  // Balls strewn far apart: only the used cells, in a table.
  std::int32_t highestZ_ = 0;  // of the used cells
  CellTable cells_;
  std::vector<std::uint32_t> slotOf_;  // by item: its cell's slot
};

// Each cell meets itself and the 13 neighbours ahead of it, so every pair comes up once. The
// first four lie in the cell's own z layer.
inline constexpr std::int32_t kCellsAhead[13][3] = {
    {1, 0, 0},  {-1, 1, 0}, {0, 1, 0}, {1, 1, 0},  {-1, -1, 1}, {0, -1, 1}, {1, -1, 1},
    {-1, 0, 1}, {0, 0, 1},  {1, 0, 1}, {-1, 1, 1}, {0, 1, 1},   {1, 1, 1}};

template <class VisitItem, class VisitPair>
void BallGrid::forEachFromBelow(VisitItem&& visitItem, VisitPair&& visitPair) const {
  if (block_) {
    walkBlock(visitItem, visitPair);
  } else {
    walkTable(visitItem, visitPair);
  }
}

template <class VisitItem, class VisitPair>
void BallGrid::walkBlock(VisitItem& visitItem, VisitPair& visitPair) const {
  const std::int64_t nx = size_[0], nz = size_[2];
  std::int64_t ahead[13];
  for (int k = 0; k < 13; ++k)
    ahead[k] = kCellsAhead[k][0] + nx * (kCellsAhead[k][2] + nz * kCellsAhead[k][1]);
  // Balls held in one plane fill one layer of cells: the layers beside it are never looked up.
  const int aheadCount = nz == 3 ? 4 : 13;
  const std::uint32_t* start = start_.data();
  for (std::uint32_t cell : used_) {
    const std::uint32_t own = start[cell], end = start[cell + 1];
    for (std::uint32_t p = own; p < end; ++p)
      visitItem(p);
    for (std::uint32_t p = own; p < end; ++p) {
      for (std::uint32_t q = p + 1; q < end; ++q)
        visitPair(p, q);
    }
    for (int k = 0; k < aheadCount; ++k) {
      const std::size_t n = static_cast<std::size_t>(cell + ahead[k]);
      const std::uint32_t other = start[n], otherEnd = start[n + 1];
      for (std::uint32_t p = own; p < end; ++p) {
        for (std::uint32_t q = other; q < otherEnd; ++q)
          visitPair(p, q);
      }
    }
  }
}

template <class VisitItem, class VisitPair>
void BallGrid::walkTable(VisitItem& visitItem, VisitPair& visitPair) const {
  for (std::uint32_t slot : cells_.order()) {
    const Cell& c = cells_[slot];
    const int aheadCount = c.z < highestZ_ ? 13 : 4;
    const std::uint32_t own = c.begin, end = c.begin + c.count;
    for (std::uint32_t p = own; p < end; ++p)
      visitItem(p);
    for (std::uint32_t p = own; p < end; ++p) {
      for (std::uint32_t q = p + 1; q < end; ++q)
        visitPair(p, q);
    }
    for (int k = 0; k < aheadCount; ++k) {
      const auto& d = kCellsAhead[k];
      const Cell* n = cells_.find(c.x + d[0], c.y + d[1], c.z + d[2]);
      if (!n) continue;
      for (std::uint32_t p = own; p < end; ++p) {
        for (std::uint32_t q = n->begin; q < n->begin + n->count; ++q)
          visitPair(p, q);
      }
    }
  }
}

template <class Visit>
void BallGrid::forEachIn(const shapes::Bounds& b, Visit&& visit) const {
  if (items_.empty()) return;
  std::int64_t x0 = cellOf(b.min.x) - 1, x1 = cellOf(b.max.x) + 1;
  std::int64_t y0 = cellOf(b.min.y) - 1, y1 = cellOf(b.max.y) + 1;
  std::int64_t z0 = cellOf(b.min.z) - 1, z1 = cellOf(b.max.z) + 1;
  const std::int64_t span = (x1 - x0 + 1) * (y1 - y0 + 1) * (z1 - z0 + 1);
  if (block_) {
    if (span > static_cast<std::int64_t>(used_.size())) {
      // A big box: cheaper to walk the used cells than the box's.
      for (std::uint32_t cell : used_) {
        const std::int64_t x = low_[0] + cell % size_[0];
        const std::int64_t z = low_[2] + cell / size_[0] % size_[2];
        const std::int64_t y = low_[1] + cell / size_[0] / size_[2];
        if (x < x0 || x > x1 || y < y0 || y > y1 || z < z0 || z > z1) continue;
        for (std::uint32_t i = start_[cell]; i < start_[cell + 1]; ++i)
          visit(items_[i]);
      }
      return;
    }
    // Outside the block no cell holds anything.
    x0 = std::max<std::int64_t>(x0, low_[0]);
    y0 = std::max<std::int64_t>(y0, low_[1]);
    z0 = std::max<std::int64_t>(z0, low_[2]);
    x1 = std::min<std::int64_t>(x1, std::int64_t{low_[0]} + size_[0] - 1);
    y1 = std::min<std::int64_t>(y1, std::int64_t{low_[1]} + size_[1] - 1);
    z1 = std::min<std::int64_t>(z1, std::int64_t{low_[2]} + size_[2] - 1);
    for (std::int64_t z = z0; z <= z1; ++z) {
      for (std::int64_t y = y0; y <= y1; ++y) {
        const std::int64_t row = ((y - low_[1]) * size_[2] + (z - low_[2])) * size_[0] - low_[0];
        for (std::int64_t x = x0; x <= x1; ++x) {
          const auto cell = static_cast<std::size_t>(row + x);
          for (std::uint32_t i = start_[cell]; i < start_[cell + 1]; ++i)
            visit(items_[i]);
        }
      }
    }
    return;
  }
  const std::vector<std::uint32_t>& order = cells_.order();
  if (span > static_cast<std::int64_t>(order.size())) {
    // A big box: cheaper to walk the used cells than the box's.
    for (std::uint32_t slot : order) {
      const Cell& c = cells_[slot];
      if (c.x < x0 || c.x > x1 || c.y < y0 || c.y > y1 || c.z < z0 || c.z > z1) continue;
      for (std::uint32_t i = 0; i < c.count; ++i)
        visit(items_[c.begin + i]);
    }
    return;
  }
  for (std::int64_t z = z0; z <= z1; ++z) {
    for (std::int64_t y = y0; y <= y1; ++y) {
      for (std::int64_t x = x0; x <= x1; ++x) {
        const Cell* c = cells_.find(static_cast<std::int32_t>(x), static_cast<std::int32_t>(y),
                                    static_cast<std::int32_t>(z));
        if (!c) continue;
        for (std::uint32_t i = 0; i < c->count; ++i)
          visit(items_[c->begin + i]);
      }
    }
  }
}

/// The other shapes (boxes, triggers, shapes of kinematic and dynamic boxes) by the cells
/// their bounds cover, so that each ball meets only the few near it.
class ShapeGrid {
 public:
  /// Files item i under every cell `bounds[i]` covers; very large items are met by every query.
  void build(const std::vector<shapes::Bounds>& bounds, float cellSize);
  /// Calls visit(i) once for every item whose cells meet `bounds` (bounds not tested).
  template <class Visit>
  void forEachNear(const shapes::Bounds& bounds, Visit&& visit);

 private:
  using Cell = CellTable::Cell;
  std::int32_t cellOf(float v) const { return cellIndex(v, inverseCell_); }

  bool buildBlock(const std::vector<shapes::Bounds>& bounds);
  void buildTable(const std::vector<shapes::Bounds>& bounds);

  float inverseCell_ = 1;
  std::vector<std::int32_t> ranges_;    // by item: its lowest and highest cell, x y z x y z
  std::vector<std::uint32_t> entries_;  // item indices grouped by cell
  std::vector<std::uint32_t> everywhere_;
  // Shapes within a modest box (the usual case): its cells as one array, as in the ball grid.
  bool block_ = false;
  std::int32_t low_[3] = {}, size_[3] = {};
  std::vector<std::uint32_t> start_;  // by block cell, and one past the last: its run in entries_
  // Else only the used cells, in a table.
  CellTable cells_;
  std::vector<std::uint32_t> stamp_;  // by item: the query that last met it
  std::uint32_t query_ = 0;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> filing_;  // (cell, item) while building
};

template <class Visit>
void ShapeGrid::forEachNear(const shapes::Bounds& b, Visit&& visit) {
  if (++query_ == 0) {
    std::fill(stamp_.begin(), stamp_.end(), 0u);
    query_ = 1;
  }
  for (std::uint32_t item : everywhere_)
    visit(item);
  if (entries_.empty()) return;
  std::int32_t x0 = cellOf(b.min.x), x1 = cellOf(b.max.x);
  std::int32_t y0 = cellOf(b.min.y), y1 = cellOf(b.max.y);
  std::int32_t z0 = cellOf(b.min.z), z1 = cellOf(b.max.z);
  const bool single = x0 == x1 && y0 == y1 && z0 == z1;
  auto meet = [&](std::uint32_t item) {
    if (!single) {
      if (stamp_[item] == query_) return;
      stamp_[item] = query_;
    }
    visit(item);
  };
  if (block_) {
    x0 = std::max(x0, low_[0]);
    y0 = std::max(y0, low_[1]);
    z0 = std::max(z0, low_[2]);
    x1 = std::min(x1, low_[0] + size_[0] - 1);
    y1 = std::min(y1, low_[1] + size_[1] - 1);
    z1 = std::min(z1, low_[2] + size_[2] - 1);
    for (std::int32_t z = z0; z <= z1; ++z) {
      for (std::int32_t y = y0; y <= y1; ++y) {
        const std::int64_t row =
            (std::int64_t{z - low_[2]} * size_[1] + (y - low_[1])) * size_[0] - low_[0];
        for (std::int32_t x = x0; x <= x1; ++x) {
          const auto cell = static_cast<std::size_t>(row + x);
          for (std::uint32_t i = start_[cell]; i < start_[cell + 1]; ++i)
            meet(entries_[i]);
        }
      }
    }
    return;
  }
  for (std::int32_t z = z0; z <= z1; ++z) {
    for (std::int32_t y = y0; y <= y1; ++y) {
      for (std::int32_t x = x0; x <= x1; ++x) {
        const Cell* c = cells_.find(x, y, z);
        if (!c) continue;
        for (std::uint32_t i = 0; i < c->count; ++i)
          meet(entries_[c->begin + i]);
      }
    }
  }
}

}  // namespace cf
