#include "feed_parser/feed.h"
#include "feed_parser/formats.h"
#include "lib/error.h"
#include "lib/text.h"
#include "lib/unicode.h"

namespace velmorant::feed_parser {
namespace {

using unicode::make_valid;

void make_valid(std::optional<std::string>& s) {
  if (s) make_valid(*s);
}

// Whatever the readers met, the fields leave as valid UTF-8; only a field that is not is rebuilt.
void make_valid(Feed& feed) {
  for (auto& e : feed.entries) {
    make_valid(e.title);
    make_valid(e.summary);
    make_valid(e.content);
    for (auto& l : e.links) make_valid(l);
    for (auto& m : e.media) {
      for (auto& t : m.thumbnails) make_valid(t);
      for (auto& c : m.contents) {
        make_valid(c.url);
        make_valid(c.content_type);
      }
    }
  }
}

}  // namespace

namespace detail {

std::string escape_html(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      default: out += c;
    }
  }
  return out;
}

}  // namespace detail

Feed parse(std::string_view body, const std::string& base_url, std::string_view charset) {
  const std::string_view rest = text::strip_bom(body);
  size_t start = 0;
  while (start < rest.size() && (rest[start] == ' ' || rest[start] == '\t' || rest[start] == '\r' || rest[start] == '\n'))
    ++start;
  std::optional<Feed> feed;
  if (start < rest.size() && rest[start] == '{')
    feed = detail::parse_json(rest.substr(start));
  else
    feed = detail::parse_xml(body, base_url, charset);
  if (!feed) throw Error("unable to parse feed: no RSS, Atom or JSON Feed document");
  make_valid(*feed);
  return std::move(*feed);
}

}  // namespace velmorant::feed_parser
