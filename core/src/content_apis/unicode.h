// Unicode helpers for the content services: UTF-8 decoding, white space, letters and digits,
// lower-casing. Character classes and case mapping come from the C library's C.UTF-8 locale.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "lib/text.h"

namespace velmorant::content_apis::unicode {

// The UTF-8 decoding of lib/text under the names this module uses.
inline char32_t next(std::string_view s, size_t& i) { return text::next_code_point(s, i); }
inline void append(std::string& out, char32_t cp) { text::append_code_point(out, cp); }
inline std::string lossy(std::string_view bytes) { return text::lossy_utf8(bytes); }

// The White_Space property (includes U+00A0).
bool is_space(char32_t cp);
bool is_alnum(char32_t cp);

std::string to_lower(std::string_view s);
std::string_view trim(std::string_view s);  // Unicode white space at both ends
// Pieces between runs of Unicode white space.
std::vector<std::string_view> split_whitespace(std::string_view s);

}  // namespace velmorant::content_apis::unicode
