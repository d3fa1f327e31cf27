#pragma once
// The platform's URL opener: hands a store page to the store app or the browser. Only http and
// https addresses without spaces or control characters are accepted; nothing is ever passed to
// a shell. On desktop the opener only logs and keeps what it was asked to open.
//
// Setup: world.provide<cf::UrlOpener>(&opener).

#include <string>
#include <vector>

namespace cf {

/// True for an http:// or https:// address with a host and no space or control character.
bool isOpenableUrl(const std::string& url);

class UrlOpener {
 public:
  virtual ~UrlOpener() = default;
  /// Opens `url`; false (and logged) when it is refused.
  virtual bool open(const std::string& url) = 0;
};

/// The desktop opener: logs the address instead of opening it.
class LoggingUrlOpener : public UrlOpener {
 public:
  bool open(const std::string& url) override;
  /// Every accepted address, oldest first.
  std::vector<std::string> opened;
};

}  // namespace cf
