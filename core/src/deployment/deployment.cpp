/*
 * Reads key=value lines into a Settings, with load taking the text from the file that path names.
 * parse walks the text once and stores each value through a table of pointers, so a new setting
 * needs a row there as well as a field.
 */
#include "deployment/deployment.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "lib/text.h"

namespace velmorant::deployment {

std::string path() {
  const char* p = std::getenv(PATH_VARIABLE);
  return p && *p ? p : DEFAULT_PATH;
}

Settings parse(std::string_view content) {
  Settings s;
  // Collected as a plain string, because the table stores through std::string pointers, and moved
  // into the Secret at the end.
  std::string password;
  struct Key {
    const char* name;
    std::string* value;
    bool seen = false;
  } keys[] = {
      {"UPDATE_VERSION_URL", &s.update_version_url},
      {"UPDATE_INSTALLER_URL", &s.update_installer_url},
      {"FEEDBACK_MAILBOX", &s.feedback_mailbox},
      {"SMTP_RELAY_HOST", &s.smtp_relay_host},
      {"SMTP_RELAY_PORT", &s.smtp_relay_port},
      {"SMTP_USER", &s.smtp_user},
      {"SMTP_PASSWORD", &password},
      {"TLS_CA_FILE", &s.tls_ca_file},
  };
  size_t pos = 0;
  while (pos < content.size()) {
    size_t end = content.find('\n', pos);
    if (end == std::string_view::npos) end = content.size();
    std::string_view line = text::trim(content.substr(pos, end - pos));
    pos = end + 1;
    if (line.empty() || line.front() == '#') continue;
    // Only the first "=" splits the line, so a value may contain more of them, as in a URL's
    // query.
    size_t eq = line.find('=');
    if (eq == std::string_view::npos) continue;
    std::string_view name = text::trim(line.substr(0, eq));
    for (auto& k : keys) {
      if (k.seen || name != k.name) continue;
      *k.value = std::string(text::trim(line.substr(eq + 1)));
      // Set for an empty value too, so "TLS_CA_FILE=" keeps a later line of that key from
      // counting.
      k.seen = true;
    }
  }
  s.smtp_password = req_headers::Secret(std::move(password));
  return s;
}

Settings load() {
  std::ifstream in(path(), std::ios::binary);
  if (!in) return {};
  std::ostringstream body;
  body << in.rdbuf();
  return parse(body.str());
}

}  // namespace velmorant::deployment
