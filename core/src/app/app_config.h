// The built-in application configuration: names, version, the main window and the asset server.
#pragma once

#include "shell/shell.h"

namespace velmorant::app_config {

inline constexpr const char* PRODUCT_NAME = "Velmorant Dashboard";
inline constexpr const char* PACKAGE_NAME = "velmorant-dashboard";
inline constexpr const char* VERSION = "35.10.30";
inline constexpr const char* IDENTIFIER = "de.brenquista.velmorant.dashboard";
inline constexpr const char* AUTHOR = "Brenquista";
inline constexpr const char* DESCRIPTION = "Velmorant Dashboard - a live wall of widgets for studios";

struct SemVer {
  int major = 0, minor = 0, patch = 0;
};
SemVer parse_version(const char* text);  // throws on a malformed version

shell::AppConfig build();

// The ground of the page in the stored mode (the settings document's `mode`; dark when none), for
// the window before its page has painted.
std::string ground_colour(const Json& settings);

}  // namespace velmorant::app_config
