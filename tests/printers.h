#pragma once
// How GoogleTest prints the engine's value types in failures and parameterised case values:
// "(1, 2.5, 0)" instead of the bytes of the object.

#include <ostream>

#include "platform/core/math.h"

namespace cf {

inline void PrintTo(Vec2 v, std::ostream* os) {
  *os << "(" << v.x << ", " << v.y << ")";
}
inline void PrintTo(Vec3 v, std::ostream* os) {
  *os << "(" << v.x << ", " << v.y << ", " << v.z << ")";
}
inline void PrintTo(Quat q, std::ostream* os) {
  *os << "quat(" << q.x << ", " << q.y << ", " << q.z << ", " << q.w << ")";
}
inline void PrintTo(Color c, std::ostream* os) {
  *os << "rgba(" << c.r << ", " << c.g << ", " << c.b << ", " << c.a << ")";
}

}  // namespace cf
