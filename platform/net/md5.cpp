/*
 * Hashes a text with OpenSSL's digest interface and spells the result in hexadecimal; a failure at
 * any stage throws, and the context is freed either way.
 */
#include "platform/net/md5.h"

#include <openssl/evp.h>

#include <memory>
#include <stdexcept>

namespace cf {

std::string md5Hex(std::string_view text) {
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(),
                                                                  EVP_MD_CTX_free);
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (!context || EVP_DigestInit_ex(context.get(), EVP_md5(), nullptr) != 1 ||
      EVP_DigestUpdate(context.get(), text.data(), text.size()) != 1 ||
      EVP_DigestFinal_ex(context.get(), digest, &length) != 1) {
    throw std::runtime_error("the crypto library could not compute an MD5 digest");
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(length * 2);
  // The high half of each byte comes first: 0x3a gives "3a". MD5 fills 16 bytes of the buffer,
  // hence 32 digits.
  for (unsigned int i = 0; i < length; ++i) {
    out += kHex[digest[i] >> 4];
    out += kHex[digest[i] & 0x0f];
  }
  return out;
}

}  // namespace cf
