/*
 * Starts outside programs and collects their exit. run_tool waits for the process that start_tool
 * began and turns its end into one number, run_tool_checked turns that number into an exception,
 * and Child holds a process until stop(). A caller of start_tool itself has to reap the pid.
 */
#include "support/tools.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

extern char** environ;

namespace velmorant::test {

pid_t start_tool(const std::vector<std::string>& argv) {
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  return rc == 0 ? pid : -1;
}

int run_tool(const std::vector<std::string>& argv) {
  pid_t pid = start_tool(argv);
  if (pid < 0) return -1;
  int status = 0;
  // A signal can interrupt the wait before the program has ended; only then is it repeated.
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  // A program killed by a signal gives -1 too, like one that never started.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void run_tool_checked(const std::vector<std::string>& argv) {
  int status = run_tool(argv);
  if (status == -1 && !argv.empty()) throw std::runtime_error("could not run " + argv[0]);
  if (status != 0) throw std::runtime_error(argv[0] + (argv.size() > 1 ? " " + argv[1] : "") + " failed");
}

void Child::stop() {
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  waitpid(pid_, nullptr, 0);
  // Keeps the destructor, after an explicit stop(), from signalling a pid that may by then belong
  // to another process.
  pid_ = -1;
}

}  // namespace velmorant::test
