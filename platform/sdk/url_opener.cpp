/*
 * Checks addresses by prefix and characters, and records the accepted ones instead of opening
 * them.
 */
#include "platform/sdk/url_opener.h"

#include "platform/core/log.h"

namespace cf {

bool isOpenableUrl(const std::string& url) {
  std::size_t start = 0;
  if (url.rfind("https://", 0) == 0) {
    start = 8;
  } else if (url.rfind("http://", 0) == 0) {
    start = 7;
  } else {
    return false;
  }
  if (url.size() <= start || url[start] == '/') return false;
  // Unsigned, so bytes above 0x7f are not taken for negative control characters.
  for (unsigned char c : url)
    if (c <= 0x20 || c == 0x7f) return false;
  return true;
}

bool LoggingUrlOpener::open(const std::string& url) {
  if (!isOpenableUrl(url)) {
    log::warning("URL opener: refused an address that is not plain http or https");
    return false;
  }
  log::info("URL opener: would open " + url);
  opened.push_back(url);
  return true;
}

}  // namespace cf
