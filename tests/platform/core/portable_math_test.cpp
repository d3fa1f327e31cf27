// The game's own elementary functions against the C library's, and at the values where a
// careless implementation goes wrong: quadrant edges, zeros of either sign, infinities,
// powers of two, arguments past one turn.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "platform/core/portable_math.h"

namespace {

namespace pm = cf::portable;

/// Distance in units of the last place of `expected`.
double ulps(double got, double expected) {
  // Equal values leave early: this covers matching infinities, whose difference would be NaN, and
  // lets 0 and -0 count as the same.
  if (got == expected) return 0;
  // The unit is the gap to the next double above |expected|. For an expected 1 it is 2^-52, so a
  // result of 1 + 2^-51 is 2 units off.
  const double unit = std::nextafter(std::fabs(expected), INFINITY) - std::fabs(expected);
  return std::fabs(got - expected) / unit;
}

struct Range {
  const char* name;
  std::function<double(double)> ours;
  std::function<double(double)> library;
  double from, to;
  double maxUlps;
};

TEST(PortableMath, StaysWithinAFewUnitsOfTheLastPlaceOfTheLibrary) {
  // tan stops at 1.5, short of its pole near 1.5708, and asin and acos at 0.99, short of the ends
  // where their slope grows without bound. Sine and cosine cover about 12.7 turns, so reducing the
  // argument is tested too.
  const Range ranges[] = {
      {"sin", [](double x) { return pm::sin(x); }, [](double x) { return std::sin(x); }, -40, 40,
       2},
      {"cos", [](double x) { return pm::cos(x); }, [](double x) { return std::cos(x); }, -40, 40,
       2},
      {"tan", [](double x) { return pm::tan(x); }, [](double x) { return std::tan(x); }, -1.5, 1.5,
       4},
      {"atan", [](double x) { return pm::atan(x); }, [](double x) { return std::atan(x); }, -50, 50,
       2},
      {"asin", [](double x) { return pm::asin(x); }, [](double x) { return std::asin(x); }, -0.99,
       0.99, 4},
      {"acos", [](double x) { return pm::acos(x); }, [](double x) { return std::acos(x); }, -0.99,
       0.99, 4},
      {"exp", [](double x) { return pm::exp(x); }, [](double x) { return std::exp(x); }, -30, 30,
       2},
      {"exp2", [](double x) { return pm::exp2(x); }, [](double x) { return std::exp2(x); }, -20, 20,
       4},
      {"log", [](double x) { return pm::log(x); }, [](double x) { return std::log(x); }, 0.001,
       1000, 2},
      {"log2", [](double x) { return pm::log2(x); }, [](double x) { return std::log2(x); }, 0.001,
       1000, 3},
  };
  for (const Range& r : ranges) {
    double worst = 0, at = 0;
    // The count is odd, so in the symmetric ranges the midpoint falls between two samples and x =
    // 0 is not among them.
    const int steps = 20011;
    for (int i = 0; i <= steps; ++i) {
      const double x = r.from + (r.to - r.from) * i / steps;
      const double e = ulps(r.ours(x), r.library(x));
      // Keeping just the largest error gives one failure per function, with the place where it is
      // worst, and not thousands.
      if (e > worst) worst = e, at = x;
    }
    EXPECT_LE(worst, r.maxUlps) << r.name << " at " << at;
  }
}

TEST(PortableMath, Atan2FindsEveryQuadrantAndEdge) {
  const double inf = std::numeric_limits<double>::infinity();
  // Pairs are y first, then x. {0.0, -1} must give pi and {-0.0, -1} minus pi: the sign of the
  // zero picks the side.
  const double cases[][2] = {{1, 1},   {1, -1},   {-1, -1},   {-1, 1},    {0.0, -1},    {-0.0, -1},
                             {0.0, 1}, {-0.0, 1}, {1, 0.0},   {-1, 0.0},  {3, -1e-9},   {-2, 7},
                             {inf, 1}, {1, -inf}, {-1, -inf}, {inf, inf}, {-inf, -inf}, {0.0, 0.0}};
  for (const auto& c : cases) {
    const double got = pm::atan2(c[0], c[1]), expected = std::atan2(c[0], c[1]);
    EXPECT_LE(ulps(got, expected), 2) << "atan2(" << c[0] << ", " << c[1] << ")";
    // ulps calls 0 and -0 equal, so the sign bit is checked apart; {-0.0, 1} must give -0.
    EXPECT_EQ(std::signbit(got), std::signbit(expected)) << "atan2(" << c[0] << ", " << c[1] << ")";
  }
  EXPECT_TRUE(std::isnan(pm::atan2(std::nan(""), 1.0)));
}

TEST(PortableMath, ExactWhereTheAnswerIsExact) {
  EXPECT_EQ(pm::pow(2.0, 10.0), 1024.0);
  EXPECT_EQ(pm::pow(2.0, -3.0), 0.125);
  EXPECT_EQ(pm::pow(-3.0, 3.0), -27.0);
  EXPECT_EQ(pm::pow(7.0, 0.0), 1.0);
  EXPECT_EQ(pm::exp2(-4.0), 0.0625);
  EXPECT_EQ(pm::log2(1024.0), 10.0);
  EXPECT_EQ(pm::exp(0.0), 1.0);
  EXPECT_EQ(pm::log(1.0), 0.0);
  EXPECT_EQ(pm::sin(0.0), 0.0);
  EXPECT_EQ(pm::cos(0.0), 1.0);
  EXPECT_EQ(pm::hypot(3.0, 4.0), 5.0);
  EXPECT_EQ(pm::hypot(-3.0f, 4.0f), 5.0f);
}

TEST(PortableMath, RefusesWhatHasNoValue) {
  EXPECT_TRUE(std::isnan(pm::asin(1.5)));
  EXPECT_TRUE(std::isnan(pm::acos(-1.0001)));
  EXPECT_TRUE(std::isnan(pm::log(-1.0)));
  EXPECT_TRUE(std::isnan(pm::pow(-2.0, 0.5)));
  EXPECT_TRUE(std::isnan(pm::sin(std::numeric_limits<double>::infinity())));
  EXPECT_EQ(pm::log(0.0), -INFINITY);
  // e^1000 is above the largest double, about e^709.8, and e^-1000 is below the smallest, so the
  // results are infinity and zero.
  EXPECT_EQ(pm::exp(1000.0), INFINITY);
  EXPECT_EQ(pm::exp(-1000.0), 0.0);
}

TEST(PortableMath, FloatFormsRoundTheDoubleOnce) {
  for (float x = -7.0f; x < 7.0f; x += 0.0137f) {
    // Exact equality asks the float form to give the double result rounded once; a separate
    // calculation in float could differ in the last bit for some x.
    EXPECT_EQ(pm::sin(x), static_cast<float>(pm::sin(static_cast<double>(x))));
    EXPECT_NEAR(pm::atan2(x, 1.5f), std::atan2(x, 1.5f), 1e-6f);
  }
}

}  // namespace
