#pragma once
// The game's own elementary functions. C libraries round sines, arc tangents, exponentials and
// the like differently in their last bits (the browser's differs from glibc's), and a run that
// takes a different bit once plays differently from then on. These use only additions,
// multiplications, divisions and square roots, which every platform rounds the same, so one
// seed and script give one trace everywhere. Accurate to about one unit in the last place of a
// double; the float forms compute in double and round once.
//
// Game and physics code calls these instead of <cmath>'s; drawing and sound synthesis, which no
// result depends on, may keep the library's.

namespace cf::portable {

double sin(double x);
double cos(double x);
double tan(double x);
double asin(double x);  ///< NaN outside [-1, 1]
double acos(double x);  ///< NaN outside [-1, 1]
double atan(double x);
double atan2(double y, double x);
double exp(double x);
double exp2(double x);
double log(double x);  ///< -inf at 0, NaN below
double log2(double x);
double pow(double x, double y);
double hypot(double x, double y);

inline float sin(float x) {
  return static_cast<float>(sin(static_cast<double>(x)));
}
inline float cos(float x) {
  return static_cast<float>(cos(static_cast<double>(x)));
}
inline float tan(float x) {
  return static_cast<float>(tan(static_cast<double>(x)));
}
inline float asin(float x) {
  return static_cast<float>(asin(static_cast<double>(x)));
}
inline float acos(float x) {
  return static_cast<float>(acos(static_cast<double>(x)));
}
inline float atan(float x) {
  return static_cast<float>(atan(static_cast<double>(x)));
}
inline float atan2(float y, float x) {
  return static_cast<float>(atan2(static_cast<double>(y), static_cast<double>(x)));
}
inline float exp(float x) {
  return static_cast<float>(exp(static_cast<double>(x)));
}
inline float exp2(float x) {
  return static_cast<float>(exp2(static_cast<double>(x)));
}
inline float log(float x) {
  return static_cast<float>(log(static_cast<double>(x)));
}
inline float log2(float x) {
  return static_cast<float>(log2(static_cast<double>(x)));
}
inline float pow(float x, float y) {
  return static_cast<float>(pow(static_cast<double>(x), static_cast<double>(y)));
}
inline float hypot(float x, float y) {
  return static_cast<float>(hypot(static_cast<double>(x), static_cast<double>(y)));
}

}  // namespace cf::portable
