// The two plain HTTP GETs of the content services: fresh client per call, 20-second overall
// time-out, the browser user agent, at most 10 MiB of body, a status from 400 to 599 a failure.
#pragma once

#include <chrono>
#include <string>

namespace velmorant::content_apis {

inline constexpr std::chrono::milliseconds FETCH_TIMEOUT{20000};

inline constexpr const char* USER_AGENT =
    "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) "
    "Chrome/124.0.0.0 Safari/537.36 VelmorantDashboard/35.8";
inline constexpr const char* FEED_ACCEPT =
    "application/rss+xml, application/atom+xml, application/xml, text/xml, text/html;q=0.9, */*;q=0.8";
inline constexpr const char* PAGE_ACCEPT = "text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8";

struct Body {
  std::string bytes;
  std::string charset;  // the charset parameter of the reply's Content-Type, lower case; empty when none
};

// The whole body with the feed Accept header. Throws Error with the HTTP client's text.
Body fetch_bytes(const std::string& url, std::chrono::milliseconds timeout = FETCH_TIMEOUT);
// The whole body with the page Accept header, invalid UTF-8 replaced by U+FFFD.
std::string fetch_text(const std::string& url);

// The charset parameter of a Content-Type value ("text/xml; charset=ISO-8859-1" gives
// "iso-8859-1"), lower case and unquoted; empty when there is none.
std::string charset_of(std::string_view content_type);

}  // namespace velmorant::content_apis
