#include "platform/http.h"

#include "lib/url.h"
#include "platform/curl_handle.h"

namespace velmorant::platform::http {
namespace {

struct Transfer {
  size_t max_body;
  std::string body;
  std::string reason;
  bool too_large = false;
};

size_t on_body(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  size_t n = size * count;
  if (n > t->max_body - t->body.size()) {
    t->too_large = true;
    return 0;  // aborts the transfer
  }
  t->body.append(data, n);
  return n;
}

// Keeps the reason phrase of the last status line (redirects bring several).
size_t on_header(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  size_t n = size * count;
  std::string line(data, n);
  if (line.rfind("HTTP/", 0) == 0) {
    t->body.clear();
    t->reason.clear();
    auto first = line.find(' ');
    auto second = first == std::string::npos ? std::string::npos : line.find(' ', first + 1);
    if (second != std::string::npos) {
      t->reason = line.substr(second + 1);
      while (!t->reason.empty() && (t->reason.back() == '\r' || t->reason.back() == '\n')) t->reason.pop_back();
    }
  }
  return n;
}

// The address must parse and name http or https (or https alone) before any connection is tried;
// the request goes to the address as the core's one URL rule writes it.
std::string checked_address(const std::string& address, bool https_only) {
  url::Url parsed;
  try {
    parsed = url::parse(address);
  } catch (const Error& e) {
    throw Failure(Stage::Build, "invalid address " + address + ": " + e.what());
  }
  if (parsed.scheme != "https" && (https_only || parsed.scheme != "http"))
    throw Failure(Stage::Build, "invalid address " + address + ": unsupported scheme " + parsed.scheme);
  return parsed.text;
}

}  // namespace

std::string status_text(const Response& response) {
  std::string text = std::to_string(response.status);
  if (!response.reason.empty()) text += " " + response.reason;
  return text;
}

Response send(const Request& request) {
  const std::string address = checked_address(request.url, request.https_only);
  curl::Easy client = curl::make_easy();
  if (!client) throw Failure(Stage::Build, "could not create an HTTP client");
  CURL* c = client.get();

  Transfer t{request.max_body, {}, {}, false};
  char errbuf[CURL_ERROR_SIZE] = {0};
  curl::List headers;
  for (const auto& [name, value] : request.headers)
    if (!headers.add(name + ": " + value)) throw Failure(Stage::Build, "could not build a request for " + address);

  curl_easy_setopt(c, CURLOPT_URL, address.c_str());
  const char* protocols = request.https_only ? "https" : "http,https";
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, protocols);
  curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, protocols);
  curl::trust_only(c, request.ca_file);
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(c, CURLOPT_MAXREDIRS, 10L);
  curl_easy_setopt(c, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_FORBID_REUSE, 1L);
  curl_easy_setopt(c, CURLOPT_FRESH_CONNECT, 1L);
  curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(request.timeout.count()));
  curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(request.max_body));
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errbuf);
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, on_body);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &t);
  curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, on_header);
  curl_easy_setopt(c, CURLOPT_HEADERDATA, &t);
  if (headers.get()) curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());
  if (request.method == "POST") {
    curl_easy_setopt(c, CURLOPT_POST, 1L);
    curl_easy_setopt(c, CURLOPT_POSTFIELDS, request.body.data());
    curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
  } else {
    curl_easy_setopt(c, CURLOPT_HTTPGET, 1L);
  }

  CURLcode rc = curl_easy_perform(c);
  if (rc != CURLE_OK) {
    std::string reason = errbuf[0] ? std::string(errbuf) : std::string(curl_easy_strerror(rc));
    if (t.too_large || rc == CURLE_FILESIZE_EXCEEDED)
      throw Failure(Stage::Body, "response body from " + address + " is larger than " +
                                     std::to_string(request.max_body) + " bytes");
    long status = 0;
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
    if (rc == CURLE_UNSUPPORTED_PROTOCOL && status >= 300 && status < 400) {
      char* target = nullptr;
      curl_easy_getinfo(c, CURLINFO_EFFECTIVE_URL, &target);
      throw Failure(Stage::Transport, "error sending request for url (" + request.url + "): redirect to " +
                                          (target ? target : "another address") + " refused: " + reason);
    }
    if (rc == CURLE_URL_MALFORMAT || rc == CURLE_UNSUPPORTED_PROTOCOL)
      throw Failure(Stage::Build, "invalid address " + address + ": " + reason);
    Stage stage = (rc == CURLE_PARTIAL_FILE || rc == CURLE_BAD_CONTENT_ENCODING || rc == CURLE_WRITE_ERROR)
                      ? Stage::Body
                      : Stage::Transport;
    throw Failure(stage, "error sending request for url (" + address + "): " + reason);
  }

  Response response;
  curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &response.status);
  response.reason = std::move(t.reason);
  char* type = nullptr;
  if (curl_easy_getinfo(c, CURLINFO_CONTENT_TYPE, &type) == CURLE_OK && type) response.content_type = type;
  response.body = std::move(t.body);
  if (response.status >= 400 && response.status <= 599) {
    const char* where = address.c_str();
    char* effective = nullptr;
    if (curl_easy_getinfo(c, CURLINFO_EFFECTIVE_URL, &effective) == CURLE_OK && effective) where = effective;
    throw Failure(Stage::Status, "HTTP status " + status_text(response) + " for url (" + where + ")");
  }
  return response;
}

}  // namespace velmorant::platform::http
