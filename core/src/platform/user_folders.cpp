/*
 * Finds the user's folders from the environment, with fallbacks for values that are unset, empty
 * or not UTF-8.
 */
#include "platform/user_folders.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "lib/text.h"

namespace velmorant::platform {

std::string home_folder() {
  const char* home = std::getenv("HOME");
  if (home && *home && text::is_valid_utf8(home)) return home;
  if (struct passwd* pw = getpwuid(getuid()); pw && pw->pw_dir && *pw->pw_dir && text::is_valid_utf8(pw->pw_dir))
    return pw->pw_dir;
  return "/tmp";
}

std::string config_home() {
  const char* set = std::getenv("XDG_CONFIG_HOME");
  // A relative value is ignored: "conf" with HOME=/home/u gives "/home/u/.config".
  if (set && *set == '/' && text::is_valid_utf8(set)) return set;
  return (std::filesystem::path(home_folder()) / ".config").string();
}

}  // namespace velmorant::platform
