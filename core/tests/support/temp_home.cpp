#include "support/temp_home.h"

#include <unistd.h>

namespace velmorant::test {

TempHome::TempHome() {
  std::string tmpl = (std::filesystem::temp_directory_path() / "velmorant-home-XXXXXX").string();
  path_ = mkdtemp(tmpl.data());
  if (const char* h = std::getenv("HOME")) old_home_ = h;
  setenv("HOME", path_.c_str(), 1);
}

TempHome::~TempHome() {
  if (old_home_) setenv("HOME", old_home_->c_str(), 1); else unsetenv("HOME");
  std::error_code ec;
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
  std::filesystem::remove_all(path_, ec);
}

std::filesystem::path TempHome::settings_dir() const {
  return path_ / "Library" / "Application Support" / "Brenquista" / "Velmorant" / "Dashboard";
}

}  // namespace velmorant::test
