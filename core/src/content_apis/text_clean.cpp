#include "content_apis/text_clean.h"

#include <charconv>
#include <cstdint>

#include "content_apis/unicode.h"

namespace velmorant::content_apis {
namespace {

std::string strip_tags(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  bool in_tag = false;
  for (char c : s) {
    if (c == '<') in_tag = true;
    else if (c == '>') in_tag = false;
    else if (!in_tag) out += c;
  }
  return out;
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

std::optional<std::string> decode_reference(std::string_view name) {
  if (name == "quot") return "\"";
  if (name == "apos") return "'";
  if (name == "nbsp") return " ";
  if (name == "lt") return "<";
  if (name == "gt") return ">";
  if (name == "amp") return std::string(1, '\0');
  if (name.size() >= 2 && name[0] == '#') {
    std::optional<uint32_t> cp = (name[1] == 'x' || name[1] == 'X') ? parse_u32(name.substr(2), 16)
                                                                     : parse_u32(name.substr(1), 10);
    if (!cp || *cp > 0x10FFFF || (*cp >= 0xD800 && *cp <= 0xDFFF)) return std::nullopt;
    std::string out;
    unicode::append(out, *cp);
    return out;
  }
  return std::nullopt;
}

std::string decode_references(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  size_t i = 0;
  while (i < s.size()) {
    if (s[i] != '&') {
      out += s[i++];
      continue;
    }
    size_t semi = s.find(';', i + 1);
    if (semi == std::string_view::npos || semi - i - 1 > 10) {
      out += '&';
      ++i;
      continue;
    }
    std::string_view name = s.substr(i + 1, semi - i - 1);
    if (auto decoded = decode_reference(name))
      out += *decoded;
    else
      out.append(s.substr(i, semi - i + 1));
    i = semi + 1;
  }
  // "&amp;" was written as NUL so that it is not decoded again.
  for (auto& c : out)
    if (c == '\0') c = '&';
  return out;
}

bool ends_with_marker(std::string_view s) {
  if (s.size() < 5) return false;
  std::string_view tail = s.substr(s.size() - 5);
  for (std::string_view m : {"[...]", "(...)", "[\xE2\x80\xA6]", "(\xE2\x80\xA6)"})
    if (tail == m) return true;
  return false;
}

}  // namespace

std::string clean_html(std::string_view html) {
  std::string decoded = decode_references(strip_tags(html));
  std::string out;
  out.reserve(decoded.size());
  for (auto piece : unicode::split_whitespace(decoded)) {
    if (!out.empty()) out += ' ';
    out.append(piece);
  }
  if (ends_with_marker(out)) {
    out.resize(out.size() - 5);
    out.resize(unicode::trim(out).size());  // the text has no leading white space
  }
  return out;
}

std::optional<std::string> first_img_src(std::string_view html) {
  std::string lower = unicode::to_lower(html);
  size_t img = lower.find("<img");
  if (img == std::string::npos) return std::nullopt;
  size_t src = lower.find("src=", img);
  if (src == std::string::npos) return std::nullopt;
  if (lower.size() != html.size()) return std::nullopt;
  std::string_view rest = html.substr(src + 4);
  std::string_view value;
  if (!rest.empty() && (rest[0] == '"' || rest[0] == '\'')) {
    size_t close = rest.find(rest[0], 1);
    value = rest.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1);
  } else {
    value = rest.substr(0, rest.find_first_of(" >\t\n"));
  }
  value = unicode::trim(value);
  if (value.substr(0, 7) == "http://" || value.substr(0, 8) == "https://") return std::string(value);
  return std::nullopt;
}

}  // namespace velmorant::content_apis
