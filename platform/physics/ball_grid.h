#pragma once
// The ball solver's broad phase: ball centres sorted into a uniform grid of cubic cells at
// least one ball across, so that touching balls sit in the same or neighbouring cells. Rebuilt
// every step in the order the balls are given, so that every walk is the same from run to run.

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "platform/physics/shape_tests.h"

namespace cf {

class BallGrid {
 public:
  /// Sorts `centres` into cells `cellSize` m across; item i is centres[i].
  void build(const std::vector<Vec3>& centres, float cellSize);

  /// Walks the cells from the lowest (smallest y) up; in each it calls visitItem(i) for its
  /// items, then visitPair(i, j) for their pairs with items in the same or neighbouring cells,
  /// each pair once. Contacts met bottom up carry a pile's weight down in one solver pass.
  template <class VisitItem, class VisitPair>
  void forEachFromBelow(VisitItem&& visitItem, VisitPair&& visitPair) const;
  /// Calls visit(i) for every item in the cells that `bounds` touches.
  template <class Visit>
  void forEachIn(const shapes::Bounds& bounds, Visit&& visit) const;

 private:
  struct Cell {
    std::int32_t x = 0, y = 0, z = 0;
    std::uint32_t begin = 0, count = 0;
    bool used = false;
  };
  static std::uint32_t hash(std::int32_t x, std::int32_t y, std::int32_t z);
  std::int32_t cellOf(float v) const;
  std::uint32_t findOrAdd(std::int32_t x, std::int32_t y, std::int32_t z);
  const Cell* find(std::int32_t x, std::int32_t y, std::int32_t z) const;

  float cellSize_ = 1;
  float inverseCell_ = 1;
  std::uint32_t mask_ = 0;
  std::vector<Cell> table_;            // open addressing, a power of two long
  std::vector<std::uint32_t> order_;   // used cells, in the order they were first met
  std::vector<std::uint32_t> cellOf_;  // by item: its cell in table_
  std::vector<std::uint32_t> items_;   // item indices grouped by cell
};

template <class VisitItem, class VisitPair>
void BallGrid::forEachFromBelow(VisitItem&& visitItem, VisitPair&& visitPair) const {
  // Each cell meets itself and the 13 neighbours ahead of it, so every pair comes up once.
  static constexpr std::int32_t kAhead[13][3] = {
      {1, 0, 0},  {-1, 1, 0}, {0, 1, 0}, {1, 1, 0},  {-1, -1, 1}, {0, -1, 1}, {1, -1, 1},
      {-1, 0, 1}, {0, 0, 1},  {1, 0, 1}, {-1, 1, 1}, {0, 1, 1},   {1, 1, 1}};
  for (std::uint32_t slot : order_) {
    const Cell& c = table_[slot];
    const std::uint32_t* own = items_.data() + c.begin;
    for (std::uint32_t i = 0; i < c.count; ++i)
      visitItem(own[i]);
    for (std::uint32_t i = 0; i < c.count; ++i) {
      for (std::uint32_t j = i + 1; j < c.count; ++j)
        visitPair(own[i], own[j]);
    }
    for (const auto& d : kAhead) {
      const Cell* n = find(c.x + d[0], c.y + d[1], c.z + d[2]);
      if (!n) continue;
      const std::uint32_t* other = items_.data() + n->begin;
      for (std::uint32_t i = 0; i < c.count; ++i) {
        for (std::uint32_t j = 0; j < n->count; ++j)
          visitPair(own[i], other[j]);
      }
    }
  }
}

template <class Visit>
void BallGrid::forEachIn(const shapes::Bounds& b, Visit&& visit) const {
  if (order_.empty()) return;
  const std::int64_t x0 = cellOf(b.min.x) - 1, x1 = cellOf(b.max.x) + 1;
  const std::int64_t y0 = cellOf(b.min.y) - 1, y1 = cellOf(b.max.y) + 1;
  const std::int64_t z0 = cellOf(b.min.z) - 1, z1 = cellOf(b.max.z) + 1;
  const std::int64_t span = (x1 - x0 + 1) * (y1 - y0 + 1) * (z1 - z0 + 1);
  if (span > static_cast<std::int64_t>(order_.size())) {
    // A big box: cheaper to walk the used cells than the box's.
    for (std::uint32_t slot : order_) {
      const Cell& c = table_[slot];
      if (c.x < x0 || c.x > x1 || c.y < y0 || c.y > y1 || c.z < z0 || c.z > z1) continue;
      for (std::uint32_t i = 0; i < c.count; ++i)
        visit(items_[c.begin + i]);
    }
    return;
  }
  for (std::int64_t z = z0; z <= z1; ++z) {
    for (std::int64_t y = y0; y <= y1; ++y) {
      for (std::int64_t x = x0; x <= x1; ++x) {
        const Cell* c = find(static_cast<std::int32_t>(x), static_cast<std::int32_t>(y),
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
  struct Cell {
    std::int32_t x = 0, y = 0, z = 0;
    std::uint32_t begin = 0, count = 0;
    bool used = false;
  };
  std::int32_t cellOf(float v) const;
  std::uint32_t findOrAdd(std::int32_t x, std::int32_t y, std::int32_t z);
  const Cell* find(std::int32_t x, std::int32_t y, std::int32_t z) const;

  float inverseCell_ = 1;
  std::uint32_t mask_ = 0;
  std::vector<Cell> table_;
  std::vector<std::uint32_t> order_;
  std::vector<std::uint32_t> entries_;  // item indices grouped by cell
  std::vector<std::uint32_t> everywhere_;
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
  if (order_.empty()) return;
  const std::int32_t x0 = cellOf(b.min.x), x1 = cellOf(b.max.x);
  const std::int32_t y0 = cellOf(b.min.y), y1 = cellOf(b.max.y);
  const std::int32_t z0 = cellOf(b.min.z), z1 = cellOf(b.max.z);
  const bool single = x0 == x1 && y0 == y1 && z0 == z1;
  for (std::int32_t z = z0; z <= z1; ++z) {
    for (std::int32_t y = y0; y <= y1; ++y) {
      for (std::int32_t x = x0; x <= x1; ++x) {
        const Cell* c = find(x, y, z);
        if (!c) continue;
        for (std::uint32_t i = 0; i < c->count; ++i) {
          const std::uint32_t item = entries_[c->begin + i];
          if (!single) {
            if (stamp_[item] == query_) continue;
            stamp_[item] = query_;
          }
          visit(item);
        }
      }
    }
  }
}

}  // namespace cf
