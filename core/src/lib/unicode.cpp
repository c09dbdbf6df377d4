/*
 * Decodes and encodes UTF-8 one code point at a time. next is the step on which lossy and to_lower
 * are built: it moves the index past what it read, well-formed or not, and append writes a code
 * point back. Letters, digits and case beyond ASCII are looked up in one shared locale object,
 * while white space is a fixed list.
 */
#include "lib/unicode.h"

#include <locale.h>
#include <wctype.h>

#include "lib/text.h"

namespace velmorant::unicode {
namespace {

locale_t utf8_locale() {
  static locale_t loc = [] {
    locale_t l = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
    // The calls ending in _l need a real locale object, so the C locale stands in when C.UTF-8
    // cannot be opened.
    return l ? l : newlocale(LC_CTYPE_MASK, "C", static_cast<locale_t>(nullptr));
  }();
  return loc;
}

}  // namespace

// Needs i < s.size(). Each call advances i by at least one byte, which is what ends the loops
// built on it.
char32_t next(std::string_view s, size_t& i) {
  unsigned char c = static_cast<unsigned char>(s[i]);
  if (c < 0x80) {
    ++i;
    return c;
  }
  size_t len;
  char32_t cp;
  char32_t min;
  // C0, C1 and F5 to FF start no well-formed sequence, nor does a lone continuation byte; they
  // fall through to the one-byte skip.
  if (c >= 0xC2 && c <= 0xDF) { len = 2; cp = c & 0x1F; min = 0x80; }
  else if (c >= 0xE0 && c <= 0xEF) { len = 3; cp = c & 0x0F; min = 0x800; }
  else if (c >= 0xF0 && c <= 0xF4) { len = 4; cp = c & 0x07; min = 0x10000; }
  else {
    ++i;
    return 0xFFFD;
  }
  size_t k = 1;
  for (; k < len && i + k < s.size(); ++k) {
    unsigned char cc = static_cast<unsigned char>(s[i + k]);
    if ((cc & 0xC0) != 0x80) break;
    cp = (cp << 6) | (cc & 0x3F);
    // Reject overlong and out-of-range prefixes as soon as they show.
    if (k == 1 && ((c == 0xE0 && cc < 0xA0) || (c == 0xED && cc > 0x9F) || (c == 0xF0 && cc < 0x90) ||
                   (c == 0xF4 && cc > 0x8F)))
      break;
  }
  if (k < len) {
    // The byte that broke the sequence is not consumed: E2 82 41 gives U+FFFD with i moved by 2,
    // and the next call reads "A".
    i += k;
    return 0xFFFD;
  }
  i += len;
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0xFFFD;
  return cp;
}

// The value is not checked, so the caller must pass a valid code point.
void append(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    // U+20AC becomes E2 82 AC: 2 in the lead byte, then two groups of six bits.
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

std::string lossy(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  size_t i = 0;
  while (i < bytes.size()) {
    size_t start = i;
    char32_t cp = next(bytes, i);
    if (cp == 0xFFFD && !(i - start == 3 && bytes.substr(start, 3) == "\xEF\xBF\xBD"))
      append(out, 0xFFFD);
    else
      out.append(bytes.substr(start, i - start));
  }
  return out;
}

void make_valid(std::string& text) {
  if (!text::is_valid_utf8(text)) text = lossy(text);
}

bool is_space(char32_t cp) {
  return (cp >= 0x09 && cp <= 0x0D) || cp == 0x20 || cp == 0x85 || cp == 0xA0 || cp == 0x1680 ||
         (cp >= 0x2000 && cp <= 0x200A) || cp == 0x2028 || cp == 0x2029 || cp == 0x202F || cp == 0x205F ||
         cp == 0x3000;
}

bool is_alnum(char32_t cp) {
  // Setting bit 0x20 folds capitals onto small letters; "@" becomes 0x60 and "[" 0x7B, both just
  // outside a to z.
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
      // Malformed bytes are copied as they stand, since lower-casing is not meant to repair text.
      out.append(s.substr(start, i - start));
    } else {
      // The lower-case form may take a different number of bytes, so offsets in the result need
      // not match those in the source.
      append(out, static_cast<char32_t>(towlower_l(static_cast<wint_t>(cp), utf8_locale())));
    }
  }
  return out;
}

bool is_ascii(std::string_view s) {
  for (char c : s)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}

size_t find_lower(std::string_view text, std::string_view lower_needle, size_t from) {
  // Here `from` and the result count bytes of the lower-cased text; for ASCII text they are source
  // offsets too.
  if (!is_ascii(text)) return to_lower(text).find(lower_needle, from);
  // An empty needle matches at `from` while that lies within the text, as std::string::find does.
  for (size_t i = from; i + lower_needle.size() <= text.size(); ++i) {
    size_t k = 0;
    for (; k < lower_needle.size(); ++k) {
      char c = text[i + k];
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
      if (c != lower_needle[k]) break;
    }
    if (k == lower_needle.size()) return i;
  }
  return std::string_view::npos;
}

}  // namespace velmorant::unicode
