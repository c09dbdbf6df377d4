// Programs the tests start: run to their end, or kept running in the background. Their output
// goes to /dev/null.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace velmorant::test {

// Starts a program (looked up on PATH); -1 when it could not be started.
pid_t start_tool(const std::vector<std::string>& argv);
// Runs a program to its end; returns its exit status (-1: did not run).
int run_tool(const std::vector<std::string>& argv);
// Runs a program to its end; throws std::runtime_error unless it exits 0.
void run_tool_checked(const std::vector<std::string>& argv);

// A program running in the background until stop() or the end of the object.
class Child {
 public:
  explicit Child(const std::vector<std::string>& argv) : pid_(start_tool(argv)) {}
  ~Child() { stop(); }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;
  void stop();

 private:
  pid_t pid_ = -1;
};

}  // namespace velmorant::test
