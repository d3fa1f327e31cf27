#pragma once
// The MD5 digest (RFC 1321), in portable code: the same digest on every platform, the browser's
// included, with no crypto library.

#include <string>
#include <string_view>

namespace cf {

/// MD5 of the bytes of `text` as 32 lowercase hexadecimal digits, in digest order.
std::string md5Hex(std::string_view text);

}  // namespace cf
