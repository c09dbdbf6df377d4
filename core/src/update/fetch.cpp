/*
 * Fetches a small text or a large download over HTTP, both through one request builder that
 * applies the caller's transport rules, time-out and size cap.
 */
#include "update/fetch.h"

#include "lib/unicode.h"
#include "platform/http.h"

namespace velmorant::update {
namespace {

platform::http::Request get(const std::string& url, const Transport& transport, std::chrono::seconds timeout,
                            size_t limit) {
  platform::http::Request r;
  r.url = url;
  r.timeout = timeout;
  r.max_body = limit;
  r.https_only = transport.https_only;
  r.ca_file = transport.ca_file;
  return r;
}

}  // namespace

// An empty body is still a value, so callers can tell it from a failure; exceptions other than
// Error pass through.
std::optional<std::string> get_text(const std::string& url, const Transport& transport) {
  try {
    return unicode::lossy(
        platform::http::send(get(url, transport, std::chrono::seconds(5), TEXT_LIMIT)).body);
  } catch (const Error&) {
    return std::nullopt;
  }
}

std::string get_bytes(const std::string& url, const Transport& transport) {
  return std::move(platform::http::send(get(url, transport, std::chrono::seconds(300), BYTES_LIMIT)).body);
}

}  // namespace velmorant::update
