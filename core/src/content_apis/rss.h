// The items of one feed for the RSS widget and the ticker, translated when asked and possible.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "content_apis/feed_fetch.h"
#include "feed_parser/feed.h"
#include "lib/json.h"
#include "ollama/ollama.h"

namespace velmorant::content_apis {

inline constexpr const char* TARGET = "velmorant_dashboard_lib::content_apis";
inline constexpr size_t RSS_TRANSLATE_LIMIT = 20;
// The most items one reply holds: the feed's first, in its order. The widget shows one story at a
// time and the ticker a row of titles; a thousand outlast any refresh interval.
inline constexpr size_t RSS_MAX_ITEMS = 1000;

struct RssItem {
  std::string title;
  std::string summary;
  std::string link;
  std::optional<std::string> published;  // RFC 3339, UTC
  std::optional<std::string> thumbnail;

  Json to_json() const;
};

RssItem make_rss_item(const feed_parser::Entry& entry);
// The picture of an entry by the thumbnail rules, with the broadcaster width rule applied.
std::optional<std::string> pick_thumbnail(const feed_parser::Entry& entry);
// Asks the broadcaster's image service for its 1280-pixel rendition.
std::string widen_broadcaster_image(std::string url);

// The command body: fetch, build the items (at most RSS_MAX_ITEMS), translate the first 20 when
// a target language is given and the AI server is usable. The fetch and the translation share the
// budget: the items answer within it, untranslated where the AI server did not finish. Throws
// Error with the text of fetch_feed.
std::vector<RssItem> fetch_rss(const std::string& url, const ollama::OllamaConfig& ai,
                               const std::optional<std::string>& target_lang, bool titles_only,
                               std::chrono::milliseconds budget = FEED_DEADLINE);

}  // namespace velmorant::content_apis
