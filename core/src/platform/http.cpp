/*
 * Fetches a URL by looping over single exchanges until one answers without a redirect. send fixes
 * the start and deadline once, checks the address, and passes both times to every exchange. An
 * exchange waits for its peer's place, runs a fresh libcurl client whose callbacks fill a
 * Transfer, and returns the reply with the redirect target, if there is one. send then returns the
 * reply, throws, or checks the target's scheme and goes round again. Errors leave as Failure, with
 * the stage that callers can read.
 */
#include "platform/http.h"

#include <optional>

#include "lib/url.h"
#include "platform/curl_handle.h"
#include "platform/peer_share.h"

namespace velmorant::platform::http {
namespace {

// Filled by the two callbacks while curl_easy_perform runs. too_large records that on_body itself
// stopped the transfer, which libcurl's result code alone does not tell.
struct Transfer {
  size_t max_body;
  std::string body;
  std::string reason;
  bool too_large = false;
};

size_t on_body(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  size_t n = size * count;
  // The body never grows past max_body, so the subtraction cannot wrap. With a cap of 10 and 8
  // bytes held, a block of 2 fits and a block of 3 is refused whole.
  if (n > t->max_body - t->body.size()) {
    t->too_large = true;
    return 0;  // aborts the transfer
  }
  t->body.append(data, n);
  return n;
}

// Keeps the reason phrase of the last status line (an interim 1xx answer brings one more).
size_t on_header(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  size_t n = size * count;
  std::string line(data, n);
  if (line.rfind("HTTP/", 0) == 0) {
    // A status line starts a new reply, so whatever an earlier one left is dropped and the cap
    // counts from zero again.
    t->body.clear();
    t->reason.clear();
    auto first = line.find(' ');
    // In "HTTP/1.1 404 Not Found" the spaces at 8 and 12 enclose the number, and the reason starts
    // at 13. Without a second space the reason stays empty.
    auto second = first == std::string::npos ? std::string::npos : line.find(' ', first + 1);
    if (second != std::string::npos) {
      t->reason = line.substr(second + 1);
      while (!t->reason.empty() && (t->reason.back() == '\r' || t->reason.back() == '\n')) t->reason.pop_back();
    }
  }
  return n;
}

constexpr int MAX_REDIRECTS = 10;

bool allowed(const url::Url& parsed, bool https_only) {
  return parsed.scheme == "https" || (!https_only && parsed.scheme == "http");
}

// The address must parse and name http or https (or https alone) before any connection is tried;
// the request goes to the address as the core's one URL rule writes it.
url::Url checked_address(const std::string& address, bool https_only) {
  url::Url parsed;
  try {
    parsed = url::parse(address);
  } catch (const Error& e) {
    throw Failure(Stage::Build, "invalid address " + address + ": " + e.what());
  }
  if (!allowed(parsed, https_only))
    throw Failure(Stage::Build, "invalid address " + address + ": unsupported scheme " + parsed.scheme);
  return parsed;
}

long elapsed_ms(peers::Clock::time_point since) {
  return static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(peers::Clock::now() - since).count());
}

// What one exchange brings back.
struct Hop {
  Response response;
  std::optional<std::string> location;  // a redirect's target as the library resolves it
};

// One exchange, holding a place among its peer's requests in flight from before it connects until
// it has ended. `address` names the request in error texts, `hop` is where this one goes.
Hop exchange(const Request& request, const std::string& address, const url::Url& hop, const std::string& method,
             peers::Clock::time_point start, peers::Clock::time_point deadline) {
  const std::string peer = hop.host.value_or("");
  // Declared before the client, so it is destroyed after it: the connection is closed before the
  // place goes to the next request in line.
  auto place = peers::take(peer, deadline);
  if (!place)
    throw Failure(Stage::Transport, "error sending request for url (" + address + "): timed out after " +
                                        std::to_string(elapsed_ms(start)) + " ms waiting behind the " +
                                        std::to_string(peers::REQUESTS_PER_PEER) + " requests in flight to " + peer);
  // Measured after the wait, so time spent in line is taken off: 1500 ms of waiting leaves 18500
  // of 20000. Rounding up keeps a last fraction of a millisecond as 1. Zero must not reach
  // CURLOPT_TIMEOUT_MS, where it means no time-out at all.
  auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - peers::Clock::now());
  if (left.count() <= 0)
    throw Failure(Stage::Transport, "error sending request for url (" + address + "): timed out after " +
                                        std::to_string(elapsed_ms(start)) + " ms");

  curl::Easy client = curl::make_easy();
  if (!client) throw Failure(Stage::Build, "could not create an HTTP client");
  CURL* c = client.get();

  // libcurl keeps only pointers to this, to errbuf and to the header list, so all three must stay
  // in place until curl_easy_perform returns.
  Transfer t{request.max_body, {}, {}, false};
  char errbuf[CURL_ERROR_SIZE] = {0};
  curl::List headers;
  for (const auto& [name, value] : request.headers)
    if (!headers.add(name + ": " + value)) throw Failure(Stage::Build, "could not build a request for " + address);

  curl_easy_setopt(c, CURLOPT_URL, hop.text.c_str());
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, request.https_only ? "https" : "http,https");
  curl::trust_only(c, request.ca_file);
  curl_easy_setopt(c, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
  // Keeps libcurl from using signals for its time-outs, which is not safe to rely on in a program
  // with several threads.
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_FORBID_REUSE, 1L);
  curl_easy_setopt(c, CURLOPT_FRESH_CONNECT, 1L);
  curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(left.count()));
  // Stops early when the reply declares a length above the cap; on_body catches a body that grows
  // past it without such a declaration.
  curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(request.max_body));
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errbuf);
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, on_body);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &t);
  curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, on_header);
  curl_easy_setopt(c, CURLOPT_HEADERDATA, &t);
  if (headers.get()) curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());
  if (method == "POST") {
    curl_easy_setopt(c, CURLOPT_POST, 1L);
    // libcurl does not copy these bytes, so request.body must outlive the transfer. The explicit
    // size lets a body with zero bytes in it go out whole.
    curl_easy_setopt(c, CURLOPT_POSTFIELDS, request.body.data());
    curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
  } else {
    curl_easy_setopt(c, CURLOPT_HTTPGET, 1L);
  }

  CURLcode rc = curl_easy_perform(c);
  if (rc != CURLE_OK) {
    std::string reason = errbuf[0] ? std::string(errbuf) : std::string(curl_easy_strerror(rc));
    // Tested before the stage is chosen, because an abort by on_body comes back as
    // CURLE_WRITE_ERROR and would otherwise get the general text.
    if (t.too_large || rc == CURLE_FILESIZE_EXCEEDED)
      throw Failure(Stage::Body, "response body from " + address + " is larger than " +
                                     std::to_string(request.max_body) + " bytes");
    if (rc == CURLE_URL_MALFORMAT || rc == CURLE_UNSUPPORTED_PROTOCOL)
      throw Failure(Stage::Build, "invalid address " + address + ": " + reason);
    Stage stage = (rc == CURLE_PARTIAL_FILE || rc == CURLE_BAD_CONTENT_ENCODING || rc == CURLE_WRITE_ERROR)
                      ? Stage::Body
                      : Stage::Transport;
    throw Failure(stage, "error sending request for url (" + address + "): " + reason);
  }

  Hop out;
  curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &out.response.status);
  out.response.reason = std::move(t.reason);
  char* type = nullptr;
  // The string belongs to the client and is copied here, before the client is cleaned up on
  // return; the redirect target below is copied for the same reason.
  if (curl_easy_getinfo(c, CURLINFO_CONTENT_TYPE, &type) == CURLE_OK && type) out.response.content_type = type;
  out.response.body = std::move(t.body);
  char* target = nullptr;
  // libcurl is not told to follow redirects, so it reports the target here instead, with a
  // relative Location already made absolute.
  if (curl_easy_getinfo(c, CURLINFO_REDIRECT_URL, &target) == CURLE_OK && target) out.location = target;
  return out;
}

}  // namespace

std::string status_text(const Response& response) {
  std::string text = std::to_string(response.status);
  if (!response.reason.empty()) text += " " + response.reason;
  return text;
}

// Redirects are followed here, one exchange each, so that every hop counts against the peer it
// goes to; all of them share the one time-out.
Response send(const Request& request) {
  // Can lie before now when the thread has set an earlier start for its first request; that
  // earlier time then counts against the time-out. The call clears the setting, so it must be made
  // once, outside the loop.
  const peers::Clock::time_point start = peers::request_start();
  const peers::Clock::time_point deadline = start + request.timeout;
  url::Url hop = checked_address(request.url, request.https_only);
  // Kept apart from hop, which changes with each redirect, so that errors from a later exchange
  // still name the address first asked for.
  const std::string address = hop.text;
  std::string method = request.method;
  for (int redirects = 0;; ++redirects) {
    Hop answer = exchange(request, address, hop, method, start, deadline);
    Response& response = answer.response;
    // A 3xx reply without a target also ends here and is returned as an ordinary response.
    if (!answer.location) {
      if (response.status >= 400 && response.status <= 599)
        throw Failure(Stage::Status, "HTTP status " + status_text(response) + " for url (" + hop.text + ")");
      return std::move(response);
    }
    // Reached only when the reply redirects again: the first exchange has redirects at 0, so up to
    // 11 exchanges run and the eleventh may still answer normally.
    if (redirects == MAX_REDIRECTS)
      throw Failure(Stage::Transport, "error sending request for url (" + address + "): Maximum (" +
                                          std::to_string(MAX_REDIRECTS) + ") redirects followed");
    const std::string& target = *answer.location;
    try {
      hop = url::parse(target);
    } catch (const Error& e) {
      throw Failure(Stage::Transport, "error sending request for url (" + request.url + "): redirect to " + target +
                                          " refused: " + e.what());
    }
    // Checked again for each target, so an https_only request that is redirected to plain http
    // fails before it connects there.
    if (!allowed(hop, request.https_only))
      throw Failure(Stage::Transport, "error sending request for url (" + request.url + "): redirect to " + target +
                                          " refused: unsupported scheme " + hop.scheme);
    // As browsers do: a POST answered by 301, 302 or 303 goes on as a GET.
    if (method == "POST" && response.status >= 301 && response.status <= 303) method = "GET";
  }
}

}  // namespace velmorant::platform::http
