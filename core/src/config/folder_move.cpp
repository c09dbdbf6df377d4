#include "config/folder_move.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <utility>
#include <vector>

#include "config/config.h"
#include "lib/atomic_file.h"
#include "lib/log.h"
#include "lib/text.h"
#include "platform/user_folders.h"

namespace velmorant::config {
namespace fs = std::filesystem;
namespace {

// Replaces the link with one to `target`, in one step.
void relink(const fs::path& link, const fs::path& target) {
  fs::path temporary = link.string() + "." + std::to_string(::getpid()) + ".link";
  fs::create_symlink(target, temporary);
  std::error_code ec;
  fs::rename(temporary, link, ec);
  if (ec) {
    fs::remove(temporary, ec);
    throw fs::filesystem_error("replace link", link, ec);
  }
}

// Where a relative path read from a folder leads, absolute: the folder's real path, so that each
// step up the path begins with is that folder's parent, and then the path's steps down.
fs::path absolute_from(const fs::path& real_folder, const fs::path& relative) {
  fs::path at = real_folder;
  for (const auto& step : relative.lexically_normal()) at = step == ".." ? at.parent_path() : at / step;
  return at;
}

// Every relative link in the folder whose target lies outside it is made absolute, read from the
// folder's real path; one that comes back into the folder is made to lead there without leaving it.
void anchor_links_leaving(const fs::path& folder) {
  const fs::path real = fs::canonical(folder);
  std::vector<std::pair<fs::path, fs::path>> leaving;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    if (!entry.is_symlink()) continue;
    fs::path target = fs::read_symlink(entry.path());
    if (target.is_absolute()) continue;
    fs::path at = entry.path().parent_path().lexically_relative(folder);
    fs::path inside = (at / target).lexically_normal();
    if (inside.empty() || *inside.begin() != "..") continue;
    fs::path anchored = absolute_from(real, inside);
    fs::path back = anchored.lexically_relative(real);
    if (!back.empty() && *back.begin() != "..") anchored = back.lexically_relative(at);
    leaving.emplace_back(entry.path(), anchored);
  }
  for (const auto& [link, target] : leaving) relink(link, target);
}

// Onto another file system: a whole copy under a temporary name, put in place, then the old
// folder removed.
void copy_across(const fs::path& from, const fs::path& to) {
  fs::path copy = to.string() + "." + std::to_string(::getpid()) + ".tmp";
  try {
    fs::copy(from, copy, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
    fs::rename(copy, to);
  } catch (...) {
    std::error_code ec;
    fs::remove_all(copy, ec);
    throw;
  }
  fs::remove_all(from);
}

void move_folder(const fs::path& from, const fs::path& to) {
  anchor_links_leaving(from);
  std::error_code ec;
  fs::rename(from, to, ec);
  if (ec == std::errc::cross_device_link) return copy_across(from, to);
  if (ec) throw fs::filesystem_error("rename", from, to, ec);
}

// A link moves as a link to the same folder, read from anywhere.
void move_link(const fs::path& from, const fs::path& to) {
  fs::path target = fs::read_symlink(from);
  if (target.is_relative()) target = absolute_from(fs::canonical(from.parent_path()), target);
  fs::create_symlink(target, to);
  fs::remove(from);
}

// The folders that held the old place, up to Library in the home folder, while they are empty.
void remove_empty_above(const fs::path& from) {
  const fs::path home = platform::home_folder();
  for (fs::path dir = from.parent_path(); dir != home && ::rmdir(dir.c_str()) == 0;) dir = dir.parent_path();
}

bool same_file(const fs::path& a, const fs::path& b) {
  std::error_code ec;
  return fs::equivalent(a, b, ec);
}

}  // namespace

void move_old_folder() {
  const fs::path from = old_config_dir(), to = config_dir();
  struct stat old{};
  if (::lstat(from.c_str(), &old) != 0) {
    if (errno != ENOENT && errno != ENOTDIR)
      log::warn(TARGET, "settings folder: cannot look at " + from.string() + ": " + text::os_error(errno));
    return;
  }
  struct stat now{};
  if (::lstat(to.c_str(), &now) == 0) {
    if (!same_file(from, to))
      log::warn(TARGET, "settings folder: " + to.string() + " is used; " + from.string() +
                            ", where earlier versions kept it, is left as it is");
    return;
  }
  if (errno != ENOENT) {
    log::warn(TARGET, "settings folder: cannot look at " + to.string() + ": " + text::os_error(errno) + "; " +
                          from.string() + " is left as it is");
    return;
  }
  // A file, or a link to nothing or to a file, is no folder to move.
  if (std::error_code ec; !fs::is_directory(from, ec)) {
    log::warn(TARGET, "settings folder: " + from.string() + " is not a folder; left as it is");
    return;
  }
  try {
    atomic_file::create_folder_of(to.string());
    if (S_ISLNK(old.st_mode)) move_link(from, to);
    else move_folder(from, to);
  } catch (const std::exception& e) {
    log::warn(TARGET, "settings folder: moving " + from.string() + " to " + to.string() + ": " + e.what());
    return;
  }
  log::info(TARGET, "settings folder: moved " + from.string() + " to " + to.string());
  remove_empty_above(from);
}

}  // namespace velmorant::config
