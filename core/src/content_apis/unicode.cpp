/*
 * Decodes UTF-8 one code point at a time and builds trimming, splitting and lower-casing on that.
 * Each loop lets next() move an index past what it decoded and keeps the old index to cut out the
 * source bytes. trim and split_whitespace return views into the caller's text, which must outlive
 * them. ASCII is classified by arithmetic, and other letters go through one shared locale.
 */
#include "content_apis/unicode.h"

#include <locale.h>
#include <wctype.h>

namespace velmorant::content_apis::unicode {
namespace {

locale_t utf8_locale() {
  // Made once on first use and kept for the life of the process; the plain C locale stands in
  // where C.UTF-8 cannot be had.
  static locale_t loc = [] {
    locale_t l = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
    return l ? l : newlocale(LC_CTYPE_MASK, "C", static_cast<locale_t>(nullptr));
  }();
  return loc;
}

}  // namespace

bool is_space(char32_t cp) {
  return (cp >= 0x09 && cp <= 0x0D) || cp == 0x20 || cp == 0x85 || cp == 0xA0 || cp == 0x1680 ||
         (cp >= 0x2000 && cp <= 0x200A) || cp == 0x2028 || cp == 0x2029 || cp == 0x202F || cp == 0x205F ||
         cp == 0x3000;
}

bool is_alnum(char32_t cp) {
  if (cp < 0x80) return (cp >= '0' && cp <= '9') || ((cp | 0x20) >= 'a' && (cp | 0x20) <= 'z');
  return iswalnum_l(static_cast<wint_t>(cp), utf8_locale()) != 0;
}

std::string to_lower(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  size_t i = 0;
  while (i < s.size()) {
    size_t start = i;
    char32_t cp = next(s, i);
    if (cp < 0x80) {
      out += static_cast<char>(cp >= 'A' && cp <= 'Z' ? cp + 32 : cp);
    } else if (cp == 0xFFFD) {
      // U+FFFD can stand for bytes that did not decode, so the source bytes are copied unchanged.
      out.append(s.substr(start, i - start));
    } else {
      append(out, static_cast<char32_t>(towlower_l(static_cast<wint_t>(cp), utf8_locale())));
    }
  }
  return out;
}

std::string_view trim(std::string_view s) {
  size_t b = 0;
  while (b < s.size()) {
    size_t i = b;
    if (!is_space(next(s, i))) break;
    b = i;
  }
  size_t e = s.size();
  while (e > b) {
    // Step back to the start of the last code point.
    size_t start = e - 1;
    while (start > b && (static_cast<unsigned char>(s[start]) & 0xC0) == 0x80 && e - start < 4) --start;
    size_t i = start;
    char32_t cp = next(s, i);
    // The bytes E2 80 89 (U+2009) are stepped over to E2, decode exactly up to e and are cut. A
    // decode that ends elsewhere means a broken tail, which stays.
    if (i != e || !is_space(cp)) break;
    e = start;
  }
  return s.substr(b, e - b);
}

std::vector<std::string_view> split_whitespace(std::string_view s) {
  std::vector<std::string_view> out;
  size_t i = 0, piece = std::string_view::npos;
  while (i < s.size()) {
    size_t start = i;
    char32_t cp = next(s, i);
    if (is_space(cp)) {
      if (piece != std::string_view::npos) out.push_back(s.substr(piece, start - piece));
      piece = std::string_view::npos;
    } else if (piece == std::string_view::npos) {
      piece = start;
    }
  }
  if (piece != std::string_view::npos) out.push_back(s.substr(piece));
  return out;
}

}  // namespace velmorant::content_apis::unicode
