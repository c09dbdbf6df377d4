#include <semaphore>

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

// Each parse may hold some multiple of its body (see Budget), up to 90 MiB for a body of 10 MiB;
// the fetches of a wall parse this many at once, so that what their parses hold stays within a
// few hundred MiB however many fetches run (32 of 9.5 MB at once take some 750 MiB in all, of
// which 500 MiB are their bodies as they arrive).
constexpr std::ptrdiff_t PARSES_AT_ONCE = 2;

class ParseSlot {
 public:
  ParseSlot() { slots().acquire(); }
  ~ParseSlot() { slots().release(); }
  ParseSlot(const ParseSlot&) = delete;
  ParseSlot& operator=(const ParseSlot&) = delete;

 private:
  static std::counting_semaphore<PARSES_AT_ONCE>& slots() {
    static std::counting_semaphore<PARSES_AT_ONCE> s(PARSES_AT_ONCE);
    return s;
  }
};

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
  ParseSlot slot;
  detail::Budget budget(body.size());
  std::optional<Feed> feed;
  if (start < rest.size() && rest[start] == '{')
    feed = detail::parse_json(rest.substr(start), budget);
  else
    feed = detail::parse_xml(body, base_url, charset, budget);
  if (!feed) throw Error("unable to parse feed: no RSS, Atom or JSON Feed document");
  make_valid(*feed);
  return std::move(*feed);
}

}  // namespace velmorant::feed_parser
