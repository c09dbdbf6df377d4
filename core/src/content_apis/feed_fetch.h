// From an address as a user typed it to a parsed feed: the built-in table of news sites, the
// feed itself, feeds linked from an HTML page, and a few usual feed paths.
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "feed_parser/feed.h"

namespace velmorant::content_apis {

// Of the feeds an HTML page links, the first this many are found and tried.
inline constexpr size_t MAX_CANDIDATES = 8;
// The whole of one fetch_feed, every request included; each request has at most its own 20 s.
inline constexpr std::chrono::milliseconds FEED_DEADLINE{60000};

// Throws Error "Could not load or parse RSS feed from <address as given>".
feed_parser::Feed fetch_feed(const std::string& address, std::chrono::milliseconds budget = FEED_DEADLINE);

// Trimmed, with "https://" in front unless it starts with "http://" or "https://".
std::string normalise_address(const std::string& address);
// The address to fetch for a normalised address: a site table entry's feed, or the address.
std::string site_table_address(const std::string& normalised);
// Feed addresses linked from an HTML page, resolved against the page address, in page order,
// without duplicates: the first MAX_CANDIDATES. The work grows with the page's length.
std::vector<std::string> discover_feeds(const std::string& page, const std::string& page_address);

}  // namespace velmorant::content_apis
