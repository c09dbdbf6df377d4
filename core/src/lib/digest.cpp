/*
 * Hashes bytes in one OpenSSL call and passes the raw digest through hex, which also serves other
 * callers.
 */
#include "lib/digest.h"

#include <openssl/evp.h>

#include "lib/error.h"

namespace velmorant::digest {

std::string sha256_hex(std::string_view bytes) {
  unsigned char md[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  if (EVP_Digest(bytes.data(), bytes.size(), md, &len, EVP_sha256(), nullptr) != 1) throw Error("SHA-256 failed");
  return hex(std::string_view(reinterpret_cast<const char*>(md), len));
}

std::string hex(std::string_view bytes) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  // Unsigned, as a negative char would index before the digits: 0xAF gives 10 and 15, "af".
  for (unsigned char b : bytes) {
    out += digits[b >> 4];
    out += digits[b & 0xF];
  }
  return out;
}

}  // namespace velmorant::digest
