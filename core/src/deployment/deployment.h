// The deployment settings: the maker's update server, feedback mailbox and mail relay with its
// login, read at run time from one file in the dashboard.cfg format (key=value lines, "#"
// comments). The values live only in that file; none is built into the program.
#pragma once

#include <string>
#include <string_view>

#include "req_headers/secret.h"

namespace velmorant::deployment {

inline constexpr const char* DEFAULT_PATH = "/etc/velmorant-dashboard/deployment.cfg";
// Names another file in place of DEFAULT_PATH.
inline constexpr const char* PATH_VARIABLE = "VELMORANT_DEPLOYMENT_CFG";

struct Settings {
  std::string update_version_url;    // UPDATE_VERSION_URL
  std::string update_installer_url;  // UPDATE_INSTALLER_URL
  std::string feedback_mailbox;      // FEEDBACK_MAILBOX
  std::string smtp_relay_host;       // SMTP_RELAY_HOST
  std::string smtp_relay_port;       // SMTP_RELAY_PORT, as written (465 when empty)
  std::string smtp_user;             // SMTP_USER
  req_headers::Secret smtp_password; // SMTP_PASSWORD
  std::string tls_ca_file;           // TLS_CA_FILE: trusted roots in place of the system's
};

// The file in use: $VELMORANT_DEPLOYMENT_CFG when set and not empty, else DEFAULT_PATH.
std::string path();
// The first line of each known key wins; blank lines, comments and other keys are skipped.
Settings parse(std::string_view text);
// The settings of path(); a missing or unreadable file leaves every setting empty.
Settings load();

}  // namespace velmorant::deployment
