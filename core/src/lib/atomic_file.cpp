#include "lib/atomic_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "lib/error.h"
#include "lib/text.h"

namespace velmorant::atomic_file {
namespace fs = std::filesystem;

namespace {

std::string temporary_stem(const fs::path& target) {
  std::string name = target.filename().string();
  if (name.empty() || !text::is_valid_utf8(name)) name = "data.json";
  return name + ".";
}

void write_all(int fd, std::string_view bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw Error(text::os_error(errno));
    }
    if (n == 0) throw Error("failed to write whole buffer");
    done += static_cast<size_t>(n);
  }
}

void sync_folder(const fs::path& dir) {
  int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  int err = fd < 0 ? errno : (::fsync(fd) == 0 ? 0 : errno);
  if (fd >= 0) ::close(fd);
  if (err) throw Error("sync " + dir.string() + ": " + text::os_error(err));
}

// The writer's process number in "<stem><pid>.tmp", or 0 when the name is not of that form.
pid_t writer_of(std::string_view name, std::string_view stem) {
  if (!text::starts_with(name, stem) || name.size() <= stem.size() + 4) return 0;
  if (name.substr(name.size() - 4) != ".tmp") return 0;
  std::string_view digits = name.substr(stem.size(), name.size() - stem.size() - 4);
  pid_t pid = 0;
  for (char c : digits) {
    if (c < '0' || c > '9' || pid > 99999999) return 0;
    pid = pid * 10 + (c - '0');
  }
  return pid;
}

bool runs(pid_t pid) { return pid == ::getpid() ? false : (::kill(pid, 0) == 0 || errno == EPERM); }

}  // namespace

void create_private_folders(const std::string& folder) {
  fs::path dir(folder);
  std::error_code ec;
  if (fs::is_directory(dir, ec)) return;
  if (dir.has_parent_path() && dir.parent_path() != dir) create_private_folders(dir.parent_path());
  if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) throw Error(text::os_error(errno));
}

std::string temporary_path(const std::string& target) {
  fs::path t(target);
  return (t.parent_path() / (temporary_stem(t) + std::to_string(::getpid()) + ".tmp")).string();
}

void write(const std::string& target_path, std::string_view bytes) {
  fs::path target(target_path);
  fs::path parent = target.parent_path();
  if (parent.empty()) throw Error(target_path + ": no parent directory");
  try {
    create_private_folders(parent);
  } catch (const Error& e) {
    throw Error("create " + parent.string() + ": " + e.what());
  }
  std::string tmp = temporary_path(target_path);

  // Whatever stands at the temporary's name (a leftover, or something planted there) goes first;
  // the new one is created exclusively, private, and never through a symbolic link.
  ::unlink(tmp.c_str());
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) throw Error("create " + tmp + ": " + text::os_error(errno));
  auto fail = [&](const std::string& step, const std::string& reason) {
    if (fd >= 0) ::close(fd);
    ::unlink(tmp.c_str());
    throw Error(step + " " + tmp + ": " + reason);
  };
  try {
    write_all(fd, bytes);
  } catch (const Error& e) {
    fail("write", e.what());
  }
  if (::fdatasync(fd) != 0) fail("sync", text::os_error(errno));
  int closed = ::close(fd);
  fd = -1;
  if (closed != 0) fail("write", text::os_error(errno));
  if (::rename(tmp.c_str(), target.c_str()) != 0) {
    int err = errno;
    ::unlink(tmp.c_str());
    throw Error("rename to " + target.string() + ": " + text::os_error(err));
  }
  sync_folder(parent);
}

size_t remove_stale(const std::string& target_path) {
  fs::path target(target_path);
  std::string stem = temporary_stem(target);
  DIR* dir = ::opendir(target.parent_path().c_str());
  if (!dir) return 0;
  size_t removed = 0;
  while (dirent* entry = ::readdir(dir)) {
    pid_t pid = writer_of(entry->d_name, stem);
    if (pid <= 0 || runs(pid)) continue;
    if (::unlinkat(::dirfd(dir), entry->d_name, 0) == 0) ++removed;
  }
  ::closedir(dir);
  return removed;
}

}  // namespace velmorant::atomic_file
