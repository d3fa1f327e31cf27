// Reading and writing floating-point text the same way on every platform: the browser build's
// library lacks the standard's floating-point from_chars, and a scene file read there must give
// the same numbers, refusals and ends of text as on the desktop.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "platform/core/float_chars.h"

namespace {

struct ReadCase {
  const char* text;
  std::size_t consumed;  // characters taken
  std::errc error;
  double value;  // what the target holds after the read (it starts at -7)
};

TEST(FloatChars, ReadsAsFromCharsDoes) {
  const ReadCase cases[] = {
      {"0", 1, std::errc(), 0},
      {"-2.5", 4, std::errc(), -2.5},
      {"1.5e+3x", 6, std::errc(), 1500},
      {".5", 2, std::errc(), 0.5},
      {"5.", 2, std::errc(), 5},
      {"1e", 1, std::errc(), 1},  // an exponent without digits is not part of the number
      {"2e-", 1, std::errc(), 2},
      {"0x10", 1, std::errc(), 0},                       // no hexadecimal in the general format
      {"1e400", 5, std::errc::result_out_of_range, -7},  // out of range: target untouched
      {"+1", 0, std::errc::invalid_argument, -7},
      {" 1", 0, std::errc::invalid_argument, -7},
      {"-", 0, std::errc::invalid_argument, -7},
      {".", 0, std::errc::invalid_argument, -7},
      {"", 0, std::errc::invalid_argument, -7},
      {"e5", 0, std::errc::invalid_argument, -7},
      {"inf", 3, std::errc(), INFINITY},
      {"-Infinity", 9, std::errc(), -INFINITY},
  };
  for (const ReadCase& c : cases) {
    double value = -7;
    const char* first = c.text;
    auto [end, error] = cf::fromChars(first, first + std::strlen(first), value);
    EXPECT_EQ(static_cast<std::size_t>(end - first), c.consumed) << c.text;
    EXPECT_EQ(error, c.error) << c.text;
    EXPECT_EQ(value, c.value) << c.text;
  }
}

TEST(FloatChars, ReadsNotANumber) {
  double value = 0;
  const char text[] = "nan(1)x";
  auto [end, error] = cf::fromChars(text, text + 7, value);
  EXPECT_EQ(error, std::errc());
  EXPECT_EQ(end, text + 6);
  EXPECT_TRUE(std::isnan(value));
}

TEST(FloatChars, WritesTheShortestTextThatReadsBack) {
  const std::pair<float, const char*> cases[] = {
      {0.1f, "0.1"},
      {1.0f, "1"},
      {-2.5f, "-2.5"},
      {1.0f / 3.0f, "0.33333334"},
      {3.4028235e38f, "3.4028235e+38"},
      {16777216.0f, "16777216"},
      {0.0f, "0"},
  };
  for (auto [value, text] : cases) {
    char out[32];
    auto [end, error] = cf::toChars(out, out + sizeof out, value);
    EXPECT_EQ(error, std::errc()) << text;
    EXPECT_EQ(std::string(out, end), text);
  }
  char tiny[2];
  EXPECT_EQ(cf::toChars(tiny, tiny + 2, 0.125f).ec, std::errc::value_too_large);
}

}  // namespace
