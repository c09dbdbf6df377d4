/*
 * Sends GET requests with fixed headers through the platform's HTTP client. fetch_bytes leaves the
 * body undecoded beside its declared charset, so that the caller can pass both to the feed parser;
 * fetch_text gives UTF-8 at once.
 */
#include "content_apis/http_fetch.h"

#include "lib/text.h"
#include "lib/unicode.h"
#include "platform/http.h"

namespace velmorant::content_apis {
namespace {

platform::http::Response get(const std::string& url, const char* accept, std::chrono::milliseconds timeout) {
  platform::http::Request request;
  request.url = url;
  request.headers = {{"User-Agent", USER_AGENT}, {"Accept", accept}};
  request.timeout = timeout;
  return platform::http::send(request);
}

}  // namespace

Body fetch_bytes(const std::string& url, std::chrono::milliseconds timeout) {
  auto response = get(url, FEED_ACCEPT, timeout);
  return {std::move(response.body), charset_of(response.content_type)};
}

std::string fetch_text(const std::string& url) { return unicode::lossy(get(url, PAGE_ACCEPT, FETCH_TIMEOUT).body); }

std::string charset_of(std::string_view content_type) {
  size_t pos = 0;
  while ((pos = content_type.find(';', pos)) != std::string_view::npos) {
    // This view runs to the end of the whole value and may hold further parameters, so the charset
    // is cut at the next semicolon below: "charset=UTF-8; x=1" gives "utf-8".
    std::string_view param = text::trim(content_type.substr(pos + 1));
    pos += 1;
    size_t eq = param.find('=');
    if (eq == std::string_view::npos || unicode::to_lower(text::trim(param.substr(0, eq))) != "charset") continue;
    std::string_view value = text::trim(param.substr(eq + 1));
    value = value.substr(0, value.find(';'));
    value = text::trim(value);
    // Without a closing quote the length stays huge and substr takes the rest.
    if (value.size() >= 2 && value.front() == '"') value = value.substr(1, value.find('"', 1) - 1);
    return unicode::to_lower(text::trim(value));
  }
  return "";
}

}  // namespace velmorant::content_apis
