/*
 * Forks a child that serves HTTP and sends its port back through a pipe.
 */
#include "support/peer_process.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace velmorant::test {

PeerProcess::PeerProcess(const std::function<HttpServer::Handler()>& answer) {
  int fds[2];
  if (::pipe(fds) != 0) return;
  pid_ = ::fork();
  if (pid_ == 0) {
    ::close(fds[0]);
    // Built after the fork, since fork copies only the calling thread.
    HttpServer server(answer());
    int p = server.port();
    if (::write(fds[1], &p, sizeof p) != sizeof p) ::_exit(1);
    for (;;) ::pause();
  }
  ::close(fds[1]);
  // A child that dies before writing closes its end of the pipe, so the read returns 0 bytes and
  // the port ends up 0.
  if (pid_ < 0 || ::read(fds[0], &port_, sizeof port_) != sizeof port_) port_ = 0;
  ::close(fds[0]);
}

PeerProcess::~PeerProcess() {
  if (pid_ > 0) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
}

}  // namespace velmorant::test
