/*
 * Starts programs through posix_spawnp and sees that each child is waited for, since one that has
 * ended stays a zombie until then. spawn() gives both public calls a pid or throws Error.
 * spawn_detached passes the pid straight to a reaping thread; open_with_default polls it first and
 * hands it to that thread only when no exit status came.
 */
#include "platform/process.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <thread>

#include "lib/error.h"
#include "lib/text.h"

extern char** environ;

namespace velmorant::platform {
namespace {

struct FileActions {
  FileActions() { posix_spawn_file_actions_init(&actions); }
  ~FileActions() { posix_spawn_file_actions_destroy(&actions); }
  posix_spawn_file_actions_t actions;
};

// argv must hold at least the program name. args borrows the strings' buffers, so argv has to
// outlive the call.
pid_t spawn(const std::vector<std::string>& argv, bool quiet) {
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  FileActions fa;
  if (quiet) {
    posix_spawn_file_actions_addopen(&fa.actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&fa.actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  }
  pid_t pid = 0;
  int rc = posix_spawnp(&pid, args[0], quiet ? &fa.actions : nullptr, nullptr, args.data(), environ);
  // posix_spawnp returns the error number itself, not through errno.
  if (rc != 0) throw Error(text::os_error(rc));
  return pid;
}

void reap_in_background(pid_t pid) {
  std::thread([pid] {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
}

}  // namespace

void spawn_detached(const std::vector<std::string>& argv) { reap_in_background(spawn(argv, false)); }

void open_with_default(const std::string& target, std::chrono::milliseconds wait) {
  pid_t pid = spawn({"xdg-open", target}, true);
  auto deadline = std::chrono::steady_clock::now() + wait;
  for (;;) {
    int status = 0;
    pid_t done = waitpid(pid, &status, WNOHANG);
    if (done < 0 && errno == EINTR) continue;
    // The child is reaped here, so both outcomes leave without waiting for its pid again.
    if (done == pid) {
      if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return;
      if (WIFEXITED(status)) throw Error("xdg-open could not open " + target + ": exit status " + std::to_string(WEXITSTATUS(status)));
      throw Error("xdg-open could not open " + target + ": ended by signal " + std::to_string(WTERMSIG(status)));
    }
    // A wait of 0 checks the child once; 50 ms checks at about 0, 20, 40 and 60 ms.
    if (done < 0 || std::chrono::steady_clock::now() >= deadline) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  reap_in_background(pid);
}

}  // namespace velmorant::platform
