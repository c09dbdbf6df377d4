/*
 * Builds and checks the text pieces of a mail from plain strings; the functions keep no state
 * between calls. The small scanners at the top measure what stands at the front of a text, with 0
 * for no match, and parse_address and is_mime_type are put together from them. The header writers
 * share one choice: short printable ASCII is written plainly, anything else in an encoded form.
 * The two size functions work out encoded lengths without encoding anything.
 */
#include "feedback/mail_format.h"

#include <openssl/rand.h>

#include <cstring>

#include "lib/base64.h"
#include "lib/error.h"
#include "lib/text.h"
#include "lib/unicode.h"

namespace velmorant::feedback {
namespace {

constexpr size_t PLAIN_HEADER_LIMIT = 900;  // a header line must stay below 998 characters
// A multiple of 3, so a full word needs no Base64 padding. The 10 characters of "=?UTF-8?B?" and
// the 2 of "?=" bring the 52 digits to 64, below the 75 that RFC 2047 allows.
constexpr size_t WORD_BYTES = 39;           // 52 Base64 digits: a word of 64 characters

bool is_atext(unsigned char c) {
  if (c >= 0x80) return true;
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  // strchr also finds the terminating NUL of its list, so a zero byte must be ruled out
  // separately.
  return std::strchr("!#$%&'*+-/=?^_`{|}~", c) != nullptr && c != 0;
}

bool is_dot_atom(std::string_view s) {
  if (s.empty() || s.front() == '.' || s.back() == '.') return false;
  for (size_t i = 0; i < s.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (c == '.') {
      // The last character is known not to be a dot, so s[i + 1] exists here.
      if (s[i + 1] == '.') return false;
    } else if (!is_atext(c)) {
      return false;
    }
  }
  return true;
}

// The length of the quoted string at the front of s, quotes included; 0 when there is none.
size_t quoted_length(std::string_view s) {
  if (s.empty() || s.front() != '"') return 0;
  for (size_t i = 1; i < s.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (c == '"') return i + 1;
    if (c == '\\') {
      // A backslash takes the next character with it, so an escaped quote does not end the string:
      // "a\"b" measures 6. The escaped character still has to pass the control character test
      // below.
      if (++i >= s.size()) return 0;
      c = static_cast<unsigned char>(s[i]);
    }
    if ((c < 0x20 && c != '\t') || c == 0x7F) return 0;
  }
  return 0;
}

bool is_domain_literal(std::string_view s) {
  if (s.size() < 3 || s.front() != '[' || s.back() != ']') return false;
  for (unsigned char c : s.substr(1, s.size() - 2))
    if (c <= 0x20 || c >= 0x7F || c == '[' || c == ']' || c == '\\') return false;
  return true;
}

bool is_printable_ascii(std::string_view s) {
  for (unsigned char c : s)
    if (c < 0x20 || c > 0x7E) return false;
  return true;
}

bool is_token_char(unsigned char c) {
  return c > 0x20 && c < 0x7F && std::strchr("()<>@,;:\\\"/[]?=", c) == nullptr;
}

size_t token_length(std::string_view s) {
  size_t n = 0;
  while (n < s.size() && is_token_char(static_cast<unsigned char>(s[n]))) ++n;
  return n;
}

// Encoded words of at most WORD_BYTES bytes each, never splitting a character.
std::string encoded_words(std::string_view value) {
  std::string out;
  size_t pos = 0;
  // Each round makes one word. The inner loop moves end forward by whole characters; the test end
  // > pos lets the first one in whatever its size, so every round makes progress. Twenty two-byte
  // letters (40 bytes) become a word of 38 bytes and one of 2.
  while (pos < value.size()) {
    size_t end = pos, next = pos;
    while (next < value.size()) {
      size_t i = next;
      unicode::next(value, i);
      if (i - pos > WORD_BYTES && end > pos) break;
      end = next = i;
    }
    // Decoders drop the white space between neighbouring encoded words, so the fold adds no blank
    // to the text.
    if (!out.empty()) out += "\r\n ";
    out += "=?UTF-8?B?" + base64::encode(value.substr(pos, end - pos)) + "?=";
    pos = end;
  }
  return out;
}

// Works in place. The member's value is replaced whatever its type, so an object or array under
// that key goes as a whole.
void empty_tokens(Json& value) {
  if (value.is_object()) {
    for (auto it = value.begin(); it != value.end(); ++it) {
      if (it.key() == "xToken")
        it.value() = "";
      else
        empty_tokens(it.value());
    }
  } else if (value.is_array()) {
    for (auto& item : value) empty_tokens(item);
  }
}

}  // namespace

std::optional<Address> parse_address(std::string_view s) {
  // Must come first: is_atext lets every byte from 0x80 up pass and relies on this check for
  // well-formed characters.
  if (!text::is_valid_utf8(s)) return std::nullopt;
  size_t at;
  // A quoted local part may itself contain "@", so its closing quote decides the split:
  // "a@b"@c.example splits at 5. Without quotes the first "@" decides, and a@b@c fails because
  // "b@c" is no domain.
  if (size_t q = quoted_length(s)) {
    at = q;
    if (at >= s.size() || s[at] != '@') return std::nullopt;
  } else {
    at = s.find('@');
    if (at == std::string_view::npos || !is_dot_atom(s.substr(0, at))) return std::nullopt;
  }
  std::string_view domain = s.substr(at + 1);
  if (!is_dot_atom(domain) && !is_domain_literal(domain)) return std::nullopt;
  return Address{std::string(s.substr(0, at)), std::string(domain)};
}

std::string header_text(std::string_view value) {
  // A line break is not printable ASCII, so such a value ends up inside Base64 and cannot begin a
  // header line of its own.
  if (is_printable_ascii(value) && value.size() <= PLAIN_HEADER_LIMIT) return std::string(value);
  return encoded_words(value);
}

std::string mailbox(std::string_view name_text, const Address& address) {
  if (name_text.empty()) return address.text();
  // A display name is one line: control characters become blanks.
  std::string name_line(name_text);
  // Done before the choice below, so a name such as Ann, line feed, Lee still counts as printable
  // ASCII and goes out quoted.
  for (auto& c : name_line)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
  std::string_view display_name = name_line;
  if (is_printable_ascii(display_name) && display_name.size() <= PLAIN_HEADER_LIMIT) {
    std::string name = "\"";
    for (char c : display_name) {
      if (c == '"' || c == '\\') name += '\\';
      name += c;
    }
    name += "\"";
    return name + " <" + address.text() + ">";
  }
  // Encoded words fill their lines; the address goes on a line of its own.
  return encoded_words(display_name) + "\r\n <" + address.text() + ">";
}

std::string attachment_disposition(std::string_view file_name) {
  if (is_printable_ascii(file_name) && file_name.size() <= PLAIN_HEADER_LIMIT) {
    std::string out = "attachment; filename=\"";
    for (char c : file_name) {
      if (c == '"' || c == '\\') out += '\\';
      out += c;
    }
    return out + "\"";
  }
  static const char* hex = "0123456789ABCDEF";
  std::string out = "attachment; filename*=UTF-8''";
  for (unsigned char c : file_name) {
    bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                 std::strchr("!#$&+-.^_`|~", c) != nullptr;
    // The NUL test is needed because strchr matches its terminator. Other bytes become two
    // hexadecimal digits each: "é.txt" is written %C3%A9.txt.
    if (plain && c != 0) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 0xF];
    }
  }
  return out;
}

bool is_mime_type(std::string_view s) {
  size_t n = token_length(s);
  if (n == 0 || n >= s.size() || s[n] != '/') return false;
  s.remove_prefix(n + 1);
  n = token_length(s);
  if (n == 0) return false;
  s.remove_prefix(n);
  auto skip_blanks = [&s] {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  };
  // Each round eats one parameter from the front of s, and only running out of text after a
  // complete one succeeds. In text/plain; charset="utf-8" the round takes ";", the blank,
  // "charset", "=" and the 7 quoted characters. A trailing ";" is refused, since a name must
  // follow it.
  for (;;) {
    skip_blanks();
    if (s.empty()) return true;
    if (s.front() != ';') return false;
    s.remove_prefix(1);
    skip_blanks();
    n = token_length(s);
    if (n == 0 || n >= s.size() || s[n] != '=') return false;
    s.remove_prefix(n + 1);
    if (size_t q = quoted_length(s)) {
      s.remove_prefix(q);
    } else {
      n = token_length(s);
      if (n == 0) return false;
      s.remove_prefix(n);
    }
  }
}

std::string date_header(std::time_t when) {
  // Mail dates need the English names; strftime would follow the locale.
  static const char* days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static const char* months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  std::tm tm{};
  localtime_r(&when, &tm);
  long offset = tm.tm_gmtoff / 60;
  char sign = offset < 0 ? '-' : '+';
  // The sign is kept apart so that the division and the remainder below work on a positive number:
  // -12600 seconds are -210 minutes, written -0330.
  if (offset < 0) offset = -offset;
  char buf[64];
  std::snprintf(buf, sizeof buf, "%s, %02d %s %04d %02d:%02d:%02d %c%02ld%02ld", days[tm.tm_wday], tm.tm_mday,
                months[tm.tm_mon], tm.tm_year + 1900, tm.tm_hour, tm.tm_min, tm.tm_sec, sign, offset / 60, offset % 60);
  return buf;
}

// The domain is inserted as given, so the caller must pass one that is fit for a header.
std::string message_id(std::string_view domain) {
  unsigned char random[16];
  if (RAND_bytes(random, sizeof random) != 1) throw Error("could not make a message identifier");
  static const char* hex = "0123456789abcdef";
  std::string id = "<";
  for (unsigned char c : random) {
    id += hex[c >> 4];
    id += hex[c & 0xF];
  }
  return id + "@" + std::string(domain) + ">";
}

std::string settings_copy(Json settings) {
  // The parameter is a copy, so the caller's document keeps its tokens.
  empty_tokens(settings);
  try {
    // dump throws for a string that is not valid UTF-8.
    return settings.dump(2);
  } catch (const Json::exception&) {
    return "{}";
  }
}

uint64_t quoted_printable_size(std::string_view content) {
  uint64_t n = 0;
  for (unsigned char c : content) n += c == '\n' ? 2 : (c >= 32 && c < 127 && c != '=') ? 1 : 3;
  // A soft line break is "=" and CRLF, three bytes: 150 plain letters count as 150 + 2 * 3 = 156.
  return n + n / 75 * 3;
}

uint64_t base64_size(uint64_t bytes) {
  // Four digits for every started group of three bytes, then CRLF for every started line, the last
  // included: 58 bytes give 80 digits on 2 lines, 84 in all.
  uint64_t encoded = (bytes + 2) / 3 * 4;
  return encoded + (encoded + 75) / 76 * 2;
}

}  // namespace velmorant::feedback
