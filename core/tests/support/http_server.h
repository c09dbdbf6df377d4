// A small HTTP/1.1 server on 127.0.0.1 for tests: one handler answers every request, each
// connection on its own thread, one request per connection. It records the requests it saw.
// Given a certificate and its key it speaks HTTPS only.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace velmorant::test {

struct HttpRequest {
  std::string method;
  std::string target;  // path and query as sent
  std::string path;    // without the query
  std::string query;   // after "?", empty when none
  std::map<std::string, std::string> headers;  // names lower-cased
  std::string body;
};

struct HttpResponse {
  int status = 200;
  std::string reason = "OK";
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  std::chrono::milliseconds delay{0};  // wait this long before answering (cut short by stop)
  std::chrono::milliseconds trickle{0};  // send the body a byte at a time, this long apart (until stop)

  static HttpResponse text(std::string body, std::string type = "text/plain; charset=utf-8");
  static HttpResponse status_only(int status, std::string reason);
  static HttpResponse redirect(const std::string& location);
};

// A server certificate (PEM, chain first) and its private key.
struct TlsIdentity {
  std::string cert_file;
  std::string key_file;
};

class HttpServer {
 public:
  using Handler = std::function<HttpResponse(const HttpRequest&)>;

  explicit HttpServer(Handler handler, std::optional<TlsIdentity> tls = std::nullopt);
  ~HttpServer();
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  int port() const { return port_; }
  // "http://127.0.0.1:<port>", or "https://..." in TLS mode
  std::string base() const;
  std::string url(const std::string& path) const { return base() + path; }

  std::vector<HttpRequest> requests() const;
  size_t request_count() const;
  void clear_requests();

 private:
  void accept_loop();
  void serve(int fd);

  Handler handler_;
  void* tls_ = nullptr;  // SSL_CTX in TLS mode
  int listen_fd_ = -1;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  std::thread acceptor_;
  mutable std::mutex lock_;
  std::condition_variable stop_wake_;
  std::vector<std::thread> workers_;
  std::vector<HttpRequest> seen_;
};

// A loopback port that nothing listens on (it was free a moment ago).
int free_port();

// Percent-decoding of a query value ("+" stays as it is).
std::string url_decode(const std::string& s);
// The value of one query parameter, decoded; empty when missing.
std::string query_param(const std::string& query, const std::string& name);

}  // namespace velmorant::test
