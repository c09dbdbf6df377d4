/*
 * Lets one process per user and display own an abstract socket, and later launches pass their
 * message to it. claim() first acts as a client through hand_over(); only when that reaches no
 * instance of this user does it bind the name and start a guard. The guard's thread runs serve(),
 * which takes connections one after another and passes each to take() for reading, acknowledging
 * and the handler. An eventfd wakes that thread when the guard is destroyed. Deadlines are fixed
 * points in time, so many small reads or writes cannot stretch them.
 */
#include "platform/single_instance.h"

#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "lib/json.h"

namespace velmorant::platform {
namespace {
using Clock = std::chrono::steady_clock;

socklen_t address(const std::string& identifier, sockaddr_un& addr) {
  std::memset(&addr, 0, sizeof addr);
  addr.sun_family = AF_UNIX;
  // Room is kept for the leading NUL and one byte more: with a sun_path of 108 bytes, the name is
  // cut to 106. Both sides cut alike and so still meet.
  std::string name = SingleInstance::socket_name(identifier).substr(0, sizeof(addr.sun_path) - 2);
  std::memcpy(addr.sun_path + 1, name.data(), name.size());  // abstract: leading NUL
  // An abstract name has no terminator; its length is what ends it. A name of 30 bytes gives 2 + 1
  // + 30 = 33.
  return static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
}

// Only a process of the same user may hand over, or be handed over to.
bool same_user(int fd) {
  ucred cred{};
  socklen_t len = sizeof cred;
  return getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0 && cred.uid == getuid();
}

// Sets the socket's send and receive time-outs to what is left until the deadline; false once
// nothing is left.
bool time_left(int fd, Clock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::microseconds>(deadline - Clock::now()).count();
  // Must return before the time-outs are set: a zero timeval would mean waiting without end.
  if (left <= 0) return false;
  // 1,500,000 µs left become 1 s and 500,000 µs.
  timeval tv{static_cast<time_t>(left / 1000000), static_cast<suseconds_t>(left % 1000000)};
  setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  return true;
}

bool send_all(int fd, const std::string& bytes, Clock::time_point deadline) {
  size_t done = 0;
  while (done < bytes.size()) {
    if (!time_left(fd, deadline)) return false;
    // MSG_NOSIGNAL makes a peer that has gone a failed send instead of a SIGPIPE that ends the
    // process.
    ssize_t n = send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

// The hand-over's bytes until the sender closes, the deadline passes or the limit is reached.
std::string read_handover(int fd, Clock::time_point deadline) {
  std::string out;
  char buf[4096];
  // The size is checked before each read, so the result can pass the limit by up to one buffer of
  // 4096 bytes. A time-out or an error keeps what has arrived so far.
  while (out.size() <= SingleInstance::READ_LIMIT) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) break;
    pollfd p{fd, POLLIN, 0};
    int ready = poll(&p, 1, static_cast<int>(left));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) break;
    ssize_t n = read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    out.append(buf, static_cast<size_t>(n));
  }
  return out;
}

// `reached` tells claim() whether the outcome is final; while it is false, claim() goes on to
// listen itself.
SingleInstance::Outcome hand_over(int fd, const struct sockaddr_un& addr, socklen_t len,
                                  std::chrono::milliseconds wait, bool& reached) {
  // At least 1 ms, so that a wait of 0 still leaves a time-out to set.
  auto deadline = Clock::now() + std::max(wait, std::chrono::milliseconds(1));
  reached = false;
  // The send time-out also bounds the connect, which blocks while the listener's queue is full.
  time_left(fd, deadline);
  if (connect(fd, reinterpret_cast<const sockaddr*>(&addr), len) != 0) {
    // Nobody listens: this is the first instance. A listener whose queue stays full is stuck.
    if (errno == ECONNREFUSED || errno == ENOENT) return SingleInstance::Outcome::First;
    reached = true;
    return SingleInstance::Outcome::NoAnswer;
  }
  if (!same_user(fd)) return SingleInstance::Outcome::First;
  reached = true;
  char cwd[PATH_MAX] = "";
  if (!getcwd(cwd, sizeof cwd)) cwd[0] = 0;
  std::string msg = Json{{"args", Json::array()}, {"cwd", cwd}}.dump();
  if (!send_all(fd, msg, deadline)) return SingleInstance::Outcome::NoAnswer;
  // Ends the message: read_handover() reads until the sender closes, and without this would
  // acknowledge only after its own deadline.
  shutdown(fd, SHUT_WR);
  char ack = 0;
  for (;;) {
    if (!time_left(fd, deadline)) return SingleInstance::Outcome::NoAnswer;
    ssize_t n = recv(fd, &ack, 1, 0);
    if (n < 0 && errno == EINTR) continue;
    // A receive of 0 means the other side closed without acknowledging.
    return n == 1 ? SingleInstance::Outcome::HandedOver : SingleInstance::Outcome::NoAnswer;
  }
}

}  // namespace

std::string SingleInstance::socket_name(const std::string& identifier) {
  // One instance per user and desktop session (display), as a session bus would scope it.
  const char* display = std::getenv("WAYLAND_DISPLAY");
  // An empty variable counts as unset. With "app", user 1000 and only DISPLAY=":0", the name is
  // "app.single-instance.1000.:0".
  if (!display || !*display) display = std::getenv("DISPLAY");
  return identifier + ".single-instance." + std::to_string(getuid()) + "." + (display ? display : "");
}

// The outcome is First with a null guard when a socket, the bind, the listen or the eventfd fails:
// the process may run, but takes no hand-overs. Callers must check the guard before using it.
SingleInstance::Claim SingleInstance::claim(const std::string& identifier, Handover on_handover,
                                            std::chrono::milliseconds wait) {
  sockaddr_un addr;
  socklen_t len = address(identifier, addr);

  int client = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (client >= 0) {
    bool reached = false;
    Outcome outcome = hand_over(client, addr, len, wait, reached);
    close(client);
    if (reached) return {outcome, nullptr};
  }

  int server = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (server < 0) return {Outcome::First, nullptr};
  if (bind(server, reinterpret_cast<sockaddr*>(&addr), len) != 0 || listen(server, 8) != 0) {
    close(server);
    return {Outcome::First, nullptr};
  }
  int wake = eventfd(0, EFD_CLOEXEC);
  if (wake < 0) {
    close(server);
    return {Outcome::First, nullptr};
  }
  return {Outcome::First, std::unique_ptr<SingleInstance>(new SingleInstance(server, wake, std::move(on_handover)))};
}

SingleInstance::SingleInstance(int listen_fd, int wake_fd, Handover on_handover)
    : listen_fd_(listen_fd), wake_fd_(wake_fd), handover_(std::move(on_handover)) {
  // Started in the body, once the descriptors and the handler that serve() uses are set.
  thread_ = std::thread([this] {
    pthread_setname_np(pthread_self(), "single-instance");
    serve();
  });
}

// The order matters: wake the thread, join it, and only then close the descriptors it polls. The
// join also waits for a hand-over in progress and its handler, so the guard must not be destroyed
// from inside the handler.
SingleInstance::~SingleInstance() {
  uint64_t one = 1;
  ssize_t ignored = write(wake_fd_, &one, sizeof one);
  (void)ignored;
  thread_.join();
  close(listen_fd_);
  close(wake_fd_);
}

void SingleInstance::serve() {
  for (;;) {
    pollfd p[2] = {{listen_fd_, POLLIN, 0}, {wake_fd_, POLLIN, 0}};
    if (poll(p, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    // Looked at before the listener, so that waiting connections cannot delay the end. The eventfd
    // is never read and stays signalled.
    if (p[1].revents) return;
    int conn = accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (conn < 0) continue;
    if (same_user(conn)) take(conn);
    close(conn);
  }
}

void SingleInstance::take(int conn) {
  std::string body = read_handover(conn, Clock::now() + READ_WAIT);
  char ack = 'k';
  // Sent before the parsing and the handler, so that the launch does not wait for either; it
  // confirms receipt, not a valid message.
  send(conn, &ack, 1, MSG_NOSIGNAL);
  std::vector<std::string> args;
  std::string cwd;
  // Text that is not JSON leaves both values empty, and the handler is still called.
  try {
    Json msg = json::parse(body);
    for (const auto& a : msg.value("args", Json::array())) args.push_back(a.get<std::string>());
    cwd = msg.value("cwd", "");
  } catch (const std::exception&) {
  }
  // Runs on the guard's thread, where an exception from the handler would end the process.
  if (handover_) handover_(std::move(args), std::move(cwd));
}

}  // namespace velmorant::platform
