#include "lib/atomic_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <filesystem>

#include "lib/log.h"
#include "lib/text.h"

namespace velmorant::atomic_file {
namespace fs = std::filesystem;

namespace {

std::atomic<unsigned long> writes{0};

std::string temporary_stem(const fs::path& target) {
  std::string name = target.filename().string();
  if (name.empty() || !text::is_valid_utf8(name)) name = "data";
  return name + ".";
}

void write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      throw Error(text::os_error(errno));
    }
    if (n == 0) throw Error("failed to write whole buffer");
    bytes.remove_prefix(static_cast<size_t>(n));
  }
}

mode_t umask_now() {
  static const mode_t mask = [] {
    mode_t m = ::umask(022);
    ::umask(m);
    return m;
  }();
  return mask;
}

// The writer's process number in "<stem><pid>.tmp" or "<stem><pid>.<n>.tmp", or 0 when the name
// is not of that form.
pid_t writer_of(std::string_view name, std::string_view stem) {
  if (!text::starts_with(name, stem) || name.size() <= stem.size() + 4) return 0;
  if (name.substr(name.size() - 4) != ".tmp") return 0;
  std::string_view rest = name.substr(stem.size(), name.size() - stem.size() - 4);
  std::string_view digits = rest.substr(0, rest.find('.'));
  std::string_view count = digits.size() < rest.size() ? rest.substr(digits.size() + 1) : std::string_view("0");
  if (count.empty() || count.find_first_not_of("0123456789") != std::string_view::npos) return 0;
  pid_t pid = 0;
  if (digits.empty()) return 0;
  for (char c : digits) {
    if (c < '0' || c > '9' || pid > 99999999) return 0;
    pid = pid * 10 + (c - '0');
  }
  return pid;
}

// Gives the file just created (private, 0600) its permission bits and the bytes, syncs and closes
// it; a failing step calls fail(verb, reason), which throws. fd is -1 once closed.
template <typename Fail>
void fill(int& fd, mode_t bits, std::string_view bytes, Fail fail) {
  if (bits != 0600 && ::fchmod(fd, bits) != 0) fail("create", text::os_error(errno));
  try {
    write_all(fd, bytes);
  } catch (const Error& e) {
    fail("write", e.what());
  }
  if (::fsync(fd) != 0) fail("sync", text::os_error(errno));
  int closed = ::close(fd);
  fd = -1;
  if (closed != 0) fail("write", text::os_error(errno));
}

// Syncs the folder after a file in it was put in place. The file is there now, whatever the
// folder's sync says: a failure only means the change may not yet be on the disk, and is logged.
// Some file systems cannot sync a folder at all (EINVAL).
void sync_folder_of(const fs::path& file, const char* done) {
  fs::path parent = file.parent_path().empty() ? fs::path(".") : file.parent_path();
  int dir = ::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  int err = dir < 0 ? errno : (::fsync(dir) == 0 ? 0 : errno);
  if (dir >= 0) ::close(dir);
  if (err && err != EINVAL)
    log::warn(TARGET, std::string(done) + " " + file.string() + ", but sync " + parent.string() + ": " +
                          text::os_error(err) + " — the change may not survive a power cut");
}

// The permission bits of the file, or `fresh` when there is none.
mode_t bits_of(const std::string& file, mode_t fresh) {
  struct stat st{};
  return ::stat(file.c_str(), &st) == 0 ? (st.st_mode & 07777) : fresh;
}

bool runs(pid_t pid, Sweep when) {
  if (pid == ::getpid()) return when == Sweep::WhileRunning;
  return ::kill(pid, 0) == 0 || errno == EPERM;
}

}  // namespace

void create_private_folders(const std::string& folder) {
  fs::path dir(folder);
  std::error_code ec;
  if (fs::is_directory(dir, ec)) return;
  if (dir.has_parent_path() && dir.parent_path() != dir) create_private_folders(dir.parent_path());
  if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) throw Error(text::os_error(errno));
}

void replace(const std::string& target_path, std::string_view bytes, Mode mode) {
  fs::path target(target_path);
  fs::path parent = target.parent_path();
  if (parent.empty()) parent = ".";
  const std::string stem = (parent / temporary_stem(target)).string() + std::to_string(::getpid()) + ".";

  // A fresh name for every write, created exclusively: neither another writer nor something
  // planted at a name can be written through.
  std::string tmp;
  int fd = -1;
  for (int attempt = 0; fd < 0; ++attempt) {
    tmp = stem + std::to_string(writes.fetch_add(1)) + ".tmp";
    fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0 && (errno != EEXIST || attempt == 99)) throw Failure(Step::Temporary, "create", tmp, text::os_error(errno));
  }
  auto fail = [&](const char* verb, const std::string& reason) {
    if (fd >= 0) ::close(fd);
    ::unlink(tmp.c_str());
    throw Failure(Step::Temporary, verb, tmp, reason);
  };
  mode_t bits = mode == Mode::Private ? 0600
                : bits_of(target.string(), mode == Mode::LikeTarget ? (0666 & ~umask_now()) : 0600);
  fill(fd, bits, bytes, fail);
  if (::rename(tmp.c_str(), target.c_str()) != 0) {
    int err = errno;
    ::unlink(tmp.c_str());
    throw Failure(Step::Target, "rename to", target.string(), text::os_error(err));
  }
  sync_folder_of(target, "replaced");
}

bool create_new(const std::string& path, std::string_view bytes, const std::string& like) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) {
    if (errno == EEXIST) return false;
    throw Failure(Step::Target, "create", path, text::os_error(errno));
  }
  // Only what this call created is removed again.
  auto fail = [&](const char* verb, const std::string& reason) {
    if (fd >= 0) ::close(fd);
    ::unlink(path.c_str());
    throw Failure(Step::Target, verb, path, reason);
  };
  fill(fd, bits_of(like, 0666 & ~umask_now()), bytes, fail);
  sync_folder_of(path, "created");
  return true;
}

std::string final_target(const std::string& path) {
  std::string at = path;
  for (int hops = 0;; ++hops) {
    struct stat st{};
    if (::lstat(at.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return at;
    if (hops == 40) throw Error(text::os_error(ELOOP));
    std::string link(static_cast<size_t>(st.st_size > 0 ? st.st_size : PATH_MAX), '\0');
    ssize_t n = ::readlink(at.c_str(), link.data(), link.size());
    if (n < 0) throw Error(text::os_error(errno));
    link.resize(static_cast<size_t>(n));
    at = !link.empty() && link.front() == '/' ? link : (fs::path(at).parent_path() / link).string();
  }
}

void create_folder_of(const std::string& path) {
  fs::path parent = fs::path(path).parent_path();
  if (parent.empty()) throw Error(path + ": no parent directory");
  try {
    create_private_folders(parent);
  } catch (const Error& e) {
    throw Error("create " + parent.string() + ": " + e.what());
  }
}

void write(const std::string& target_path, std::string_view bytes) {
  create_folder_of(target_path);
  replace(target_path, bytes, Mode::Private);
}

size_t remove_stale(const std::string& target_path, Sweep when) {
  fs::path target(target_path);
  std::string stem = temporary_stem(target);
  fs::path parent = target.parent_path().empty() ? fs::path(".") : target.parent_path();
  DIR* dir = ::opendir(parent.c_str());
  if (!dir) return 0;
  size_t removed = 0;
  while (dirent* entry = ::readdir(dir)) {
    pid_t pid = writer_of(entry->d_name, stem);
    if (pid <= 0 || runs(pid, when)) continue;
    if (::unlinkat(::dirfd(dir), entry->d_name, 0) == 0) ++removed;
  }
  ::closedir(dir);
  return removed;
}

}  // namespace velmorant::atomic_file
