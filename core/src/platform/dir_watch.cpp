#include "platform/dir_watch.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "lib/error.h"
#include "lib/text.h"

namespace velmorant::platform {
namespace {

constexpr uint32_t MASK = IN_CREATE | IN_MOVED_TO | IN_MODIFY | IN_CLOSE_WRITE | IN_DELETE | IN_MOVED_FROM;

ChangeKind kind_of(uint32_t mask) {
  if (mask & (IN_CREATE | IN_MOVED_TO)) return ChangeKind::Created;
  if (mask & (IN_MODIFY | IN_CLOSE_WRITE)) return ChangeKind::Modified;
  if (mask & (IN_DELETE | IN_MOVED_FROM)) return ChangeKind::Removed;
  return ChangeKind::Other;
}

std::vector<DirEvent> parse(const char* buf, size_t len) {
  std::vector<DirEvent> batch;
  for (size_t at = 0; at + sizeof(inotify_event) <= len;) {
    const auto* e = reinterpret_cast<const inotify_event*>(buf + at);
    DirEvent event;
    event.kind = kind_of(e->mask);
    if (e->len > 0) event.name.assign(e->name, ::strnlen(e->name, e->len));
    batch.push_back(std::move(event));
    at += sizeof(inotify_event) + e->len;
  }
  return batch;
}

}  // namespace

DirWatcher::DirWatcher(Callback callback) : callback_(std::move(callback)) {
  inotify_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (inotify_ < 0) throw Error(text::os_error(errno));
  stop_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (stop_ < 0) {
    int err = errno;
    ::close(inotify_);
    throw Error(text::os_error(err));
  }
}

DirWatcher::~DirWatcher() {
  if (thread_.joinable()) {
    uint64_t one = 1;
    while (::write(stop_, &one, sizeof one) < 0 && errno == EINTR) {
    }
    thread_.join();
  }
  ::close(stop_);
  ::close(inotify_);
}

void DirWatcher::watch(const std::string& folder) {
  if (thread_.joinable()) throw Error("already watching");
  if (::inotify_add_watch(inotify_, folder.c_str(), MASK | IN_ONLYDIR) < 0) throw Error(text::os_error(errno));
  thread_ = std::thread([this] { run(); });
}

void DirWatcher::run() {
  alignas(inotify_event) char buf[16384];
  std::optional<Clock::time_point> wake;
  // A callback that fails is asked again at the next batch only; it never ends the thread.
  auto deliver = [&](const std::vector<DirEvent>& batch) {
    try {
      wake = callback_(batch);
    } catch (...) {
      wake.reset();
    }
  };
  for (;;) {
    int timeout = -1;
    if (wake) {
      auto left = std::chrono::ceil<std::chrono::milliseconds>(*wake - Clock::now()).count();
      timeout = left < 0 ? 0 : static_cast<int>(left);
    }
    pollfd fds[2] = {{stop_, POLLIN, 0}, {inotify_, POLLIN, 0}};
    int n = ::poll(fds, 2, timeout);
    if (n < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (fds[0].revents) return;
    if (fds[1].revents & POLLIN) {
      ssize_t len = ::read(inotify_, buf, sizeof buf);
      if (len < 0) {
        if (errno == EINTR || errno == EAGAIN) continue;
        return;
      }
      deliver(parse(buf, static_cast<size_t>(len)));
    } else if (fds[1].revents) {
      return;
    } else if (wake && Clock::now() >= *wake) {
      deliver({});
    }
  }
}

}  // namespace velmorant::platform
