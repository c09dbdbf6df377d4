// libxml2 checks each attribute of an element against every one before it and appends it to the
// end of the element's list, so an element of n attributes costs n² (100,000 of them took a
// minute); and it looks each prefix up through every namespace declaration in scope, so that
// thousands of them make every element dear. Feeds carry a few dozen of either: a document beyond
// MAX_ATTRIBUTES on one element or MAX_NAMESPACES in scope is no feed.
#include <vector>

#include "feed_parser/formats.h"

namespace velmorant::feed_parser::detail {
namespace {

bool name_start(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':' || static_cast<unsigned char>(c) >= 0x80;
}

bool white(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

bool ends_name(char c) { return white(c) || c == '=' || c == '"' || c == '\''; }

// True when the attribute whose "=" is at s[eq] is named xmlns or xmlns:prefix.
bool declares_namespace(std::string_view s, size_t tag_start, size_t eq) {
  size_t end = eq;
  while (end > tag_start && white(s[end - 1])) --end;
  size_t start = end;
  while (start > tag_start && !ends_name(s[start - 1])) --start;
  std::string_view name = s.substr(start, end - start);
  return name == "xmlns" || name.starts_with("xmlns:");
}

}  // namespace

// Counts "=" outside quotes up to the end of each start tag. libxml2 reads no attribute past a
// "<", quoted or not, nor past a ">" outside quotes, so the counts are never below its own. Any
// end tag closes the element open last, as libxml2 closes it.
bool markup_bounded(std::string_view s) {
  std::vector<size_t> scopes;  // the namespace declarations of each open element
  size_t in_scope = 0;
  size_t i = 0;
  while ((i = s.find('<', i)) != std::string_view::npos) {
    std::string_view rest = s.substr(i);
    if (rest.starts_with("<!--") || rest.starts_with("<![CDATA[")) {
      size_t end = s.find(rest[2] == '-' ? "-->" : "]]>", i + 4);
      if (end != std::string_view::npos) {  // unclosed: what follows is counted as markup
        i = end + 3;
        continue;
      }
    }
    ++i;
    if (i < s.size() && s[i] == '/' && !scopes.empty()) {
      in_scope -= scopes.back();
      scopes.pop_back();
    }
    if (i >= s.size() || !name_start(s[i])) continue;
    size_t tag_start = i, attributes = 0, namespaces = 0;
    bool empty = false;
    char quote = 0;
    for (; i < s.size() && s[i] != '<'; ++i) {
      char c = s[i];
      if (quote) {
        if (c == quote) quote = 0;
      } else if (c == '"' || c == '\'') {
        quote = c;
      } else if (c == '>') {
        empty = s[i - 1] == '/';
        break;
      } else if (c == '=') {
        if (++attributes > MAX_ATTRIBUTES) return false;
        if (declares_namespace(s, tag_start, i) && in_scope + ++namespaces > MAX_NAMESPACES) return false;
      }
    }
    if (!empty) {
      scopes.push_back(namespaces);
      in_scope += namespaces;
    }
  }
  return true;
}

}  // namespace velmorant::feed_parser::detail
