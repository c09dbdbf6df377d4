// velmorant-invoke, the real dispatcher on the fake window shell, run as a program of its own.
#pragma once

#include <filesystem>
#include <string>

namespace velmorant::test {

struct Outcome {
  int code;
  std::string out, err;
};

// Runs `velmorant-invoke COMMAND ARGS` (from $VELMORANT_BUILD, else ./build) with HOME set to
// `home` and XDG_CONFIG_HOME to its .config: its exit code, standard output and standard error.
Outcome invoke(const std::filesystem::path& home, const std::string& command, const std::string& args);

}  // namespace velmorant::test
