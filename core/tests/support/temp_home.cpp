/*
 * Points HOME and XDG_CONFIG_HOME at a fresh temporary folder while the object lives, then
 * restores both and deletes the folder. The environment belongs to the whole process, so nested
 * objects must end in reverse order.
 */
#include "support/temp_home.h"

#include <unistd.h>

namespace velmorant::test {
namespace {

std::optional<std::string> swap_env(const char* name, const std::string& value) {
  // Stays nullopt for an unset variable, which restore_env then unsets again instead of leaving it
  // empty.
  std::optional<std::string> old;
  if (const char* v = std::getenv(name)) old = v;
  setenv(name, value.c_str(), 1);
  return old;
}

void restore_env(const char* name, const std::optional<std::string>& old) {
  if (old) setenv(name, old->c_str(), 1); else unsetenv(name);
}

}  // namespace

TempHome::TempHome() {
  std::string tmpl = (std::filesystem::temp_directory_path() / "velmorant-home-XXXXXX").string();
  path_ = mkdtemp(tmpl.data());
  old_home_ = swap_env("HOME", path_.string());
  old_config_home_ = swap_env("XDG_CONFIG_HOME", (path_ / ".config").string());
}

TempHome::~TempHome() {
  restore_env("HOME", old_home_);
  restore_env("XDG_CONFIG_HOME", old_config_home_);
  std::error_code ec;
  // A test may have taken the owner's rights from the folder, and without them its entries could
  // not be removed.
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
  std::filesystem::remove_all(path_, ec);
}

std::filesystem::path TempHome::settings_dir() const { return path_ / ".config" / "Brenquista" / "Velmorant" / "Dashboard"; }

}  // namespace velmorant::test
