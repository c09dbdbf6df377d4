/*
 * Predicts the name of the file the atomic writer will create next. It lets the writer replace a
 * probe in a watched scratch folder, takes the number out of the probe's temporary name and puts
 * the following number into the name for the target.
 */
#include "support/safe_writer.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>
#include <string>

#include "lib/atomic_file.h"

namespace velmorant::test {
namespace fs = std::filesystem;

fs::path next_temporary(const fs::path& target) {
  std::string scratch_template = (fs::temp_directory_path() / "velmorant-writer-XXXXXX").string();
  fs::path scratch = ::mkdtemp(scratch_template.data());
  int fd = ::inotify_init1(IN_CLOEXEC);
  if (fd < 0 || ::inotify_add_watch(fd, scratch.c_str(), IN_CREATE) < 0) throw std::runtime_error("no inotify");
  // The watch has to exist before this write, because inotify reports only what happens after it
  // was added.
  atomic_file::replace((scratch / "probe").string(), "", atomic_file::Mode::Private);
  alignas(inotify_event) char buf[4096];
  ssize_t len = ::read(fd, buf, sizeof buf);
  ::close(fd);
  fs::remove_all(scratch);
  // The first event names the probe's temporary: "probe.<pid>.<n>.tmp".
  const auto* e = reinterpret_cast<const inotify_event*>(buf);
  if (len < static_cast<ssize_t>(sizeof(inotify_event)) || e->len == 0) throw std::runtime_error("no write seen");
  std::string name(e->name);
  std::string stem = "probe." + std::to_string(::getpid()) + ".";
  if (name.rfind(stem, 0) != 0) throw std::runtime_error("unexpected temporary " + name);
  // stoul stops at the dot: "7.tmp" gives 7, and the target's name gets 8.
  unsigned long n = std::stoul(name.substr(stem.size()));
  return target.string() + "." + std::to_string(::getpid()) + "." + std::to_string(n + 1) + ".tmp";
}

}  // namespace velmorant::test
