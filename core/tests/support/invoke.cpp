/*
 * Hands a command line to the shell, with the arguments, output and errors each in a file under
 * the home folder, and reads the results back once it ends.
 */
#include "support/invoke.h"

#include <sys/wait.h>

#include <cstdlib>

#include "support/local_files.h"

namespace velmorant::test {
namespace fs = std::filesystem;

Outcome invoke(const fs::path& home, const std::string& command, const std::string& args) {
  const char* build = std::getenv("VELMORANT_BUILD");
  std::string exe = (fs::path(build ? build : "build") / "velmorant-invoke").string();
  fs::path out = home / "out", err = home / "err", arg = home / "args";
  put(arg, args);
  // Passing the arguments through a file spares them any shell quoting, though $(...) drops
  // trailing newlines.
  std::string cmd = "HOME='" + home.string() + "' XDG_CONFIG_HOME='" + (home / ".config").string() + "' '" + exe + "' " + command + " \"$(cat '" + arg.string() +
                    "')\" >'" + out.string() + "' 2>'" + err.string() + "'";
  int status = std::system(cmd.c_str());
  // A shell killed by signal 9 gives 128 + 9 = 137.
  return {WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status), slurp(out), slurp(err)};
}

}  // namespace velmorant::test
