/*
 * Reads a regular file into memory under a size limit and reports the outcome as a status. The
 * type and size are checked on the path, then again on the open descriptor, because the path may
 * name something else by then; the count of bytes read has the last word. read_for_panel turns
 * those statuses into errors worded for a user.
 */
#include "platform/read_limited.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "lib/error.h"
#include "lib/text.h"

namespace velmorant::platform {
namespace {

using Status = LimitedRead::Status;

LimitedRead failed(Status status, int err) {
  LimitedRead r;
  r.status = status;
  r.reason = text::os_error(err);
  return r;
}

// The status checks, on a path or on an open file.
bool refused(const struct stat& st, uint64_t limit, LimitedRead& r) {
  if (!S_ISREG(st.st_mode)) {
    r.status = Status::NotFile;
    return true;
  }
  if (static_cast<uint64_t>(st.st_size) > limit) {
    r.status = Status::TooLarge;
    r.size = static_cast<uint64_t>(st.st_size);
    return true;
  }
  return false;
}

}  // namespace

LimitedRead read_limited(const std::string& path, uint64_t limit) {
  LimitedRead r;
  struct stat st{};
  if (::stat(path.c_str(), &st) != 0) return failed(errno == ENOENT ? Status::Missing : Status::Failed, errno);
  if (refused(st, limit, r)) return r;

  // Not blocking: the path may have become a pipe since its status was read.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return failed(Status::Failed, errno);
  if (::fstat(fd, &st) != 0 || refused(st, limit, r)) {
    int err = errno;
    ::close(fd);
    // A failed fstat leaves the status at its default, Failed; a refusal has set NotFile or
    // TooLarge, and errno means nothing then.
    return r.status == Status::Failed ? failed(Status::Failed, err) : r;
  }
  // The spare byte lets an unchanged file end without growing the buffer: 10 bytes go into 11, and
  // the next read returns 0.
  r.bytes.resize(static_cast<size_t>(st.st_size) + 1);
  size_t have = 0;
  for (;;) {
    if (have == r.bytes.size()) {
      if (have > limit) break;
      // Growth stops at limit + 1, enough to prove the excess. With a limit of 100, a 10-byte file
      // that keeps growing gets 11 bytes, then min(101, 4118) = 101; once those are full, the loop
      // ends as too large.
      r.bytes.resize(std::min<uint64_t>(limit + 1, have * 2 + 4096));
    }
    ssize_t n = ::read(fd, r.bytes.data() + have, r.bytes.size() - have);
    if (n < 0) {
      if (errno == EINTR) continue;
      int err = errno;
      ::close(fd);
      return failed(Status::Failed, err);
    }
    if (n == 0) break;
    have += static_cast<size_t>(n);
  }
  ::close(fd);
  r.bytes.resize(have);
  r.size = have;
  if (have > limit) {
    r.bytes.clear();
    r.status = Status::TooLarge;
    return r;
  }
  r.status = Status::Read;
  return r;
}

LimitedRead read_for_panel(const std::string& path, uint64_t limit, WhenMissing missing, std::string_view too_large) {
  auto r = read_limited(path, limit);
  switch (r.status) {
    case Status::Missing:
      if (missing == WhenMissing::Empty) return r;
      [[fallthrough]];
    case Status::Failed: throw Error("cannot read " + path + ": " + r.reason);
    case Status::NotFile: throw Error(path + " is not a file");
    case Status::TooLarge:
      // Whole MiB, rounded down: 3,500,000 bytes read as 3 MB.
      throw Error(path + " is " + std::to_string(r.size / (1024 * 1024)) + " MB — " + std::string(too_large));
    case Status::Read: break;
  }
  return r;
}

}  // namespace velmorant::platform
