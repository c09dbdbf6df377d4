/*
 * Points the deployment path variable at a test's own file for the lifetime of an object, and
 * writes that file on request.
 */
#include "support/deployment_file.h"

#include <cstdlib>
#include <fstream>

#include "deployment/deployment.h"

namespace velmorant::test {

DeploymentFile::DeploymentFile(std::filesystem::path path) : path_(std::move(path)) {
  // An unset variable leaves old_ empty, which the destructor tells apart from one set to an empty
  // string.
  if (const char* v = std::getenv(deployment::PATH_VARIABLE)) old_ = v;
  ::setenv(deployment::PATH_VARIABLE, path_.c_str(), 1);
}

DeploymentFile::~DeploymentFile() {
  if (old_)
    ::setenv(deployment::PATH_VARIABLE, old_->c_str(), 1);
  else
    ::unsetenv(deployment::PATH_VARIABLE);
}

void DeploymentFile::write(const std::map<std::string, std::string>& settings) const {
  std::ofstream out(path_, std::ios::binary | std::ios::trunc);
  out << "# written by the test\n";
  for (const auto& [key, value] : settings) out << key << "=" << value << "\n";
}

}  // namespace velmorant::test
