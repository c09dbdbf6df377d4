// Small text helpers shared by the core modules.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace velmorant::text {

bool is_valid_utf8(std::string_view s);
// The offset of the first byte that starts no well-formed UTF-8 sequence, npos for valid text.
size_t invalid_utf8_at(std::string_view s);
// Where a byte of a text stands, as a parser reports it: its line (from 1, lines ended by a line
// feed) and its column (from 1, in bytes).
struct Place {
  size_t line;
  size_t column;
};
Place place_of(std::string_view s, size_t offset);
// The text without a leading byte-order mark (EF BB BF).
std::string_view strip_bom(std::string_view s);
// Unicode white space (the White_Space property, U+00A0 and U+3000 included) cut from both ends.
std::string_view trim(std::string_view s);
// A text to show as it is, on one line: runs of white space become one blank, none at either
// end, and the other control characters (C0, DEL, C1) go. Markup and references stay as written.
std::string plain_line(std::string_view s);
std::string ascii_lower(std::string_view s);  // A–Z lowered, every other byte kept
bool starts_with(std::string_view s, std::string_view prefix);
// The system's description of an errno value, as "<description> (os error <n>)".
std::string os_error(int err);
// The text in double quotes with quotes, backslashes and control characters escaped, as the
// error texts show a value ("\"ftp\"", "\"a\\u{7}b\"").
std::string quoted(std::string_view s);
// An unsigned decimal number with one optional leading "+"; nothing for any other text or for
// more than 18 digits.
std::optional<size_t> parse_unsigned(std::string_view s);

}  // namespace velmorant::text
