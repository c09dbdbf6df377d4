// The user's own folders as this platform names them.
#pragma once

#include <string>

namespace velmorant::platform {

// $HOME when it is set and valid text, else the home folder the user database names, else "/tmp".
std::string home_folder();
// Where the user's settings belong (the XDG base directories): $XDG_CONFIG_HOME when it is an
// absolute path and valid text, else ".config" in the home folder.
std::string config_home();

}  // namespace velmorant::platform
