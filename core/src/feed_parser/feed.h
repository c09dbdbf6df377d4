// The feed parser: RSS 0.9x, 1.0 and 2.0, Atom 0.3 and 1.0 (read with libxml2 in recover mode,
// lenient with broken feeds) and JSON Feed 1.x (read with nlohmann-json). It yields what the
// content services read of each entry.
//
// Every text field is HTML: HTML and XHTML constructs come as their markup (entities of the
// feed's XML resolved), plain-text constructs come HTML-escaped, so that one HTML cleaner
// serves all of them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmorant::feed_parser {

// A point in time in UTC.
struct Timestamp {
  int64_t seconds = 0;  // since 1970-01-01T00:00:00Z
  uint32_t nanos = 0;
  auto operator<=>(const Timestamp&) const = default;
};

struct MediaContent {
  std::optional<std::string> url;
  std::optional<std::string> content_type;
};

// One Media RSS object (a media:group, a media:content, item-level thumbnails) or enclosure.
struct MediaObject {
  std::vector<std::string> thumbnails;
  std::vector<MediaContent> contents;
};

struct Entry {
  std::optional<std::string> title;
  std::optional<std::string> summary;
  std::optional<std::string> content;
  std::vector<std::string> links;  // the entry's own (alternate) link first
  std::optional<Timestamp> published;
  std::optional<Timestamp> updated;
  std::vector<MediaObject> media;
};

struct Feed {
  std::vector<Entry> entries;  // in document order
};

// Parses a response body. base_url resolves relative links (empty: none are resolved); charset
// is the label of the HTTP charset parameter, lower case, empty when the reply named none.
// Throws velmorant::Error when the body is no feed.
Feed parse(std::string_view body, const std::string& base_url = "", std::string_view charset = "");

// Dates as feeds write them: RFC 822 and its variants, RFC 3339 / ISO 8601 / W3C-DTF.
std::optional<Timestamp> parse_date(std::string_view text);
// RFC 3339 in UTC with the offset written +00:00; fractions only when the time has them.
std::string format_rfc3339(const Timestamp& t);
// strftime pattern applied in UTC.
std::string format_utc(const Timestamp& t, const char* pattern);

}  // namespace velmorant::feed_parser
