#include "lib/json.h"

#include <string>

namespace velmorant::json {

size_t nesting_depth(std::string_view text, size_t limit) {
  size_t depth = 0, deepest = 0;
  bool in_string = false;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (in_string) {
      if (c == '\\') ++i;
      else if (c == '"') in_string = false;
      continue;
    }
    switch (c) {
      case '"': in_string = true; break;
      case '[':
      case '{':
        if (++depth > deepest && (deepest = depth) > limit) return deepest;
        break;
      case ']':
      case '}':
        if (depth) --depth;
        break;
      default: break;
    }
  }
  return deepest;
}

namespace {

// Printable ASCII but the quote and the backslash throughout: written as it stands. One pass
// without branches, which the compiler turns into vector code.
bool plain(const std::string& s) {
  unsigned char bad = 0;
  for (char ch : s) {
    auto c = static_cast<unsigned char>(ch);
    bad |= static_cast<unsigned char>(static_cast<unsigned char>(c - 0x20) >= 0x5F) |
           static_cast<unsigned char>(c == '"') | static_cast<unsigned char>(c == '\\');
  }
  return bad == 0;
}

void write_string(const std::string& s, std::string& out) {
  if (plain(s)) {
    out += '"';
    out += s;
    out += '"';
    return;
  }
  out += Json(s).dump(-1, ' ', false, Json::error_handler_t::replace);
}

// About the length of the value's text, so that the text is allocated once.
size_t estimate(const Json& v) {
  switch (v.type()) {
    case Json::value_t::string: return v.get_ref<const std::string&>().size() + 2;
    case Json::value_t::array: {
      size_t n = 2;
      for (const auto& item : v) n += estimate(item) + 1;
      return n;
    }
    case Json::value_t::object: {
      size_t n = 2;
      for (const auto& [key, item] : v.items()) n += key.size() + 4 + estimate(item);
      return n;
    }
    default: return 24;
  }
}

void write_value(const Json& v, std::string& out) {
  switch (v.type()) {
    case Json::value_t::string: return write_string(v.get_ref<const std::string&>(), out);
    case Json::value_t::array: {
      out += '[';
      bool first = true;
      for (const auto& item : v) {
        if (!first) out += ',';
        first = false;
        write_value(item, out);
      }
      out += ']';
      return;
    }
    case Json::value_t::object: {
      out += '{';
      bool first = true;
      for (const auto& [key, item] : v.items()) {
        if (!first) out += ',';
        first = false;
        write_string(key, out);
        out += ':';
        write_value(item, out);
      }
      out += '}';
      return;
    }
    default: out += v.dump(-1, ' ', false, Json::error_handler_t::replace);
  }
}

void check_depth(std::string_view text) {
  if (nesting_depth(text) > MAX_DEPTH) {
    throw Json::parse_error::create(
        101, 0, "syntax error while parsing value - nested deeper than " + std::to_string(MAX_DEPTH) + " levels",
        static_cast<const Json*>(nullptr));
  }
}

}  // namespace

std::string write(const Json& value) {
  std::string out;
  out.reserve(estimate(value));
  write_value(value, out);
  return out;
}

Json parse(std::string_view text) {
  check_depth(text);
  return Json::parse(text.begin(), text.end());
}

SortedJson parse_sorted(std::string_view text) {
  check_depth(text);
  return SortedJson::parse(text.begin(), text.end());
}

}  // namespace velmorant::json
