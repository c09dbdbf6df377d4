/*
 * Replaces a file by writing a complete sibling and renaming it over the target. The order carries
 * the guarantee: contents and permission bits are set and synced before the rename, and the folder
 * is synced after it. The helpers throw plain Error, which replace_file turns into a
 * ReplaceFailure naming the step and the path. The sibling lies in the target's folder because
 * rename cannot cross file systems.
 */
#include "platform/replace_file.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "lib/text.h"

namespace velmorant::platform {
namespace {

// "/a/notes.html" gives "/a/notes.html.k3Xq9Z.tmp".
std::string temporary_name(const std::string& target) {
  static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  unsigned char noise[6];
  if (getrandom(noise, sizeof noise, 0) != sizeof noise) throw Error(text::os_error(errno));
  std::string tag;
  // The 62 letters exclude the closing NUL: a byte of 200 gives 200 % 62 = 14, "o".
  for (unsigned char c : noise) tag += letters[c % (sizeof letters - 1)];
  return target + "." + tag + ".tmp";
}

void write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      throw Error(text::os_error(errno));
    }
    // write may take only part of the bytes; the rest goes in the next round.
    bytes.remove_prefix(static_cast<size_t>(n));
  }
}

void sync_folder(const std::string& folder) {
  int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) throw Error(text::os_error(errno));
  int rc = ::fsync(fd);
  int err = errno;
  ::close(fd);
  // Some file systems cannot sync a folder; the rename is all they offer.
  if (rc != 0 && err != EINVAL) throw Error(text::os_error(err));
}

}  // namespace

void replace_file(const std::string& target, std::string_view bytes) {
  size_t slash = target.find_last_of('/');
  // "notes.html" gives ".", "/notes.html" gives "/", and "/a/notes.html" gives "/a".
  std::string folder = slash == std::string::npos ? "." : target.substr(0, slash == 0 ? 1 : slash);

  std::string tmp;
  int fd = -1;
  for (int attempt = 0; fd < 0; ++attempt) {
    try {
      tmp = temporary_name(target);
    } catch (const Error& e) {
      throw ReplaceFailure(ReplaceStep::Temporary, target + ".tmp", e.what());
    }
    fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    // Only a name already taken is worth another try, up to 100 names in all.
    if (fd < 0 && (errno != EEXIST || attempt == 99))
      throw ReplaceFailure(ReplaceStep::Temporary, tmp, text::os_error(errno));
  }
  try {
    struct stat st{};
    // Set on the open file, since the umask has already narrowed the mode given to open. A target
    // that cannot be read by stat leaves that mode as it is.
    if (::stat(target.c_str(), &st) == 0 && ::fchmod(fd, st.st_mode & 07777) != 0)
      throw Error(text::os_error(errno));
    write_all(fd, bytes);
    if (::fsync(fd) != 0) throw Error(text::os_error(errno));
    int rc = ::close(fd);
    // Cleared before the result is checked, so that the handler below does not close the
    // descriptor twice.
    fd = -1;
    if (rc != 0) throw Error(text::os_error(errno));
  } catch (const Error& e) {
    if (fd >= 0) ::close(fd);
    ::unlink(tmp.c_str());
    throw ReplaceFailure(ReplaceStep::Temporary, tmp, e.what());
  }
  if (::rename(tmp.c_str(), target.c_str()) != 0) {
    int err = errno;
    ::unlink(tmp.c_str());
    throw ReplaceFailure(ReplaceStep::Target, target, text::os_error(err));
  }
  // The new contents are already in place and the temporary name is gone, so there is nothing to
  // remove here.
  try {
    sync_folder(folder);
  } catch (const Error& e) {
    throw ReplaceFailure(ReplaceStep::Target, target, e.what());
  }
}

}  // namespace velmorant::platform
