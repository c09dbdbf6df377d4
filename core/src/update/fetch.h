// The two GETs of the update server and the release-notes probe: a fresh client per call, one
// overall time-out, the client's own headers, redirects followed (at most 10), a status from 400
// to 599 a failure, a cap on the body.
#pragma once

#include <optional>
#include <string>

namespace velmorant::update {

inline constexpr size_t TEXT_LIMIT = 10 * 1024 * 1024;    // get_text, 5-second time-out
inline constexpr size_t BYTES_LIMIT = 128 * 1024 * 1024;  // get_bytes, 300-second time-out

struct Transport {
  bool https_only = true;  // refuse plain http, redirects included
  std::string ca_file;     // trusted roots in place of the system's, when set
};

// The body as text (invalid UTF-8 replaced by U+FFFD); nothing on any failure.
std::optional<std::string> get_text(const std::string& url, const Transport& transport);
// The body bytes; throws Error with the HTTP client's text.
std::string get_bytes(const std::string& url, const Transport& transport);

}  // namespace velmorant::update
