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

constexpr uint32_t MASK =
    IN_CREATE | IN_MOVED_TO | IN_MODIFY | IN_CLOSE_WRITE | IN_DELETE | IN_MOVED_FROM | IN_DELETE_SELF | IN_MOVE_SELF;
// The watch of the folder itself has ended: the folder was deleted, moved away or unmounted.
constexpr uint32_t ENDED = IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT | IN_IGNORED;
// How often a folder that went away is looked for again.
constexpr auto RETRY = std::chrono::milliseconds(250);

ChangeKind kind_of(uint32_t mask) {
  if (mask & (IN_CREATE | IN_MOVED_TO)) return ChangeKind::Created;
  if (mask & (IN_MODIFY | IN_CLOSE_WRITE)) return ChangeKind::Modified;
  if (mask & (IN_DELETE | IN_MOVED_FROM)) return ChangeKind::Removed;
  return ChangeKind::Other;
}

}  // namespace

// The events of the current watch; the end of the watch becomes a removal of the folder itself.
std::vector<DirEvent> DirWatcher::parse(const char* buf, size_t len) {
  std::vector<DirEvent> batch;
  for (size_t at = 0; at + sizeof(inotify_event) <= len;) {
    const auto* e = reinterpret_cast<const inotify_event*>(buf + at);
    at += sizeof(inotify_event) + e->len;
    if (e->wd != watch_ && e->wd != -1) continue;  // what the ended watch still had queued
    DirEvent event;
    if (e->wd == watch_ && (e->mask & ENDED)) {
      // A folder moved away would still be watched where it went: that watch is dropped too.
      if (e->mask & IN_MOVE_SELF) ::inotify_rm_watch(inotify_, watch_);
      watch_ = -1;
      retry_at_ = Clock::now();
      event.kind = ChangeKind::Removed;
    } else {
      event.kind = kind_of(e->mask);
      if (e->len > 0) event.name.assign(e->name, ::strnlen(e->name, e->len));
    }
    batch.push_back(std::move(event));
  }
  return batch;
}

bool DirWatcher::watch_again() {
  int wd = ::inotify_add_watch(inotify_, folder_.c_str(), MASK | IN_ONLYDIR);
  if (wd < 0) {
    retry_at_ = Clock::now() + RETRY;
    return false;
  }
  watch_ = wd;
  return true;
}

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
  folder_ = folder;
  if (!watch_again()) throw Error(text::os_error(errno));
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
    // Without a watch the folder is looked for again, and its return reported as its creation.
    if (watch_ < 0 && Clock::now() >= retry_at_ && watch_again()) deliver({DirEvent{ChangeKind::Created, ""}});
    std::optional<Clock::time_point> next = wake;
    if (watch_ < 0 && (!next || retry_at_ < *next)) next = retry_at_;
    int timeout = -1;
    if (next) {
      auto left = std::chrono::ceil<std::chrono::milliseconds>(*next - Clock::now()).count();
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
