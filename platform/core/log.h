#pragma once
// The engine's log: three levels, written to standard error and to any number of extra sinks
// (tests attach a capturing sink to read what was logged).

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace cf {

enum class LogLevel { Info, Warning, Error };

std::string_view logLevelName(LogLevel level);

struct LogLine {
  LogLevel level;
  std::string text;
};

namespace log {
void info(std::string_view text);
void warning(std::string_view text);
void error(std::string_view text);
void write(LogLevel level, std::string_view text);
/// Lines below this level are not written to standard error (sinks still see them).
void setStderrLevel(LogLevel level);
}  // namespace log

/// Collects every line logged while it lives; for tests and for the developer panel.
class LogCapture {
 public:
  LogCapture();
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  const std::vector<LogLine>& lines() const { return lines_; }
  /// True when some captured line contains the given text.
  bool contains(std::string_view text) const;
  void clear() { lines_.clear(); }

 private:
  friend void log::write(LogLevel level, std::string_view text);
  std::vector<LogLine> lines_;
};

}  // namespace cf
