// SHA-256 digests written as lowercase hexadecimal, two digits per byte (64 characters).
#pragma once

#include <string>
#include <string_view>

namespace velmorant::digest {

std::string sha256_hex(std::string_view bytes);

// Any bytes as lowercase hexadecimal, two digits per byte.
std::string hex(std::string_view bytes);

}  // namespace velmorant::digest
