// One HTTP/1.1 exchange on libcurl. Every call makes a fresh client: no connection, cookie or
// session survives it. One overall time-out covers connection, request, response and body; the
// body is read whole up to a cap; a reply status from 400 to 599 is a failure.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "lib/error.h"

namespace velmorant::platform::http {

inline constexpr size_t DEFAULT_MAX_BODY = 10 * 1024 * 1024;  // 10 MiB

struct Request {
  std::string method = "GET";  // GET or POST
  std::string url;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;  // sent with POST
  std::chrono::milliseconds timeout{20000};
  size_t max_body = DEFAULT_MAX_BODY;
  bool https_only = false;  // plain http refused, for the address and every redirect
  std::string ca_file;      // when set, the only trusted roots (the system's are not used)
};

struct Response {
  long status = 0;
  std::string reason;        // the status line's reason phrase, e.g. "Found"
  std::string content_type;  // the Content-Type header of the reply, empty when none
  std::string body;
};

// Which step of the exchange failed; callers that word errors by step read it.
enum class Stage {
  Build,      // the request could not be built (bad address, unsupported scheme)
  Transport,  // connection, TLS or time-out
  Status,     // a reply status from 400 to 599
  Body,       // the body could not be read (too large, broken transfer)
};

class Failure : public Error {
 public:
  Failure(Stage stage, const std::string& text) : Error(text), stage_(stage) {}
  Stage stage() const { return stage_; }

 private:
  Stage stage_;
};

// Performs the exchange. Throws Failure with the client's description of what went wrong.
// Redirects are followed (at most 10, http and https only, or https only); other schemes are
// refused. Each hop holds a place among the requests in flight to its own peer while it runs
// (platform/peer_share.h); the wait for that place is part of the one time-out.
Response send(const Request& request);

// "404 Not Found": the status number and its reason phrase.
std::string status_text(const Response& response);

}  // namespace velmorant::platform::http
