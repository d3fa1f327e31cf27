#pragma once
// Easing curves: map the share of a tween's time (0..1) to the share of its change.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace cf {

enum class Ease {
  Linear,
  InQuad,
  OutQuad,
  InOutQuad,
  InQuart,
  OutQuart,
  InExpo,
  OutSine,
  OutElastic,
  OutBounce,
};

/// The curve a tween uses when none is given: out-quad, a gentle slow-down that suits most UI
/// and object moves.
inline constexpr Ease kDefaultEase = Ease::OutQuad;

/// The standard easing equations; `t` is clamped to 0..1, and every curve gives 0 at 0 and 1 at 1.
float ease(Ease curve, float t);

/// The curves by the names scene and course files give them ("linear", "inExpo", "outBounce", ...).
const std::vector<std::pair<std::string, Ease>>& easeNames();

/// Curve by name, one of easeNames(); false when unknown.
bool easeFromName(std::string_view name, Ease& out);

/// The names of easeNames() as a list for a message: "linear, inQuad, ... or outBounce".
std::string easeNameList();

}  // namespace cf
