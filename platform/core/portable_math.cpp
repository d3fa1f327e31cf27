/*
 * Approximates elementary functions with polynomials on short ranges. A typical call settles
 * special inputs first, shrinks the argument, evaluates a polynomial and undoes the shrinking.
 * sin, cos and tan share a quarter-turn reduction and two kernels; asin and acos go through atan2,
 * which rests on atan; pow combines exp and log unless the exponent is a small whole number. No
 * state is kept between calls. Regrouping a sum, even where algebra calls it equal, can change the
 * last bits.
 */
#include "platform/core/portable_math.h"

#include <cmath>
#include <limits>

// Only + - * / and sqrt below (and exact operations: comparisons, ldexp, frexp, floor,
// nearbyint), each rounded as IEEE 754 says; the build contracts no multiply-add.

namespace cf::portable {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kPi = 3.14159265358979311600e+00;
constexpr double kHalfPi = 1.57079632679489655800e+00;
constexpr double kHalfPiLo = 6.12323399573676603587e-17;

// pi/2 in two parts: the first has 33 significant bits, so n times it is exact for the n that
// arguments below about a million need; the second holds the rest.
constexpr double kPio2_1 = 1.57079632673412561417e+00;
constexpr double kPio2_1t = 6.07710050650619224932e-11;
constexpr double kTwoOverPi = 6.36619772367581382433e-01;

/// sin on [-pi/4, pi/4].
double kernelSin(double x) {
  constexpr double S1 = -1.66666666666666324348e-01, S2 = 8.33333333332248946124e-03,
                   S3 = -1.98412698298579493134e-04, S4 = 2.75573137070700676789e-06,
                   S5 = -2.50507602534068634195e-08, S6 = 1.58969099521155010221e-10;
  const double z = x * x;
  const double r = S2 + z * (S3 + z * (S4 + z * (S5 + z * S6)));
  return x + x * z * (S1 + z * r);
}

/// cos on [-pi/4, pi/4].
double kernelCos(double x) {
  constexpr double C1 = 4.16666666666666019037e-02, C2 = -1.38888888888741095749e-03,
                   C3 = 2.48015872894767294178e-05, C4 = -2.75573143513906633035e-07,
                   C5 = 2.08757232129817482790e-09, C6 = -1.13596475577881948265e-11;
  const double z = x * x;
  const double r = z * z * (C1 + z * (C2 + z * (C3 + z * (C4 + z * (C5 + z * C6)))));
  const double hz = 0.5 * z;
  const double w = 1.0 - hz;
  // 1 - hz rounds, and (1 - w) - hz recovers what that rounding lost. In algebra the term is zero,
  // so it must stay as written.
  return w + (((1.0 - w) - hz) + r);
}

/// x - n * pi/2 with n the nearest whole number to x * 2/pi; returns n's last two bits.
int reduceQuarterTurns(double x, double& r) {
  const double n = std::nearbyint(x * kTwoOverPi);
  // The large part goes first: x and n * kPio2_1 are close, so little is lost before the small
  // remainder comes off. For x = 2, n is 1 and r about 0.4292.
  r = (x - n * kPio2_1) - n * kPio2_1t;
  // Masking works for negative n too: -1 becomes 3, just as 5 becomes 1.
  return static_cast<int>(static_cast<long long>(n) & 3);
}

}  // namespace

double sin(double x) {
  if (!std::isfinite(x)) return kNaN;
  if (std::fabs(x) < 0.7853981633974483) return kernelSin(x);
  double r = 0;
  // Successive quarter turns run through sin, cos, -sin, -cos. For x = 2 the quarter is 1, so the
  // result is cos(0.4292), about 0.909.
  switch (reduceQuarterTurns(x, r)) {
    case 0:
      return kernelSin(r);
    case 1:
      return kernelCos(r);
    case 2:
      return -kernelSin(r);
    default:
      return -kernelCos(r);
  }
}

double cos(double x) {
  if (!std::isfinite(x)) return kNaN;
  if (std::fabs(x) < 0.7853981633974483) return kernelCos(x);
  double r = 0;
  switch (reduceQuarterTurns(x, r)) {
    case 0:
      return kernelCos(r);
    case 1:
      return -kernelSin(r);
    case 2:
      return -kernelCos(r);
    default:
      return kernelSin(r);
  }
}

double tan(double x) {
  if (!std::isfinite(x)) return kNaN;
  double r = x;
  int quarter = std::fabs(x) < 0.7853981633974483 ? 0 : reduceQuarterTurns(x, r);
  const double s = kernelSin(r), c = kernelCos(r);
  // An odd quarter swaps sine and cosine and flips one sign: tan(r + pi/2) is -cos(r) / sin(r).
  return (quarter & 1) ? -c / s : s / c;
}

double atan(double x) {
  static constexpr double kAtanHi[] = {4.63647609000806093515e-01, 7.85398163397448278999e-01,
                                       9.82793723247329054082e-01, 1.57079632679489655800e+00};
  static constexpr double kAtanLo[] = {2.26987774529616870924e-17, 3.06161699786838301793e-17,
                                       1.39033110312309984516e-17, 6.12323399573676603587e-17};
  static constexpr double aT[] = {
      3.33333333333329318027e-01,  -1.99999999998764832476e-01, 1.42857142725034663711e-01,
      -1.11111104054623557880e-01, 9.09088713343650656196e-02,  -7.69187620504482999495e-02,
      6.66107313738753120669e-02,  -5.83357013379057348645e-02, 4.97687799461593236017e-02,
      -3.65315727442169155270e-02, 1.62858201153657823623e-02};
  if (std::isnan(x)) return x;
  const bool negative = std::signbit(x);
  double a = std::fabs(x);
  if (a > 1e17) return negative ? -kHalfPi : kHalfPi;
  int id = -1;
  // From here up, atan(a) = atan(c) + atan((a - c) / (1 + c * a)) with c = 0.5, 1, 1.5 or
  // infinity, which keeps the polynomial's argument small. The two tables hold atan(c) in a high
  // and a low part. For a = 1, id is 1, the new a is 0 and the result is pi/4.
  if (a >= 0.4375) {
    if (a < 0.6875) {
      id = 0;
      a = (2.0 * a - 1.0) / (2.0 + a);
    } else if (a < 1.1875) {
      id = 1;
      a = (a - 1.0) / (a + 1.0);
    } else if (a < 2.4375) {
      id = 2;
      a = (a - 1.5) / (1.0 + 1.5 * a);
    } else {
      id = 3;
      a = -1.0 / a;
    }
  }
  const double z = a * a, w = z * z;
  const double s1 =
      z * (aT[0] + w * (aT[2] + w * (aT[4] + w * (aT[6] + w * (aT[8] + w * aT[10])))));
  const double s2 = w * (aT[1] + w * (aT[3] + w * (aT[5] + w * (aT[7] + w * aT[9]))));
  double result = 0;
  if (id < 0) {
    result = a - a * (s1 + s2);
  } else {
    result = kAtanHi[id] - ((a * (s1 + s2) - kAtanLo[id]) - a);
  }
  return negative ? -result : result;
}

double atan2(double y, double x) {
  if (std::isnan(x) || std::isnan(y)) return kNaN;
  if (y == 0) {
    // The sign of a zero x counts: atan2(+0, -0) is pi, while atan2(+0, +0) is +0.
    if (std::signbit(x)) return std::signbit(y) ? -kPi : kPi;
    return y;  // +0 or -0
  }
  if (x == 0) return y > 0 ? kHalfPi : -kHalfPi;
  if (std::isinf(x)) {
    if (std::isinf(y)) {
      const double quarter = 0.7853981633974483;
      const double angle = x > 0 ? quarter : 3 * quarter;
      return y > 0 ? angle : -angle;
    }
    if (x > 0) return y > 0 ? 0.0 : -0.0;
    return y > 0 ? kPi : -kPi;
  }
  if (std::isinf(y)) return y > 0 ? kHalfPi : -kHalfPi;
  const double base = atan(std::fabs(y / x));
  // With x negative the angle is pi minus base, and kHalfPiLo * 2 restores the part of pi that kPi
  // drops. For y = 1, x = -1, base is pi/4 and the angle 3pi/4.
  double angle = x > 0 ? base : (kPi - (base - kHalfPiLo * 2));
  return y > 0 ? angle : -angle;
}

double asin(double x) {
  // The negated <= also catches NaN, which fails the comparison.
  if (!(std::fabs(x) <= 1)) return kNaN;
  // The factored form keeps its precision near |x| = 1, where 1 - x * x would cancel. At x = 1 the
  // root is 0 and atan2 gives pi/2.
  return atan2(x, std::sqrt((1.0 - x) * (1.0 + x)));
}

double acos(double x) {
  if (!(std::fabs(x) <= 1)) return kNaN;
  return atan2(std::sqrt((1.0 - x) * (1.0 + x)), x);
}

double exp(double x) {
  constexpr double kLn2Hi = 6.93147180369123816490e-01, kLn2Lo = 1.90821492927058770002e-10;
  constexpr double kInvLn2 = 1.44269504088896338700e+00;
  constexpr double P1 = 1.66666666666666019037e-01, P2 = -2.77777777770155933842e-03,
                   P3 = 6.61375632143793436117e-05, P4 = -1.65339022054652515390e-06,
                   P5 = 4.13813679705723846039e-08;
  if (std::isnan(x)) return x;
  if (x > 709.782712893384) return kInf;
  if (x < -745.1332191019412) return 0.0;
  // Splits x into k * ln 2 + r with |r| at most about 0.347, so e^x is 2^k * e^r. For x = 1, k is
  // 1, r about 0.307 and y about 1.359, doubled to 2.718.
  const double k = std::nearbyint(x * kInvLn2);
  const double hi = x - k * kLn2Hi, lo = k * kLn2Lo;
  const double r = hi - lo;
  const double t = r * r;
  const double c = r - t * (P1 + t * (P2 + t * (P3 + t * (P4 + t * P5))));
  // Takes hi and lo separately, not just r, to recover the rounding in hi - lo.
  const double y = 1.0 - ((lo - (r * c) / (2.0 - c)) - hi);
  return std::ldexp(y, static_cast<int>(k));
}

double exp2(double x) {
  if (std::isnan(x)) return x;
  if (x > 1024) return kInf;
  if (x < -1075) return 0.0;
  // The whole part scales exactly; only the fraction goes through exp.
  const double whole = std::nearbyint(x);
  return std::ldexp(exp((x - whole) * 6.93147180559945286227e-01), static_cast<int>(whole));
}

double log(double x) {
  constexpr double kLn2Hi = 6.93147180369123816490e-01, kLn2Lo = 1.90821492927058770002e-10;
  constexpr double Lg1 = 6.666666666666735130e-01, Lg2 = 3.999999999940941908e-01,
                   Lg3 = 2.857142874366239149e-01, Lg4 = 2.222219843214978396e-01,
                   Lg5 = 1.818357216161805012e-01, Lg6 = 1.531383769920937332e-01,
                   Lg7 = 1.479819860511658591e-01;
  if (std::isnan(x) || x < 0) return kNaN;
  if (x == 0) return -kInf;
  if (std::isinf(x)) return x;
  int e = 0;
  double m = std::frexp(x, &e);  // x = m * 2^e, m in [0.5, 1)
  // Centres m around 1, so that inputs just below and just above 1 both get e = 0 and nothing
  // cancels against k * ln 2. For x = 8, frexp gives 0.5 and 4, which become 1 and 3.
  if (m < 0.70710678118654752440) {
    m *= 2;
    --e;
  }
  const double f = m - 1.0;
  const double k = e;
  const double s = f / (2.0 + f);
  const double z = s * s, w = z * z;
  const double t1 = w * (Lg2 + w * (Lg4 + w * Lg6));
  const double t2 = z * (Lg1 + w * (Lg3 + w * (Lg5 + w * Lg7)));
  const double R = t2 + t1;
  const double hfsq = 0.5 * f * f;
  return k * kLn2Hi - ((hfsq - (s * (hfsq + R) + k * kLn2Lo)) - f);
}

double log2(double x) {
  if (x > 0 && std::isfinite(x)) {
    int e = 0;
    if (std::frexp(x, &e) == 0.5) return e - 1;  // powers of two are exact
  }
  return log(x) * 1.44269504088896338700e+00;
}

double pow(double x, double y) {
  // Tested before NaN, so a zero exponent gives 1 whatever x is.
  if (y == 0) return 1.0;
  if (std::isnan(x) || std::isnan(y)) return kNaN;
  const bool whole = y == std::floor(y) && std::fabs(y) < 9007199254740992.0;
  if (whole && std::fabs(y) <= 64) {
    // By squaring: exact where the result fits, the same bits everywhere.
    double base = y < 0 ? 1.0 / x : x, result = 1.0;
    for (long long n = static_cast<long long>(std::fabs(y)); n > 0; n >>= 1) {
      if (n & 1) result *= base;
      base *= base;
    }
    return result;
  }
  if (x == 0) return y > 0 ? 0.0 : kInf;
  if (x < 0) {
    if (!whole) return kNaN;
    const double magnitude = exp(y * log(-x));
    return std::fmod(y, 2.0) != 0 ? -magnitude : magnitude;
  }
  return exp(y * log(x));
}

double hypot(double x, double y) {
  x = std::fabs(x);
  y = std::fabs(y);
  if (std::isinf(x) || std::isinf(y)) return kInf;
  const double big = x > y ? x : y, small = x > y ? y : x;
  if (big == 0) return 0;
  // Dividing by the larger side keeps the squares from overflowing: 3e200 and 4e200 give ratio
  // 0.75 and 4e200 * 1.25 = 5e200.
  const double ratio = small / big;
  return big * std::sqrt(1.0 + ratio * ratio);
}

}  // namespace cf::portable
