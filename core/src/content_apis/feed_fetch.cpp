/*
 * Finds a readable feed behind an address by trying one place after another until a parse
 * succeeds. fetch_feed requests the address the site table gives; a body that is no feed but looks
 * like HTML is searched for linked feeds, and after those the fallback paths on the same origin
 * are tried. When the table had replaced the user's address, that one comes last. Each attempt
 * goes through try_feed, which draws on one shared deadline and turns a failure into an empty
 * result, so only the end of the chain throws.
 */
#include "content_apis/feed_fetch.h"

#include <algorithm>
#include <chrono>
#include <optional>
#include <unordered_set>

#include "content_apis/http_fetch.h"
#include "content_apis/site_table.h"
#include "lib/error.h"
#include "lib/text.h"
#include "lib/unicode.h"

namespace velmorant::content_apis {
namespace {

// Tried in this order, each put straight after an origin that has no trailing slash, so each must
// begin with one.
constexpr const char* FALLBACK_PATHS[] = {"/news/bnf/rss/1646", "/rss.xml", "/rss", "/feed", "/feed.xml", "/xml/rss2/"};

bool has_scheme(std::string_view s) { return s.starts_with("http://") || s.starts_with("https://"); }

void cut_repeated(std::string_view& s, std::string_view prefix) {
  while (s.starts_with(prefix)) s.remove_prefix(prefix.size());
}

// A path of "/" becomes empty, so a host with and without a final slash looks the same to the site
// table.
std::string_view cut_trailing_slashes(std::string_view s) {
  while (!s.empty() && s.back() == '/') s.remove_suffix(1);
  return s;
}

using Clock = std::chrono::steady_clock;

// A fetch and a parse within what is left of the call's time; every failure is silent. The body
// is kept for the HTML test.
std::optional<feed_parser::Feed> try_feed(const std::string& url, Clock::time_point deadline,
                                          std::string* body_out = nullptr) {
  // The cast drops fractions: less than a millisecond left counts as no time, and no request is
  // sent.
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  if (left.count() <= 0) return std::nullopt;
  Body body;
  try {
    body = fetch_bytes(url, std::min(left, FETCH_TIMEOUT));
  } catch (const std::exception&) {
    return std::nullopt;
  }
  try {
    return feed_parser::parse(body.bytes, url, body.charset);
  } catch (const std::exception&) {
    // Only a body that arrived but did not parse is handed out. After a failed request the
    // caller's string stays empty, and fetch_feed then skips the search for links and the fallback
    // paths.
    if (body_out) *body_out = std::move(body.bytes);
    return std::nullopt;
  }
}

bool looks_like_html(const std::string& text) {
  return text.find("<html") != std::string::npos || text.find("<!DOCTYPE") != std::string::npos ||
         text.find("<!doctype") != std::string::npos;
}

// Scheme, "//" and host (with any port) of an address.
std::string origin_of(const std::string& address) {
  std::string out;
  size_t pos = 0;
  for (int piece = 0; piece < 3; ++piece) {
    size_t slash = address.find('/', pos);
    if (piece > 0) out += '/';
    out += address.substr(pos, slash == std::string::npos ? std::string::npos : slash - pos);
    if (slash == std::string::npos) break;
    pos = slash + 1;
  }
  return out;
}

std::string resolve_link(const std::string& value, const std::string& page_address) {
  if (has_scheme(value)) return value;
  if (value[0] == '/') return origin_of(page_address) + value;
  return std::string(cut_trailing_slashes(page_address)) + "/" + value;
}

constexpr std::string_view FEED_MARKERS[] = {"application/rss+xml", "application/atom+xml", "text/xml",
                                           "rel=alternate", "rel='alternate'", "rel=\"alternate\""};

// Where a marker next occurs in a text, for positions that only move forward: each stretch of the
// text is searched once, however many tags span it.
class NextOf {
 public:
  // Keeps views only: the text must outlive the object and stay unchanged.
  NextOf(std::string_view text, std::string_view marker) : text_(text), marker_(marker) {}
  // The first place at or after `from`; the text's size when there is none.
  size_t at(size_t from) {
    // A cached place at or after `from` is still the next one, as positions never go back. A
    // marker that is not found is cached as the text's size and not searched for again.
    if (!known_ || next_ < from) {
      next_ = std::min(text_.find(marker_, from), text_.size());
      known_ = true;
    }
    return next_;
  }
  // True when the marker lies wholly in [from, to).
  bool within(size_t from, size_t to) { return at(from) + marker_.size() <= to; }

 private:
  std::string_view text_;
  std::string_view marker_;
  size_t next_ = 0;
  bool known_ = false;
};

bool is_white(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

}  // namespace

std::string normalise_address(const std::string& address) {
  std::string trimmed(text::trim(address));
  return has_scheme(trimmed) ? trimmed : "https://" + trimmed;
}

std::string site_table_address(const std::string& normalised) {
  std::string lower = unicode::to_lower(normalised);
  std::string_view rest = lower;
  cut_repeated(rest, "http://");
  cut_repeated(rest, "https://");
  cut_repeated(rest, "www.");
  size_t slash = rest.find('/');
  std::string_view host = rest.substr(0, slash);
  std::string_view path = slash == std::string_view::npos ? std::string_view() : cut_trailing_slashes(rest.substr(slash));
  for (const auto& entry : site_table()) {
    if (entry.host != host) continue;
    for (const auto& route : entry.routes)
      if (route.path == path) return std::string(route.feed);
  }
  // Given back in its own case; the lower-cased copy serves only the lookup.
  return normalised;
}

std::vector<std::string> discover_feeds(const std::string& page, const std::string& page_address) {
  std::string lower = unicode::to_lower(page);
  // Values are read from the page as received unless lower-casing moved the byte positions.
  const std::string& source = lower.size() == page.size() ? page : lower;
  NextOf tag_end(lower, ">");
  NextOf href(lower, "href=");
  std::vector<NextOf> markers;
  for (std::string_view m : FEED_MARKERS) markers.emplace_back(lower, m);
  std::vector<std::string> found;
  std::unordered_set<std::string> seen;
  // Tags that end together and share their "href=" give the same value: it is read once.
  size_t last_value = std::string::npos, last_end = std::string::npos;
  size_t at = 0;
  while (found.size() < MAX_CANDIDATES && (at = lower.find("<link", at)) != std::string::npos) {
    size_t start = at + 5;
    // A tag that is never closed runs to the end of the text.
    size_t end = tag_end.at(start);
    // Moved on before the tests, so that each `continue` below goes on to the next tag instead of
    // finding this one again.
    at = start;
    // none_of stops at the first marker found, so the others may lag behind; they catch up when
    // next asked, since `start` only grows.
    if (std::none_of(markers.begin(), markers.end(), [&](NextOf& m) { return m.within(start, end); })) continue;
    if (!href.within(start, end)) continue;
    size_t from = href.at(start) + 5;
    if (from == last_value && end == last_end) continue;
    last_value = from;
    last_end = end;
    std::string_view raw = std::string_view(source).substr(from, end - from);
    std::string_view value;
    if (!raw.empty() && (raw[0] == '"' || raw[0] == '\'')) {
      // Without a closing quote the value runs to the end of the tag.
      size_t close = raw.find(raw[0], 1);
      value = raw.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1);
    } else {
      size_t b = 0;
      while (b < raw.size() && is_white(raw[b])) ++b;
      size_t e = b;
      while (e < raw.size() && !is_white(raw[e])) ++e;
      value = raw.substr(b, e - b);
      while (!value.empty() && value.back() == '>') value.remove_suffix(1);
    }
    if (value.empty()) continue;
    std::string url = resolve_link(std::string(value), page_address);
    if (seen.insert(url).second) found.push_back(std::move(url));
  }
  return found;
}

feed_parser::Feed fetch_feed(const std::string& address, std::chrono::milliseconds budget) {
  // Fixed once, so that the time a slow attempt uses is taken from the later ones. Changes of the
  // system time do not move the steady clock.
  const Clock::time_point deadline = Clock::now() + budget;
  std::string normalised = normalise_address(address);
  std::string chosen = site_table_address(normalised);

  std::string page;  // the body that was no feed
  std::optional<feed_parser::Feed> feed = try_feed(chosen, deadline, &page);
  if (feed) return std::move(*feed);
  if (!page.empty()) {
    unicode::make_valid(page);  // in place: a large body is not copied
    if (looks_like_html(page)) {
      // Candidates are tried without an output body, so a linked address that turns out to be HTML
      // is not searched in turn.
      for (const auto& candidate : discover_feeds(page, chosen))
        if ((feed = try_feed(candidate, deadline))) return std::move(*feed);
      std::string origin = origin_of(chosen);
      for (const char* path : FALLBACK_PATHS)
        if ((feed = try_feed(origin + path, deadline))) return std::move(*feed);
    }
  }
  // Without a table entry both addresses are equal, and this request would only repeat the first.
  if (chosen != normalised)
    if ((feed = try_feed(normalised, deadline))) return std::move(*feed);
  throw Error("Could not load or parse RSS feed from " + address);
}

}  // namespace velmorant::content_apis
