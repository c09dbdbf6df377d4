/*
 * Makes the bridge key from OpenSSL's random bytes and checks the copy a message carries, refusing
 * messages that are not objects with a text key.
 */
#include "shell/gtk/bridge_key.h"

#include <openssl/crypto.h>
#include <openssl/rand.h>

#include <string_view>

#include "lib/digest.h"
#include "lib/error.h"

namespace velmorant::shell::gtk {

std::string new_bridge_key() {
  unsigned char bytes[32];
  if (RAND_bytes(bytes, sizeof bytes) != 1) throw Error("no random bytes for the bridge key");
  return digest::hex(std::string_view(reinterpret_cast<const char*>(bytes), sizeof bytes));
}

bool carries_key(const Json& message, const std::string& key) {
  if (!message.is_object()) return false;
  auto given = message.find("key");
  if (given == message.end() || !given->is_string()) return false;
  const auto& text = given->get_ref<const std::string&>();
  // Lengths are compared first because CRYPTO_memcmp reads key.size() bytes from both sides.
  return text.size() == key.size() && CRYPTO_memcmp(text.data(), key.data(), key.size()) == 0;
}

}  // namespace velmorant::shell::gtk
