#include "platform/physics/ball_grid.h"

#include <algorithm>
#include <cmath>

namespace cf {

void BallGrid::build(const std::vector<Vec3>& centres, float cellSize) {
  cellSize_ = cellSize;
  inverseCell_ = 1 / cellSize;
  std::uint32_t size = 64;
  while (size < 2 * centres.size())
    size *= 2;
  if (table_.size() != size) {
    table_.assign(size, Cell{});
  } else {
    for (std::uint32_t slot : order_)
      table_[slot] = Cell{};
  }
  mask_ = size - 1;
  order_.clear();
  cellOf_.resize(centres.size());
  for (std::size_t i = 0; i < centres.size(); ++i) {
    const Vec3 p = centres[i];
    const std::uint32_t slot = findOrAdd(cellOf(p.x), cellOf(p.y), cellOf(p.z));
    ++table_[slot].count;
    cellOf_[i] = slot;
  }
  std::sort(order_.begin(), order_.end(), [this](std::uint32_t a, std::uint32_t b) {
    const Cell& ca = table_[a];
    const Cell& cb = table_[b];
    if (ca.y != cb.y) return ca.y < cb.y;
    if (ca.z != cb.z) return ca.z < cb.z;
    return ca.x < cb.x;
  });
  std::uint32_t at = 0;
  for (std::uint32_t slot : order_) {
    table_[slot].begin = at;
    at += table_[slot].count;
    table_[slot].count = 0;
  }
  items_.resize(centres.size());
  for (std::size_t i = 0; i < centres.size(); ++i) {
    Cell& c = table_[cellOf_[i]];
    items_[c.begin + c.count++] = static_cast<std::uint32_t>(i);
  }
}

namespace {
std::uint32_t cellHash(std::int32_t x, std::int32_t y, std::int32_t z) {
  return static_cast<std::uint32_t>(x) * 73856093u ^ static_cast<std::uint32_t>(y) * 19349663u ^
         static_cast<std::uint32_t>(z) * 83492791u;
}
}  // namespace

std::uint32_t BallGrid::hash(std::int32_t x, std::int32_t y, std::int32_t z) {
  return cellHash(x, y, z);
}

std::int32_t BallGrid::cellOf(float v) const {
  const float c = std::floor(v * inverseCell_);
  return static_cast<std::int32_t>(std::clamp(c, -1e9f, 1e9f));
}

std::uint32_t BallGrid::findOrAdd(std::int32_t x, std::int32_t y, std::int32_t z) {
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

const BallGrid::Cell* BallGrid::find(std::int32_t x, std::int32_t y, std::int32_t z) const {
  for (std::uint32_t slot = hash(x, y, z) & mask_;; slot = (slot + 1) & mask_) {
    const Cell& c = table_[slot];
    if (!c.used) return nullptr;
    if (c.x == x && c.y == y && c.z == z) return &c;
  }
}

namespace {
// Items covering more cells than this are met by every query instead.
constexpr std::int64_t kMaxCellsPerItem = 4096;
}  // namespace

std::int32_t ShapeGrid::cellOf(float v) const {
  const float c = std::floor(v * inverseCell_);
  return static_cast<std::int32_t>(std::clamp(c, -1e9f, 1e9f));
}

void ShapeGrid::build(const std::vector<shapes::Bounds>& bounds, float cellSize) {
  inverseCell_ = 1 / cellSize;
  for (std::uint32_t slot : order_)
    table_[slot] = Cell{};
  order_.clear();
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
  std::uint32_t size = 64;
  while (size < 2 * estimate)
    size *= 2;
  if (table_.size() < size) table_.assign(size, Cell{});
  mask_ = static_cast<std::uint32_t>(table_.size() - 1);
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
          const std::uint32_t slot = findOrAdd(x, y, z);
          ++table_[slot].count;
          filing_.push_back({slot, i});
        }
      }
    }
  }
  std::uint32_t at = 0;
  for (std::uint32_t slot : order_) {
    table_[slot].begin = at;
    at += table_[slot].count;
    table_[slot].count = 0;
  }
  entries_.resize(filing_.size());
  for (const auto& [slot, item] : filing_) {
    Cell& c = table_[slot];
    entries_[c.begin + c.count++] = item;
  }
}

std::uint32_t ShapeGrid::findOrAdd(std::int32_t x, std::int32_t y, std::int32_t z) {
  for (std::uint32_t slot = cellHash(x, y, z) & mask_;; slot = (slot + 1) & mask_) {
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

const ShapeGrid::Cell* ShapeGrid::find(std::int32_t x, std::int32_t y, std::int32_t z) const {
  for (std::uint32_t slot = cellHash(x, y, z) & mask_;; slot = (slot + 1) & mask_) {
    const Cell& c = table_[slot];
    if (!c.used) return nullptr;
    if (c.x == x && c.y == y && c.z == z) return &c;
  }
}

}  // namespace cf
