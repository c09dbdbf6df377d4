/*
 * Works on raw bytes and takes no locale. The validator decodes UTF-8 strictly by itself, while
 * trim and plain_line step through code points with unicode::next, which tolerates malformed
 * input. The trimming functions return views into their argument; the others that yield text build
 * a new string.
 */
#include "lib/text.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "lib/unicode.h"

namespace velmorant::text {

size_t invalid_utf8_at(std::string_view s) {
  size_t i = 0, n = s.size();
  while (i < n) {
    // Runs of ASCII eight bytes at a time.
    while (i + 8 <= n) {
      uint64_t word;
      // memcpy reads the word at an offset that need not be aligned for uint64_t.
      std::memcpy(&word, s.data() + i, 8);
      // The mask tests the top bit of eight bytes at once; a word with any non-ASCII byte goes to
      // the byte-wise decoding below.
      if (word & 0x8080808080808080ULL) break;
      i += 8;
    }
    if (i >= n) break;
    unsigned char c = static_cast<unsigned char>(s[i]);
    size_t len;
    // The smallest code point that needs this length. The pair C0 80 decodes to 0, below 0x80, and
    // is refused as overlong.
    unsigned min;
    unsigned cp;
    if (c < 0x80) { ++i; continue; }
    if ((c & 0xE0) == 0xC0) { len = 2; cp = c & 0x1F; min = 0x80; }
    else if ((c & 0xF0) == 0xE0) { len = 3; cp = c & 0x0F; min = 0x800; }
    else if ((c & 0xF8) == 0xF0) { len = 4; cp = c & 0x07; min = 0x10000; }
    else return i;
    if (i + len > n) return i;
    for (size_t k = 1; k < len; ++k) {
      unsigned char cc = static_cast<unsigned char>(s[i + k]);
      // The offset reported is that of the lead byte, not of the byte that broke the sequence.
      if ((cc & 0xC0) != 0x80) return i;
      cp = (cp << 6) | (cc & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return i;
    i += len;
  }
  return std::string_view::npos;
}

bool is_valid_utf8(std::string_view s) { return invalid_utf8_at(s) == std::string_view::npos; }

Place place_of(std::string_view s, size_t offset) {
  std::string_view before = s.substr(0, offset);
  size_t line_start = before.rfind('\n');
  line_start = line_start == std::string_view::npos ? 0 : line_start + 1;
  return {static_cast<size_t>(std::count(before.begin(), before.end(), '\n')) + 1, offset - line_start + 1};
}

std::string_view trim(std::string_view s) {
  size_t b = 0;
  while (b < s.size()) {
    size_t i = b;
    if (!unicode::is_space(unicode::next(s, i))) break;
    b = i;
  }
  size_t e = s.size();
  while (e > b) {
    // Step back to the start of the last code point.
    size_t start = e - 1;
    while (start > b && (static_cast<unsigned char>(s[start]) & 0xC0) == 0x80 && e - start < 4) --start;
    size_t i = start;
    char32_t cp = unicode::next(s, i);
    // Decoding must end exactly at e. With "a" before a stray byte A0, the step back reaches "a"
    // and decoding stops one byte short, so the malformed tail is kept.
    if (i != e || !unicode::is_space(cp)) break;
    e = start;
  }
  return s.substr(b, e - b);
}

std::string plain_line(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  bool blank = false;
  size_t i = 0;
  while (i < s.size()) {
    size_t start = i;
    char32_t cp = unicode::next(s, i);
    if (unicode::is_space(cp)) {
      // The blank is only remembered here and written before the next visible character, so none
      // appears at either end. Control characters leave it pending.
      blank = !out.empty();
    } else if (cp >= 0x20 && (cp < 0x7F || cp > 0x9F)) {
      if (blank) out += ' ';
      blank = false;
      // The source bytes are copied rather than the decoded value, so malformed sequences pass
      // unchanged.
      out.append(s, start, i - start);
    }
  }
  return out;
}

std::string ascii_lower(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + ('a' - 'A'));
  return out;
}

bool starts_with(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

std::string_view strip_bom(std::string_view s) { return starts_with(s, "\xEF\xBB\xBF") ? s.substr(3) : s; }

std::string quoted(std::string_view s) {
  static const char* hex = "0123456789abcdef";
  std::string out = "\"";
  // Unsigned, since with a signed char the bytes of non-ASCII characters would be negative and
  // fall under the 0x20 test.
  for (unsigned char c : s) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '\0': out += "\\0"; break;
      default:
        if (c < 0x20 || c == 0x7F) {
          out += "\\u{";
          if (c >= 0x10) out += hex[c >> 4];
          out += hex[c & 0xF];
          out += "}";
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  return out + "\"";
}

std::optional<size_t> parse_unsigned(std::string_view s) {
  if (!s.empty() && s[0] == '+') s.remove_prefix(1);
  // Eighteen digits stay below 10^18, which a 64-bit size_t holds, so the loop needs no overflow
  // test. Leading zeros count towards the limit.
  if (s.empty() || s.size() > 18) return std::nullopt;
  size_t v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
    v = v * 10 + static_cast<size_t>(c - '0');
  }
  return v;
}

std::string os_error(int err) { return std::string(std::strerror(err)) + " (os error " + std::to_string(err) + ")"; }

}  // namespace velmorant::text
