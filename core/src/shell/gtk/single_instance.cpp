/*
 * Lets one process per user and display own a listening socket, and turns later launches into
 * messages to it. A launch first tries to connect; if a process of the same user answers, it sends
 * JSON, waits for a byte back and exits. Otherwise it binds the same address itself and serves
 * connections from the GLib main loop, passing what each one sent to the callback.
 */
#include "shell/gtk/single_instance.h"

#include <glib-unix.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>

#include "lib/json.h"

namespace velmorant::shell::gtk {
namespace {

// Both the connecting and the listening side build the name here, so they meet only if user,
// identifier and display agree. The returned length is part of an abstract name: a 20-byte name
// gives 2 + 1 + 20 = 23, and passing the whole structure's size would name another socket.
socklen_t address(const std::string& identifier, sockaddr_un& addr) {
  std::memset(&addr, 0, sizeof addr);
  addr.sun_family = AF_UNIX;
  // One instance per user and desktop session (display), as a session bus would scope it.
  const char* display = std::getenv("WAYLAND_DISPLAY");
  if (!display || !*display) display = std::getenv("DISPLAY");
  std::string name = identifier + ".single-instance." + std::to_string(getuid()) + "." + (display ? display : "");
  name = name.substr(0, sizeof(addr.sun_path) - 2);
  std::memcpy(addr.sun_path + 1, name.data(), name.size());  // abstract: leading NUL
  return static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
}

// Only a process of the same user may hand over.
bool same_user(int fd) {
  ucred cred{};
  socklen_t len = sizeof cred;
  return getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0 && cred.uid == getuid();
}

// Reads until the peer shuts down its writing side, an error or timeout occurs, or more than 1 MiB
// has been gathered; what came before the stop is still returned.
std::string read_all(int fd) {
  std::string out;
  char buf[4096];
  for (;;) {
    ssize_t n = read(fd, buf, sizeof buf);
    if (n <= 0 || out.size() > 1 << 20) break;
    out.append(buf, static_cast<size_t>(n));
  }
  return out;
}

}  // namespace

SingleInstance* SingleInstance::claim(const std::string& identifier, Handover on_handover) {
  sockaddr_un addr;
  socklen_t len = address(identifier, addr);

  int client = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (client >= 0 && connect(client, reinterpret_cast<sockaddr*>(&addr), len) == 0 && same_user(client)) {
    char cwd[PATH_MAX] = "";
    if (!getcwd(cwd, sizeof cwd)) cwd[0] = 0;
    std::string msg = Json{{"args", Json::array()}, {"cwd", cwd}}.dump();
    ssize_t ignored = write(client, msg.data(), msg.size());
    (void)ignored;
    // Ends the message: the listener reads until end of file, so without this it would answer only
    // after its receive timeout.
    shutdown(client, SHUT_WR);
    char ack;
    ignored = read(client, &ack, 1);
    close(client);
    std::exit(0);
  }
  if (client >= 0) close(client);

  int server = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (server < 0) return nullptr;
  // The bind also settles a race: of two launches that both found nobody listening, one gets the
  // name and the other returns null.
  if (bind(server, reinterpret_cast<sockaddr*>(&addr), len) != 0 || listen(server, 8) != 0) {
    close(server);
    return nullptr;
  }
  auto* self = new SingleInstance(server, std::move(on_handover));
  // The source holds a bare pointer, so the object must live as long as the source does.
  g_unix_fd_add(server, G_IO_IN, reinterpret_cast<GUnixFDSourceFunc>(&SingleInstance::on_readable), self);
  return self;
}

int SingleInstance::on_readable(int fd, unsigned, void* data) {
  auto* self = static_cast<SingleInstance*>(data);
  int conn = accept4(fd, nullptr, nullptr, SOCK_CLOEXEC);
  if (conn < 0) return G_SOURCE_CONTINUE;
  if (!same_user(conn)) {
    close(conn);
    return G_SOURCE_CONTINUE;
  }
  // This runs on the main loop, so a peer that connects and stays silent may hold up each read for
  // 2 seconds at most.
  timeval tv{2, 0};
  setsockopt(conn, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  std::string body = read_all(conn);
  // Answered before the callback runs, so the waiting launch can exit without depending on how
  // long the handover takes.
  ssize_t ignored = write(conn, "k", 1);
  (void)ignored;
  close(conn);
  std::vector<std::string> args;
  std::string cwd;
  try {
    Json msg = json::parse(body);
    for (const auto& a : msg.value("args", Json::array())) args.push_back(a.get<std::string>());
    cwd = msg.value("cwd", "");
  } catch (const std::exception&) {
  }
  // Called even when the body could not be parsed, so a launch with a broken message still reaches
  // the callback, with whatever was read before the failure.
  if (self->handover_) self->handover_(std::move(args), std::move(cwd));
  return G_SOURCE_CONTINUE;
}

}  // namespace velmorant::shell::gtk
