/*
 * Sends each line to standard error when its level reaches a global threshold, and to every live
 * LogCapture whatever its level. The three level functions all go through write. A capture joins a
 * shared list when constructed and leaves it when destroyed.
 */
#include "platform/core/log.h"

#include <algorithm>
#include <cstdio>

namespace cf {

namespace {
LogLevel gStderrLevel = LogLevel::Info;
// Built on first use, so a LogCapture made during another file's static initialisation still finds
// a constructed list.
std::vector<LogCapture*>& captures() {
  static std::vector<LogCapture*> list;
  return list;
}
}  // namespace

std::string_view logLevelName(LogLevel level) {
  switch (level) {
    case LogLevel::Info:
      return "info";
    case LogLevel::Warning:
      return "warning";
    case LogLevel::Error:
      return "error";
  }
  return "?";
}

namespace log {
void write(LogLevel level, std::string_view text) {
  if (level >= gStderrLevel) {
    // A string_view need not end in a null character, so each length is passed as the precision.
    std::fprintf(stderr, "[%.*s] %.*s\n", static_cast<int>(logLevelName(level).size()),
                 logLevelName(level).data(), static_cast<int>(text.size()), text.data());
  }
  for (LogCapture* capture : captures())
    capture->lines_.push_back({level, std::string(text)});
}
void info(std::string_view text) {
  write(LogLevel::Info, text);
}
void warning(std::string_view text) {
  write(LogLevel::Warning, text);
}
void error(std::string_view text) {
  write(LogLevel::Error, text);
}
void setStderrLevel(LogLevel level) {
  gStderrLevel = level;
}
}  // namespace log

LogCapture::LogCapture() {
  captures().push_back(this);
}
LogCapture::~LogCapture() {
  std::erase(captures(), this);
}

bool LogCapture::contains(std::string_view text) const {
  return std::any_of(lines_.begin(), lines_.end(),
                     [&](const LogLine& l) { return l.text.find(text) != std::string::npos; });
}

}  // namespace cf
