// A private HOME, with XDG_CONFIG_HOME set in it, for one test; removed afterwards, the machine's
// own values put back.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

namespace velmorant::test {

class TempHome {
 public:
  TempHome();
  ~TempHome();
  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path settings_dir() const;

 private:
  std::filesystem::path path_;
  std::optional<std::string> old_home_;
  std::optional<std::string> old_config_home_;
};

}  // namespace velmorant::test
