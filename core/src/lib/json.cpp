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

void check_text(std::string_view text) {
  if (nesting_depth(text) > MAX_DEPTH) {
    throw Json::parse_error::create(
        101, 0, "syntax error while parsing value - nested deeper than " + std::to_string(MAX_DEPTH) + " levels",
        static_cast<const Json*>(nullptr));
  }
  // The parser takes a NUL byte for the end of the text and drops whatever follows it. JSON text
  // holds none (a string writes it as \u0000).
  if (size_t at = text.find('\0'); at != std::string_view::npos) {
    throw Json::parse_error::create(
        101, at + 1, "syntax error while parsing value - NUL byte at byte " + std::to_string(at + 1),
        static_cast<const Json*>(nullptr));
  }
}

}  // namespace

Json parse(std::string_view text) {
  check_text(text);
  return Json::parse(text.begin(), text.end());
}

SortedJson parse_sorted(std::string_view text) {
  check_text(text);
  return SortedJson::parse(text.begin(), text.end());
}

}  // namespace velmorant::json
