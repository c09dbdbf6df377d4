// Version keys: "35.10.30" (three numbers a.b.c) and "35.1030" (a and four digits) map to one
// number, a*10000 + b*100 + c, so that the two forms of one release compare equal.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace velmorant::update {

inline constexpr const char* CURRENT_VERSION = "35.1030";

// Nothing for any other shape, for a part that is not an unsigned decimal number (one optional
// leading "+"), and for a key that does not fit in 64 bits.
std::optional<uint64_t> version_key(std::string_view version);

}  // namespace velmorant::update
