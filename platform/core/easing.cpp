/*
 * Evaluates tween curves and looks them up by name. One switch turns a clamped time share into a
 * share of change, and a single name table serves both the lookup and the message text, so a name
 * added there reaches both.
 */
#include "platform/core/easing.h"

#include <algorithm>
#include <cmath>

#include "platform/core/math.h"
#include "platform/core/portable_math.h"

namespace cf {

namespace {
// Four arcs of the same parabola, each shifted to its own low point and lifted so that neighbours
// meet at 1. Since 2.75 squared is 7.5625, the first arc reaches 1 at t = 1/2.75.
float outBounce(float t) {
  constexpr float n = 7.5625f, d = 2.75f;
  if (t < 1 / d) return n * t * t;
  if (t < 2 / d) {
    t -= 1.5f / d;
    return n * t * t + 0.75f;
  }
  if (t < 2.5f / d) {
    t -= 2.25f / d;
    return n * t * t + 0.9375f;
  }
  t -= 2.625f / d;
  return n * t * t + 0.984375f;
}
}  // namespace

float ease(Ease curve, float t) {
  t = std::clamp(t, 0.0f, 1.0f);
  switch (curve) {
    case Ease::Linear:
      return t;
    case Ease::InQuad:
      return t * t;
    case Ease::OutQuad:
      return 1 - (1 - t) * (1 - t);
    case Ease::InOutQuad:
      return t < 0.5f ? 2 * t * t : 1 - portable::pow(-2 * t + 2, 2.0f) / 2;
    case Ease::InQuart:
      return t * t * t * t;
    case Ease::OutQuart:
      return 1 - portable::pow(1 - t, 4.0f);
    case Ease::InExpo:
      // Zero is special-cased because 2^-10 is about 0.001, which would make the tween start with
      // a small jump.
      return t <= 0 ? 0 : (t >= 1 ? 1 : portable::pow(2.0f, 10 * t - 10));
    case Ease::OutSine:
      return portable::sin(t * kPi / 2);
    case Ease::OutElastic: {
      if (t <= 0) return 0;
      // Without this the formula would end near 1.0005. In between the curve overshoots: t = 0.15
      // gives about 1.35.
      if (t >= 1) return 1;
      constexpr float c4 = 2 * kPi / 3;
      return portable::pow(2.0f, -10 * t) * portable::sin((t * 10 - 0.75f) * c4) + 1;
    }
    case Ease::OutBounce:
      return outBounce(t);
  }
  return t;
}

const std::vector<std::pair<std::string, Ease>>& easeNames() {
  static const std::vector<std::pair<std::string, Ease>> kNames = {
      {"linear", Ease::Linear},       {"inQuad", Ease::InQuad},   {"outQuad", Ease::OutQuad},
      {"inOutQuad", Ease::InOutQuad}, {"inQuart", Ease::InQuart}, {"outQuart", Ease::OutQuart},
      {"inExpo", Ease::InExpo},       {"outSine", Ease::OutSine}, {"outElastic", Ease::OutElastic},
      {"outBounce", Ease::OutBounce},
  };
  return kNames;
}

bool easeFromName(std::string_view name, Ease& out) {
  for (const auto& [n, curve] : easeNames()) {
    // The match is exact and case-sensitive; on failure `out` keeps its old value.
    if (n == name) {
      out = curve;
      return true;
    }
  }
  return false;
}

std::string easeNameList() {
  const auto& names = easeNames();
  std::string list;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0) list += i + 1 == names.size() ? " or " : ", ";
    list += names[i].first;
  }
  return list;
}

}  // namespace cf
