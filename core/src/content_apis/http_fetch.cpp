#include "content_apis/http_fetch.h"

#include "content_apis/unicode.h"
#include "platform/http.h"

namespace velmorant::content_apis {
namespace {

std::string get(const std::string& url, const char* accept) {
  platform::http::Request request;
  request.url = url;
  request.headers = {{"User-Agent", USER_AGENT}, {"Accept", accept}};
  request.timeout = std::chrono::seconds(20);
  return platform::http::send(request).body;
}

}  // namespace

std::string fetch_bytes(const std::string& url) { return get(url, FEED_ACCEPT); }

std::string fetch_text(const std::string& url) { return unicode::lossy(get(url, PAGE_ACCEPT)); }

}  // namespace velmorant::content_apis
