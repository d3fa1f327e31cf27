#pragma once
// Floating-point text conversions with std::from_chars / std::to_chars rules. The browser
// toolchain's C++ library has only the integer forms; there the same results come from the C
// library, so a scene file or a setting reads the same number on every platform.

#include <charconv>

namespace cf {

/// Reads a double the way std::from_chars does in its general format: an optional '-', no
/// leading space or '+', "inf"/"nan" accepted; `value` is untouched unless a number was read
/// in range.
std::from_chars_result fromChars(const char* first, const char* last, double& value);

/// Writes the shortest text that reads back as `value`: std::to_chars without a format where
/// the library has it, else printf's %g at the fewest digits that read back (the two may pick
/// fixed and exponent forms differently around 1e-4 and 1e+5).
std::to_chars_result toChars(char* first, char* last, float value);
/// Writes the shortest text that reads back as `value` in the general format (fixed for
/// exponents from -4 up to the digits written, else with an exponent).
std::to_chars_result toChars(char* first, char* last, double value);

}  // namespace cf
