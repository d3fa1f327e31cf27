/*
 * Converts between floating-point numbers and text, through the standard library where it has
 * these forms and through the C library otherwise. The fallback reader first finds where the
 * number ends by its own scan, then hands just that slice to strtod. The fallback writers print
 * with more and more digits until the text reads back as the same value.
 */
#include "platform/core/float_chars.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <system_error>

namespace cf {

#if defined(__cpp_lib_to_chars) || (defined(__GLIBCXX__) && _GLIBCXX_RELEASE >= 11)

std::from_chars_result fromChars(const char* first, const char* last, double& value) {
  return std::from_chars(first, last, value);
}

std::to_chars_result toChars(char* first, char* last, float value) {
  return std::to_chars(first, last, value);
}

std::to_chars_result toChars(char* first, char* last, double value) {
  // The format is named because without one to_chars picks whichever of the fixed and exponent
  // forms is shorter.
  return std::to_chars(first, last, value, std::chars_format::general);
}

#else

namespace {

// `word` must be lower case, since only the text is folded: "INF" matches "inf". The length test
// comes first so that nothing at or past `last` is read.
bool startsWithWord(const char* p, const char* last, const char* word) {
  std::size_t n = std::strlen(word);
  if (static_cast<std::size_t>(last - p) < n) return false;
  for (std::size_t i = 0; i < n; ++i) {
    if (std::tolower(static_cast<unsigned char>(p[i])) != word[i]) return false;
  }
  return true;
}

const char* skipDigits(const char* p, const char* last) {
  while (p < last && *p >= '0' && *p <= '9')
    ++p;
  return p;
}

/// The end of the longest prefix that from_chars would take as a number; `first` for none.
const char* numberEnd(const char* first, const char* last) {
  const char* p = first;
  if (p < last && *p == '-') ++p;
  // The longer word is tried first; "inf" would also match here and end the number after three
  // characters.
  if (startsWithWord(p, last, "infinity")) return p + 8;
  if (startsWithWord(p, last, "inf")) return p + 3;
  if (startsWithWord(p, last, "nan")) {
    p += 3;
    // "nan(chars)" takes the parenthesised part only when it closes.
    if (p < last && *p == '(') {
      const char* q = p + 1;
      while (q < last && (std::isalnum(static_cast<unsigned char>(*q)) || *q == '_'))
        ++q;
      if (q < last && *q == ')') return q + 1;
    }
    return p;
  }
  const char* intEnd = skipDigits(p, last);
  const char* end = intEnd;
  bool digits = intEnd > p;
  if (end < last && *end == '.') {
    const char* fracEnd = skipDigits(end + 1, last);
    // Digits on either side of the point are enough: "5." and ".5" are numbers, "." is not.
    digits = digits || fracEnd > end + 1;
    end = fracEnd;
  }
  if (!digits) return first;
  if (end < last && (*end == 'e' || *end == 'E')) {
    const char* q = end + 1;
    if (q < last && (*q == '+' || *q == '-')) ++q;
    const char* expEnd = skipDigits(q, last);
    // An exponent counts only with at least one digit, so "2e+" ends after the 2.
    if (expEnd > q) end = expEnd;
  }
  return end;
}

}  // namespace

std::from_chars_result fromChars(const char* first, const char* last, double& value) {
  const char* end = numberEnd(first, last);
  if (end == first) return {first, std::errc::invalid_argument};
  // The copy supplies the terminator strtod needs and hides what follows: of "0x10" it sees only
  // "0", not a hexadecimal number.
  std::string text(first, end);
  // strtod sets errno on a range error but does not clear it on success, so an old ERANGE would
  // look like a failure.
  errno = 0;
  double d = std::strtod(text.c_str(), nullptr);
  if (errno == ERANGE) return {end, std::errc::result_out_of_range};
  value = d;
  return {end, std::errc()};
}

std::to_chars_result toChars(char* first, char* last, float value) {
  char text[32];
  int length = 0;
  // Nine significant digits bring back any finite float, so the loop ends with a faithful text.
  // NaN never equals itself and needs the second test to stop.
  for (int digits = 1; digits <= 9; ++digits) {
    length = std::snprintf(text, sizeof text, "%.*g", digits, static_cast<double>(value));
    if (std::strtof(text, nullptr) == value || value != value) break;
  }
  // An exact fit is accepted, as no terminator is written; when the text is too long the buffer
  // stays untouched.
  if (length < 0 || length > last - first) return {last, std::errc::value_too_large};
  std::memcpy(first, text, static_cast<std::size_t>(length));
  return {first + length, std::errc()};
}

std::to_chars_result toChars(char* first, char* last, double value) {
  char text[40];
  int length = 0;
  // Whole numbers below 1e17 are written out in full, as the general format does.
  const double size = std::fabs(value);
  // Starting at the count of whole digits keeps %g out of exponent form: 1500 starts at 4 and
  // prints "1500", where two digits would give "1.5e+03".
  int fewest = 1;
  while (fewest < 17 && size >= std::pow(10.0, fewest))
    ++fewest;
  if (fewest == 17) fewest = 1;
  for (int digits = fewest; digits <= 17; ++digits) {
    length = std::snprintf(text, sizeof text, "%.*g", digits, value);
    if (std::strtod(text, nullptr) == value || value != value) break;
  }
  if (length < 0 || length > last - first) return {last, std::errc::value_too_large};
  std::memcpy(first, text, static_cast<std::size_t>(length));
  return {first + length, std::errc()};
}

#endif

}  // namespace cf
