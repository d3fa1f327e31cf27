#pragma once
// The run trace: one JSON object per line for each thing a player or the studio would care
// about (a stage laid out, a notification raised, a screen shown, an analytics call, a save),
// stamped with the frame number and game time. Same seed, saved state and input give the same
// trace byte for byte, so floats are written with a fixed number of decimals.

#include <cstdint>
#include <initializer_list>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace cf {

class World;

using TraceValue = std::variant<bool, int, double, std::string, std::vector<int>>;

struct TraceField {
  std::string_view key;
  TraceValue value;
};

class Trace {
 public:
  /// Writes to `out` (not owned); lines are also kept in memory when `keepLines` is set.
  Trace(const World& world, std::ostream* out, bool keepLines = false);

  void event(std::string_view kind, std::initializer_list<TraceField> fields = {});
  /// The same with fields gathered at run time (their keys must outlive the call).
  void event(std::string_view kind, std::span<const TraceField> fields);
  const std::vector<std::string>& lines() const { return lines_; }

 private:
  const World& world_;
  std::ostream* out_;
  bool keepLines_;
  std::vector<std::string> lines_;
};

/// Writes an event to the world's trace, if it has one.
void trace(const World& world, std::string_view kind,
           std::initializer_list<TraceField> fields = {});
/// The same with fields gathered at run time.
void trace(const World& world, std::string_view kind, std::span<const TraceField> fields);

/// `text` as a JSON string literal.
std::string jsonQuote(std::string_view text);

}  // namespace cf
