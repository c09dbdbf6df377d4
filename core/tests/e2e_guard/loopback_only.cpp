// Loaded into every process of a program that an end-to-end test starts (LD_PRELOAD): refuses each
// connection, datagram and name lookup that would leave the machine, and notes it, one line per
// attempt, in the file that VELMORANT_OUTSIDE_LOG names ("name example.org",
// "address 192.0.2.1:443"). Loopback addresses, the name "localhost" and local sockets pass.
#include <arpa/inet.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Without the variable, or if the file can't be opened, nothing is noted, but the caller still
// refuses the attempt. Each line goes out in one write to a file opened for appending, so several
// processes can share the log without overwriting each other's lines.
void note(const std::string& what) {
  const char* path = std::getenv("VELMORANT_OUTSIDE_LOG");
  if (!path || !*path) return;
  int fd = open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  if (fd < 0) return;
  std::string line = what + "\n";
  ssize_t ignored = write(fd, line.data(), line.size());
  (void)ignored;
  close(fd);
}

bool stays_here(const sockaddr* a) {
  // A send without an address uses the peer the socket is already connected to, and connect() has
  // judged that one.
  if (!a) return true;
  if (a->sa_family == AF_INET)
    return (ntohl(reinterpret_cast<const sockaddr_in*>(a)->sin_addr.s_addr) >> 24) == 127;
  if (a->sa_family == AF_INET6) {
    const in6_addr* s = &reinterpret_cast<const sockaddr_in6*>(a)->sin6_addr;
    return IN6_IS_ADDR_LOOPBACK(s) || (IN6_IS_ADDR_V4MAPPED(s) && s->s6_addr[12] == 127);
  }
  return true;  // local, netlink and unspecified addresses
}

// Expects a non-null IPv4 or IPv6 address; refused() ensures this, since stays_here() lets the
// other families pass first.
std::string describe(const sockaddr* a) {
  char host[INET6_ADDRSTRLEN] = "?";
  unsigned port = 0;
  if (a->sa_family == AF_INET) {
    auto* in = reinterpret_cast<const sockaddr_in*>(a);
    inet_ntop(AF_INET, &in->sin_addr, host, sizeof host);
    port = ntohs(in->sin_port);
    return "address " + std::string(host) + ":" + std::to_string(port);
  }
  auto* in6 = reinterpret_cast<const sockaddr_in6*>(a);
  inet_ntop(AF_INET6, &in6->sin6_addr, host, sizeof host);
  return "address [" + std::string(host) + "]:" + std::to_string(ntohs(in6->sin6_port));
}

bool refused(const sockaddr* a) {
  if (stays_here(a)) return false;
  note(describe(a));
  // Set after note(), whose own file calls may change errno; the program then sees an unreachable
  // network.
  errno = ENETUNREACH;
  return true;
}

// An address in digits needs no name lookup, so getaddrinfo() lets it through and connect() or a
// send judges it later.
bool numeric(const char* node) {
  unsigned char buf[sizeof(in6_addr)];
  return inet_pton(AF_INET, node, buf) == 1 || inet_pton(AF_INET6, node, buf) == 1;
}

template <class Fn>
Fn real(const char* name) {
  // RTLD_NEXT looks behind this library in the search order; a plain lookup could find the wrapper
  // itself and recurse without end.
  return reinterpret_cast<Fn>(dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" {

int connect(int fd, const sockaddr* addr, socklen_t len) {
  static auto next = real<int (*)(int, const sockaddr*, socklen_t)>("connect");
  return refused(addr) ? -1 : next(fd, addr, len);
}

ssize_t sendto(int fd, const void* buf, size_t n, int flags, const sockaddr* addr, socklen_t len) {
  static auto next = real<ssize_t (*)(int, const void*, size_t, int, const sockaddr*, socklen_t)>("sendto");
  return refused(addr) ? -1 : next(fd, buf, n, flags, addr, len);
}

ssize_t sendmsg(int fd, const msghdr* msg, int flags) {
  static auto next = real<ssize_t (*)(int, const msghdr*, int)>("sendmsg");
  // The target sits inside the message header. A null header is treated like a missing address and
  // left to the real call.
  return refused(msg ? static_cast<const sockaddr*>(msg->msg_name) : nullptr) ? -1 : next(fd, msg, flags);
}

int getaddrinfo(const char* node, const char* service, const addrinfo* hints, addrinfo** res) {
  static auto next = real<int (*)(const char*, const char*, const addrinfo*, addrinfo**)>("getaddrinfo");
  // A null node asks for no name, so it passes.
  if (node && !numeric(node) && std::strcmp(node, "localhost") != 0 && std::strcmp(node, "localhost.") != 0) {
    note("name " + std::string(node));
    return EAI_NONAME;
  }
  return next(node, service, hints, res);
}

}  // extern "C"
