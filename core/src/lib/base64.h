// Standard Base64 with padding, on one line (no line breaks).
#pragma once

#include <string>
#include <string_view>

namespace velmorant::base64 {

// Appends the Base64 of the bytes to out, growing it once (a picture's data address can be 11 MB).
void append(std::string& out, std::string_view bytes);
std::string encode(std::string_view bytes);

}  // namespace velmorant::base64
