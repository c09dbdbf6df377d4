#include "platform/process.h"

#include <spawn.h>
#include <sys/wait.h>

#include <thread>

#include "lib/error.h"
#include "lib/text.h"

extern char** environ;

namespace velmorant::platform {

void spawn_detached(const std::vector<std::string>& argv) {
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = 0;
  int rc = posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ);
  if (rc != 0) throw Error(text::os_error(rc));
  std::thread([pid] {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
}

void open_with_default(const std::string& target) { spawn_detached({"xdg-open", target}); }

}  // namespace velmorant::platform
