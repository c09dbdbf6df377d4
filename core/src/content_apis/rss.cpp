/*
 * Turns the entries of a fetched feed into plain-text items, each with a date and a picture where
 * one is found, and swaps in translated texts where possible. fetch_rss drives it: it fetches the
 * feed, builds each item through make_rss_item, which asks pick_thumbnail for the picture, and
 * then sends the collected texts to the AI server as one batch. A failed fetch ends the call,
 * while a missing server or a spent budget only leaves the texts in the feed's language.
 */
#include "content_apis/rss.h"

#include <charconv>
#include <cstdint>

#include "content_apis/feed_fetch.h"
#include "content_apis/text_clean.h"
#include "lib/log.h"
#include "lib/unicode.h"
#include "translate/translate.h"

namespace velmorant::content_apis {
namespace {

// The image service of the Swiss public broadcaster, whose addresses carry the width before "ws/".
constexpr const char* BROADCASTER_IMAGES = "www.srf.ch/static/cms/images/";

// A declared type other than "image/" does not rule the content out; the ending of the address
// then decides. The query is cut off first, so "a.JPG?w=300" is tested as "a.jpg".
bool is_picture(const feed_parser::MediaContent& c) {
  if (!c.url) return false;
  if (c.content_type && unicode::to_lower(*c.content_type).starts_with("image/")) return true;
  std::string path = unicode::to_lower(c.url->substr(0, c.url->find('?')));
  for (const char* ext : {".jpg", ".jpeg", ".png", ".gif", ".webp", ".avif"})
    if (path.ends_with(ext)) return true;
  return false;
}

}  // namespace

Json RssItem::to_json() const {
  return Json{{"title", title},
              {"summary", summary},
              {"link", link},
              {"published", published ? Json(*published) : Json(nullptr)},
              {"thumbnail", thumbnail ? Json(*thumbnail) : Json(nullptr)}};
}

std::string widen_broadcaster_image(std::string url) {
  if (unicode::find_lower(url, BROADCASTER_IMAGES) == std::string::npos) return url;
  size_t at = 0;
  while ((at = url.find("ws/", at)) != std::string::npos) {
    size_t start = at;
    while (start > 0 && url[start - 1] >= '0' && url[start - 1] <= '9') --start;
    // "ws/" also ends ordinary path parts such as "news/"; without digits before it the search
    // moves on. With them, "/320ws/" becomes "/1280ws/".
    if (start < at) {
      uint32_t value = 0;
      auto [end, ec] = std::from_chars(url.data() + start, url.data() + at, value);
      // A width of 1280 or more, or one too large for 32 bits, is left alone, so a picture is
      // never made smaller.
      if (ec == std::errc() && value < 1280) return url.substr(0, start) + "1280" + url.substr(at);
    }
    at += 3;
  }
  return url;
}

std::optional<std::string> pick_thumbnail(const feed_parser::Entry& entry) {
  std::optional<std::string> found;
  for (const auto& m : entry.media)
    if (!m.thumbnails.empty()) {
      found = m.thumbnails.front();
      break;
    }
  // The inner break leaves only one media element's contents; the test of found in the loop
  // condition ends the outer search.
  for (size_t i = 0; !found && i < entry.media.size(); ++i)
    for (const auto& c : entry.media[i].contents)
      if (is_picture(c)) {
        found = *c.url;
        break;
      }
  if (!found && entry.summary) found = first_img_src(*entry.summary);
  if (!found && entry.content) found = first_img_src(*entry.content);
  if (found) *found = widen_broadcaster_image(std::move(*found));
  return found;
}

RssItem make_rss_item(const feed_parser::Entry& entry) {
  RssItem item;
  if (entry.title) item.title = clean_html(*entry.title);
  // The content stands in only when the entry has no summary at all; a summary that cleans to
  // nothing stays empty.
  if (entry.summary)
    item.summary = clean_html(*entry.summary);
  else if (entry.content)
    item.summary = clean_html(*entry.content);
  if (!entry.links.empty()) item.link = entry.links.front();
  if (auto when = entry.published ? entry.published : entry.updated) item.published = feed_parser::format_rfc3339(*when);
  item.thumbnail = pick_thumbnail(entry);
  return item;
}

std::vector<RssItem> fetch_rss(const std::string& url, const ollama::OllamaConfig& ai,
                               const std::optional<std::string>& target_lang, bool titles_only,
                               std::chrono::milliseconds budget) {
  // Taken before the fetch, so a fetch of 7 s out of a 10 s budget leaves 3 s for the status check
  // and the translation together.
  const auto deadline = translate::Clock::now() + budget;
  feed_parser::Feed feed = fetch_feed(url, budget);
  if (feed.entries.size() > RSS_MAX_ITEMS) feed.entries.resize(RSS_MAX_ITEMS);
  std::vector<RssItem> items;
  items.reserve(feed.entries.size());
  for (const auto& e : feed.entries) items.push_back(make_rss_item(e));
  if (!target_lang || items.empty()) return items;

  // Rounded up, so a remainder of 0.4 ms counts as 1 ms and only a reached deadline gives zero or
  // less.
  auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - translate::Clock::now());
  if (left.count() <= 0) {
    log::info(TARGET, "rss: the fetch took the whole budget, showing " + std::to_string(items.size()) +
                          " item(s) untranslated");
    return items;
  }
  if (!ollama::status(ai, std::min(left, ollama::STATUS_TIMEOUT)).usable()) {
    log::info(TARGET, "rss: no AI server available, showing " + std::to_string(items.size()) + " item(s) untranslated");
    return items;
  }
  if (items.size() > RSS_TRANSLATE_LIMIT) {
    log::info(TARGET, "rss: translating the " + std::to_string(RSS_TRANSLATE_LIMIT) + " most recent of " +
                          std::to_string(items.size()) + " item(s) into " + *target_lang + "; the remaining " +
                          std::to_string(items.size() - RSS_TRANSLATE_LIMIT) +
                          " are dropped rather than shown in the feed's own language");
    // Cut only after the server proved usable, so the untranslated replies above keep all their
    // items.
    items.resize(RSS_TRANSLATE_LIMIT);
  }
  std::vector<std::string> texts;
  for (const auto& item : items) {
    texts.push_back(item.title);
    if (!titles_only) texts.push_back(item.summary);
  }
  // The answer is read by position: with summaries, item 2 has its title at 4 and its summary at
  // 5. An item beyond the end of a shorter answer keeps its own text.
  std::vector<std::string> out = translate::translate_batch(ai, *target_lang, texts, deadline);
  size_t per_item = titles_only ? 1 : 2;
  for (size_t k = 0; k < items.size(); ++k) {
    if (per_item * k < out.size()) items[k].title = out[per_item * k];
    if (!titles_only && 2 * k + 1 < out.size()) items[k].summary = out[2 * k + 1];
  }
  return items;
}

}  // namespace velmorant::content_apis
