// A deployment settings file for one test, named by VELMORANT_DEPLOYMENT_CFG; the variable is
// restored afterwards.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>

namespace velmorant::test {

class DeploymentFile {
 public:
  explicit DeploymentFile(std::filesystem::path path);
  ~DeploymentFile();
  DeploymentFile(const DeploymentFile&) = delete;
  DeploymentFile& operator=(const DeploymentFile&) = delete;

  // Writes the file anew with these key=value lines.
  void write(const std::map<std::string, std::string>& settings) const;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
  std::optional<std::string> old_;
};

}  // namespace velmorant::test
