// An HTTP peer on 127.0.0.1 in a child process of its own, so that what it holds and sends is not
// counted in this process's memory figures. The child is killed with the object.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>

#include "support/http_server.h"

namespace velmorant::test {

class PeerProcess {
 public:
  // `answer` is made in the child, once, before it serves.
  explicit PeerProcess(const std::function<HttpServer::Handler()>& answer);
  ~PeerProcess();
  PeerProcess(const PeerProcess&) = delete;
  PeerProcess& operator=(const PeerProcess&) = delete;

  int port() const { return port_; }
  std::string url(const std::string& path, const std::string& host = "127.0.0.1") const {
    return "http://" + host + ":" + std::to_string(port_) + path;
  }

 private:
  pid_t pid_ = -1;
  int port_ = 0;
};

}  // namespace velmorant::test
