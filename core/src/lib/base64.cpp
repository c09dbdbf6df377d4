/*
 * Encodes with OpenSSL straight into the caller's string, after whatever it already holds; encode
 * does the same onto an empty string.
 */
#include "lib/base64.h"

#include <openssl/evp.h>

namespace velmorant::base64 {

void append(std::string& out, std::string_view bytes) {
  size_t head = out.size();
  out.resize(head + 4 * ((bytes.size() + 2) / 3) + 1);  // the encoder ends with a NUL
  int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data() + head),
                          reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
  // Drops the NUL: 4 bytes need 9 characters above, and n is 8.
  out.resize(head + static_cast<size_t>(n));
}

std::string encode(std::string_view bytes) {
  std::string out;
  append(out, bytes);
  return out;
}

}  // namespace velmorant::base64
