// Unicode helpers: UTF-8 decoding, white space, letters and digits, lower-casing. Character
// classes and case mapping come from the C library's C.UTF-8 locale, whatever the process
// locale is.
#pragma once

#include <string>
#include <string_view>

namespace velmorant::unicode {

// Decodes one code point at s[i] and advances i; an invalid sequence yields U+FFFD and skips
// the longest maximal invalid prefix (one byte at least).
char32_t next(std::string_view s, size_t& i);
void append(std::string& out, char32_t cp);

// Invalid UTF-8 sequences replaced by U+FFFD.
std::string lossy(std::string_view bytes);
// The same in place, touching only text that is not valid UTF-8.
void make_valid(std::string& text);

// The White_Space property (includes U+00A0).
bool is_space(char32_t cp);
bool is_alnum(char32_t cp);

std::string to_lower(std::string_view s);
bool is_ascii(std::string_view s);
// to_lower(text).find(lower_needle, from), without building the lower-cased text when the text is ASCII.
size_t find_lower(std::string_view text, std::string_view lower_needle, size_t from = 0);

}  // namespace velmorant::unicode
