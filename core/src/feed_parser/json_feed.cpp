// JSON Feed 1.0 and 1.1.
#include "feed_parser/formats.h"
#include "lib/json.h"

namespace velmorant::feed_parser::detail {
namespace {

// A missing key and a value of another type both give nullopt, so a mistyped field counts as
// absent and never throws.
std::optional<std::string> text(const Json& item, const char* key) {
  auto it = item.find(key);
  if (it == item.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

}  // namespace

std::optional<Feed> parse_json(std::string_view body, Budget& budget) {
  Json doc;
  try {
    // Going over the budget throws past the catch below, which turns only JSON errors into "no
    // JSON Feed".
    doc = json::parse(body, [&budget](size_t bytes) {
      if (!budget.take(bytes)) throw budget.exceeded();
    });
  } catch (const Json::exception&) {
    return std::nullopt;
  }
  if (!doc.is_object()) return std::nullopt;
  auto version = text(doc, "version");
  // Matched as a substring, so either scheme and 1 or 1.1 pass.
  if (!version || version->find("jsonfeed.org/version/") == std::string::npos) return std::nullopt;

  Feed feed;
  auto items = doc.find("items");
  // Still a feed, only an empty one: nullopt here would make parse() throw.
  if (items == doc.end() || !items->is_array()) return feed;
  for (const auto& item : *items) {
    if (!item.is_object()) continue;
    Entry e;
    if (auto t = text(item, "title")) e.title = escape_html(*t);
    if (auto s = text(item, "summary")) e.summary = escape_html(*s);
    // Presence decides, not length: an empty content_html still wins over content_text.
    if (auto html = text(item, "content_html"))
      e.content = *html;
    else if (auto plain = text(item, "content_text"))
      e.content = escape_html(*plain);
    // The order matters, as Entry::links puts the entry's own link first.
    for (const char* key : {"url", "external_url"})
      if (auto u = text(item, key); u && !u->empty()) e.links.push_back(*u);
    if (auto d = text(item, "date_published")) e.published = parse_date(*d);
    if (auto d = text(item, "date_modified")) e.updated = parse_date(*d);
    // Both pictures share one object, while each attachment below gets its own.
    MediaObject pictures;
    for (const char* key : {"image", "banner_image"})
      if (auto u = text(item, key); u && !u->empty()) pictures.thumbnails.push_back(*u);
    if (!pictures.thumbnails.empty()) e.media.push_back(std::move(pictures));
    if (auto att = item.find("attachments"); att != item.end() && att->is_array()) {
      for (const auto& a : *att) {
        if (!a.is_object()) continue;
        MediaObject m;
        m.contents.push_back({text(a, "url"), text(a, "mime_type")});
        e.media.push_back(std::move(m));
      }
    }
    // One entry too many fails the whole parse; no shortened feed is returned.
    if (!keep(budget, feed.entries, std::move(e))) throw budget.exceeded();
  }
  return feed;
}

}  // namespace velmorant::feed_parser::detail
