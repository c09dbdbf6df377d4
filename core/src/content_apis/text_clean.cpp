#include "content_apis/text_clean.h"

#include <charconv>
#include <cstdint>

#include "lib/text.h"
#include "lib/unicode.h"

namespace velmorant::content_apis {
namespace {

// The text with every tag, both brackets included, dropped, and every other ">" too; a "<"
// without a later ">" drops the rest. Text without brackets is passed on as it is.
std::string_view strip_tags(std::string_view s, std::string& buffer) {
  auto bracket = [&](size_t from) {
    while (from < s.size() && s[from] != '<' && s[from] != '>') ++from;
    return from;
  };
  size_t at = bracket(0);
  if (at == s.size()) return s;
  buffer.reserve(s.size());
  size_t from = 0;
  while (at < s.size()) {
    buffer.append(s, from, at - from);
    if (s[at] == '<') {
      at = s.find('>', at + 1);
      if (at == std::string_view::npos) return buffer;
    }
    from = at + 1;
    at = bracket(from);
  }
  buffer.append(s, from, std::string_view::npos);
  return buffer;
}

// A numeric reference's digits as an unsigned 32-bit number; a leading "+" is accepted.
std::optional<uint32_t> parse_u32(std::string_view digits, int base) {
  if (!digits.empty() && digits[0] == '+') digits.remove_prefix(1);
  if (digits.empty()) return std::nullopt;
  uint32_t value = 0;
  auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value, base);
  if (ec != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  return value;
}

// The character of a reference's name, or nothing for a name that is left as written.
std::optional<char32_t> decode_reference(std::string_view name) {
  if (name == "quot") return U'"';
  if (name == "apos") return U'\'';
  if (name == "nbsp") return U' ';
  if (name == "lt") return U'<';
  if (name == "gt") return U'>';
  if (name == "amp") return U'&';
  if (name.size() >= 2 && name[0] == '#') {
    std::optional<uint32_t> cp = (name[1] == 'x' || name[1] == 'X') ? parse_u32(name.substr(2), 16)
                                                                     : parse_u32(name.substr(1), 10);
    if (!cp || *cp > 0x10FFFF || (*cp >= 0xD800 && *cp <= 0xDFFF)) return std::nullopt;
    return static_cast<char32_t>(*cp);
  }
  return std::nullopt;
}

// Builds the one line: runs of white space become one blank, none at either end.
class Line {
 public:
  explicit Line(size_t size) { out_.reserve(size); }

  void space() { pending_ = !out_.empty(); }
  void character(char32_t cp) {
    if (unicode::is_space(cp)) return space();
    blank();
    unicode::append(out_, cp == 0 ? U'&' : cp);  // a NUL, written or decoded, ends as "&"
  }
  // Bytes taken over as they stand (a run without white space).
  void bytes(std::string_view b) {
    blank();
    out_.append(b);
  }
  std::string take() { return std::move(out_); }

 private:
  void blank() {
    if (pending_) out_ += ' ';
    pending_ = false;
  }
  std::string out_;
  bool pending_ = false;
};

bool ascii_space(unsigned char c) { return c == ' ' || (c >= 0x09 && c <= 0x0D); }

// Text taken over without decoding references: white space collapsed, NUL written as "&".
void plain(Line& line, std::string_view s) {
  size_t i = 0;
  while (i < s.size()) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (c >= 0x80) {
      size_t start = i;
      char32_t cp = unicode::next(s, i);
      if (unicode::is_space(cp)) line.space();
      else line.bytes(s.substr(start, i - start));  // invalid bytes pass through as they are
    } else if (ascii_space(c)) {
      line.space();
      ++i;
    } else if (c == 0) {
      line.character(0);
      ++i;
    } else {
      size_t end = i + 1;  // a run of plain ASCII in one piece
      while (end < s.size()) {
        unsigned char d = static_cast<unsigned char>(s[end]);
        if (d >= 0x80 || d == 0 || ascii_space(d)) break;
        ++end;
      }
      line.bytes(s.substr(i, end - i));
      i = end;
    }
  }
}

// Decodes character references and collapses white space in one scan from left to right; what
// a reference gives is never scanned again.
std::string decode_and_collapse(std::string_view s) {
  Line line(s.size());
  size_t i = 0;
  while (i < s.size()) {
    size_t amp = s.find('&', i);
    plain(line, s.substr(i, amp == std::string_view::npos ? std::string_view::npos : amp - i));
    if (amp == std::string_view::npos) break;
    size_t semi = s.find(';', amp + 1);
    if (semi == std::string_view::npos || semi - amp - 1 > 10) {
      line.character(U'&');
      i = amp + 1;
      continue;
    }
    std::string_view name = s.substr(amp + 1, semi - amp - 1);
    if (auto cp = decode_reference(name)) line.character(*cp);
    else plain(line, s.substr(amp, semi - amp + 1));  // left as written
    i = semi + 1;
  }
  return line.take();
}

bool ends_with_marker(std::string_view s) {
  if (s.size() < 5) return false;
  std::string_view tail = s.substr(s.size() - 5);
  for (std::string_view m : {"[...]", "(...)", "[\xE2\x80\xA6]", "(\xE2\x80\xA6)"})
    if (tail == m) return true;
  return false;
}

}  // namespace

// Markup dropped and white space collapsed in one scan, for text without references.
std::string strip_and_collapse(std::string_view s) {
  Line line(s.size());
  size_t i = 0;
  while (i < s.size()) {
    size_t bracket = s.find_first_of("<>", i);
    plain(line, s.substr(i, bracket == std::string_view::npos ? std::string_view::npos : bracket - i));
    if (bracket == std::string_view::npos) break;
    if (s[bracket] == '<') {
      bracket = s.find('>', bracket + 1);
      if (bracket == std::string_view::npos) break;
    }
    i = bracket + 1;
  }
  return line.take();
}

std::string clean_html(std::string_view html) {
  std::string buffer;
  std::string out = html.find('&') == std::string_view::npos ? strip_and_collapse(html)
                                                             : decode_and_collapse(strip_tags(html, buffer));
  if (ends_with_marker(out)) {
    out.resize(out.size() - 5);
    out.resize(text::trim(out).size());  // the text has no leading white space
  }
  return out;
}

std::optional<std::string> first_img_src(std::string_view html) {
  size_t img = unicode::find_lower(html, "<img");
  if (img == std::string::npos) return std::nullopt;
  size_t src = unicode::find_lower(html, "src=", img);
  if (src == std::string::npos) return std::nullopt;
  // Positions count in the lower-cased text; where lower-casing changes the length there is no answer.
  if (!unicode::is_ascii(html) && unicode::to_lower(html).size() != html.size()) return std::nullopt;
  std::string_view rest = html.substr(src + 4);
  std::string_view value;
  if (!rest.empty() && (rest[0] == '"' || rest[0] == '\'')) {
    size_t close = rest.find(rest[0], 1);
    value = rest.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1);
  } else {
    value = rest.substr(0, rest.find_first_of(" >\t\n"));
  }
  value = text::trim(value);
  if (value.substr(0, 7) == "http://" || value.substr(0, 8) == "https://") return std::string(value);
  return std::nullopt;
}

}  // namespace velmorant::content_apis
