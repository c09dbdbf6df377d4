/*
 * A small HTTP/1.1 server on the loopback address for tests, plain or over TLS. The constructor
 * binds a port chosen by the system and starts an acceptor thread, which gives every connection a
 * worker of its own; the worker reads one request, records it, asks the handler for the answer,
 * sends it and closes. One mutex guards the recorded requests and the worker list, and also serves
 * the condition variable that cuts delays short. The destructor stops the acceptor before it joins
 * the workers. Helpers for ports and query strings follow.
 */
#include "support/http_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <openssl/ssl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <stdexcept>

namespace velmorant::test {
namespace {

// One accepted connection, plain or TLS.
struct Conn {
  int fd;
  SSL* ssl = nullptr;

  // Waits up to ms for something to read.
  bool readable(int ms) const {
    // Bytes that OpenSSL has already decrypted no longer show on the socket, so poll alone could
    // wait for data that is already here.
    if (ssl && SSL_pending(ssl) > 0) return true;
    pollfd p{fd, POLLIN, 0};
    return ::poll(&p, 1, ms) > 0;
  }
  ssize_t recv(char* buf, size_t n) const {
    // OpenSSL takes the length as an int, hence the cap of 1 MiB, here and when sending.
    if (ssl) return SSL_read(ssl, buf, static_cast<int>(std::min<size_t>(n, 1 << 20)));
    return ::recv(fd, buf, n, 0);
  }
  bool send_all(const std::string& data) const {
    size_t done = 0;
    while (done < data.size()) {
      size_t chunk = std::min<size_t>(data.size() - done, 1 << 20);
      ssize_t n = ssl ? SSL_write(ssl, data.data() + done, static_cast<int>(chunk))
                      : ::send(fd, data.data() + done, chunk, MSG_NOSIGNAL);
      // Covers an error as well as a client that has gone; the caller then stops sending.
      if (n <= 0) return false;
      done += static_cast<size_t>(n);
    }
    return true;
  }
};

std::string lower(std::string s) {
  for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

}  // namespace

HttpResponse HttpResponse::text(std::string body, std::string type) {
  HttpResponse r;
  r.headers.push_back({"Content-Type", std::move(type)});
  r.body = std::move(body);
  return r;
}

HttpResponse HttpResponse::status_only(int status, std::string reason) {
  HttpResponse r;
  r.status = status;
  r.reason = std::move(reason);
  r.body = r.reason;
  return r;
}

HttpResponse HttpResponse::redirect(const std::string& location) {
  HttpResponse r;
  r.status = 302;
  r.reason = "Found";
  r.headers.push_back({"Location", location});
  return r;
}

HttpServer::HttpServer(Handler handler, std::optional<TlsIdentity> tls) : handler_(std::move(handler)) {
  if (tls) {
    // OpenSSL writes to the socket without MSG_NOSIGNAL: a client gone mid-answer must not end
    // the test process.
    ::signal(SIGPIPE, SIG_IGN);
    SSL_CTX* ctx = SSL_CTX_new(TLS_server_method());
    if (!ctx || SSL_CTX_use_certificate_chain_file(ctx, tls->cert_file.c_str()) != 1 ||
        SSL_CTX_use_PrivateKey_file(ctx, tls->key_file.c_str(), SSL_FILETYPE_PEM) != 1)
      throw std::runtime_error("could not load the test server's certificate");
    tls_ = ctx;
  }
  listen_fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listen_fd_ < 0) throw std::runtime_error("socket failed");
  int one = 1;
  ::setsockopt(listen_fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the system choose; getsockname below reads the choice back.
  addr.sin_port = 0;
  if (::bind(listen_fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(listen_fd_, 64) != 0)
    throw std::runtime_error("bind/listen failed");
  socklen_t len = sizeof addr;
  ::getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&addr), &len);
  port_ = ntohs(addr.sin_port);
  acceptor_ = std::thread([this] { accept_loop(); });
}

HttpServer::~HttpServer() {
  {
    // Set under the mutex, so that a worker about to wait on the condition variable cannot miss
    // the notification.
    std::lock_guard<std::mutex> g(lock_);
    stopping_ = true;
  }
  stop_wake_.notify_all();
  // Once the acceptor has ended, no more workers are added, so the list taken below is complete.
  acceptor_.join();
  ::close(listen_fd_);
  std::vector<std::thread> workers;
  {
    std::lock_guard<std::mutex> g(lock_);
    // The threads are joined outside the lock, because a worker still needs it to record its
    // request or to wait.
    workers.swap(workers_);
  }
  for (auto& w : workers) w.join();
  if (tls_) SSL_CTX_free(static_cast<SSL_CTX*>(tls_));
}

std::string HttpServer::base() const { return (tls_ ? "https://127.0.0.1:" : "http://127.0.0.1:") + std::to_string(port_); }

std::vector<HttpRequest> HttpServer::requests() const {
  std::lock_guard<std::mutex> g(lock_);
  return seen_;
}

size_t HttpServer::request_count() const {
  std::lock_guard<std::mutex> g(lock_);
  return seen_.size();
}

void HttpServer::clear_requests() {
  std::lock_guard<std::mutex> g(lock_);
  seen_.clear();
}

void HttpServer::accept_loop() {
  while (!stopping_) {
    pollfd p{listen_fd_, POLLIN, 0};
    // The 50 ms limit is how soon the loop notices that the server is stopping.
    if (::poll(&p, 1, 50) <= 0) continue;
    int fd = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    std::lock_guard<std::mutex> g(lock_);
    workers_.emplace_back([this, fd] { serve(fd); });
  }
}

void HttpServer::serve(int fd) {
  Conn conn{fd};
  auto finish = [&conn] {
    if (conn.ssl) SSL_free(conn.ssl);
    ::close(conn.fd);
  };
  if (tls_) {
    // The handshake blocks inside OpenSSL, out of reach of the stop flag; this bounds each wait
    // for the client to ten seconds.
    timeval limit{10, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    conn.ssl = SSL_new(static_cast<SSL_CTX*>(tls_));
    if (!conn.ssl || SSL_set_fd(conn.ssl, fd) != 1 || SSL_accept(conn.ssl) != 1) {
      finish();  // e.g. the client refused the certificate
      return;
    }
  }
  std::string data;
  char buf[65536];
  size_t header_end = std::string::npos;
  auto read_more = [&]() {
    // Adds one chunk to data. It fails when the client closes, the server stops, or 200 silent
    // rounds of 50 ms, ten seconds, go by; the count starts anew with each call.
    for (int waited = 0; !stopping_ && waited < 10000; waited += 50) {
      if (conn.readable(50)) {
        ssize_t n = conn.recv(buf, sizeof buf);
        if (n <= 0) return false;
        data.append(buf, static_cast<size_t>(n));
        return true;
      }
    }
    return false;
  };
  // The end of the headers may be split between two chunks, so the whole buffer is searched again.
  // A client that gives up before it is neither recorded nor answered.
  while ((header_end = data.find("\r\n\r\n")) == std::string::npos)
    if (!read_more()) {
      finish();
      return;
    }

  HttpRequest req;
  std::string head = data.substr(0, header_end);
  size_t line_end = head.find("\r\n");
  std::string request_line = head.substr(0, line_end);
  size_t sp1 = request_line.find(' ');
  size_t sp2 = request_line.find(' ', sp1 + 1);
  req.method = request_line.substr(0, sp1);
  // For "GET /a?b=1 HTTP/1.1" the spaces are at 3 and 10, so six characters from 4 give "/a?b=1",
  // which then splits into path "/a" and query "b=1".
  req.target = request_line.substr(sp1 + 1, sp2 - sp1 - 1);
  size_t q = req.target.find('?');
  req.path = req.target.substr(0, q);
  if (q != std::string::npos) req.query = req.target.substr(q + 1);
  // A request without header lines has no line end here, and the loop is skipped.
  size_t pos = line_end == std::string::npos ? head.size() : line_end + 2;
  while (pos < head.size()) {
    size_t end = head.find("\r\n", pos);
    if (end == std::string::npos) end = head.size();
    std::string line = head.substr(pos, end - pos);
    size_t colon = line.find(':');
    if (colon != std::string::npos) {
      std::string value = line.substr(colon + 1);
      value.erase(0, value.find_first_not_of(' '));
      // Names are stored in lower case, so handlers look them up that way; of a repeated header
      // the last value stays.
      req.headers[lower(line.substr(0, colon))] = value;
    }
    pos = end + 2;
  }
  size_t length = req.headers.count("content-length") ? std::stoul(req.headers["content-length"]) : 0;
  // The four bytes are the blank line after the headers. If the client stops early, the request
  // goes on with the shorter body.
  while (data.size() - (header_end + 4) < length)
    if (!read_more()) break;
  req.body = data.substr(header_end + 4, length);
  {
    std::lock_guard<std::mutex> g(lock_);
    // Recorded before the handler runs, so a test can see a request whose answer is still delayed.
    seen_.push_back(req);
  }

  // Called without the lock and from several workers at once, so a handler must guard any state it
  // shares.
  HttpResponse res = handler_(req);
  if (res.delay.count() > 0) {
    std::unique_lock<std::mutex> g(lock_);
    // Stopping the server ends the delay early, and the answer is then sent at once.
    stop_wake_.wait_for(g, res.delay, [this] { return stopping_.load(); });
  }
  std::string out = "HTTP/1.1 " + std::to_string(res.status) + " " + res.reason + "\r\n";
  bool has_type = false;
  for (const auto& [name, value] : res.headers) {
    out += name + ": " + value + "\r\n";
    if (lower(name) == "content-type") has_type = true;
  }
  if (!has_type) out += "Content-Type: text/plain\r\n";
  // The full length is announced even for a trickled body, so a client can tell when one was cut
  // short.
  out += "Content-Length: " + std::to_string(res.body.size()) + "\r\nConnection: close\r\n\r\n";
  bool open = conn.send_all(out);
  if (open && res.trickle.count() == 0) conn.send_all(res.body);
  // Sends one byte per interval. The lock is held for the wait and released before sending, so a
  // slow client does not block the other workers.
  for (size_t i = 0; open && res.trickle.count() > 0 && i < res.body.size(); ++i) {
    std::unique_lock<std::mutex> g(lock_);
    if (stop_wake_.wait_for(g, res.trickle, [this] { return stopping_.load(); })) break;
    g.unlock();
    open = conn.send_all(res.body.substr(i, 1));  // false once the client gave up
  }
  if (conn.ssl) SSL_shutdown(conn.ssl);
  ::shutdown(fd, SHUT_WR);
  // Let the client read everything before the socket goes away.
  pollfd p{fd, POLLIN, 0};
  // Closing with unread input can reset the connection and lose the answer on its way, so input is
  // drained until the client closes, 50 ms pass in silence, or 20 rounds are done.
  for (int i = 0; i < 20 && ::poll(&p, 1, 50) > 0; ++i)
    if (::recv(fd, buf, sizeof buf, 0) <= 0) break;
  finish();
}

// Binds to port 0 to learn a free number and closes the socket again, so nothing is listening
// there on return.
int free_port() {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
    throw std::runtime_error("no free port");
  ::close(fd);
  return ntohs(addr.sin_port);
}

std::string url_decode(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    // Both hex digits must exist: "%41" becomes "A", while "%4" or "%zz" is copied as it stands. A
    // plus sign is not turned into a space.
    if (s[i] == '%' && i + 2 < s.size() + 0 && std::isxdigit(static_cast<unsigned char>(s[i + 1])) &&
        std::isxdigit(static_cast<unsigned char>(s[i + 2]))) {
      out += static_cast<char>(std::stoi(s.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else {
      out += s[i];
    }
  }
  return out;
}

std::string query_param(const std::string& query, const std::string& name) {
  size_t pos = 0;
  while (pos <= query.size()) {
    size_t end = query.find('&', pos);
    if (end == std::string::npos) end = query.size();
    std::string pair = query.substr(pos, end - pos);
    size_t eq = pair.find('=');
    // The first match wins, and names are compared undecoded. A name without "=" gives an empty
    // string, the same as a missing one.
    if (pair.substr(0, eq) == name) return eq == std::string::npos ? "" : url_decode(pair.substr(eq + 1));
    pos = end + 1;
  }
  return "";
}

}  // namespace velmorant::test
