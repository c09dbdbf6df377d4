// The update check against the maker's version file, and the download, check and hand-over of
// the installer it names. Only an installer that the last check offered is ever downloaded.
#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "deployment/deployment.h"
#include "lib/json.h"
#include "shell/shell.h"
#include "update/fetch.h"

namespace velmorant::update {

inline constexpr const char* TARGET = "velmorant_dashboard_lib::update";
inline constexpr const char* FALLBACK_NAME = "Velmorant_Dashboard_Update.deb";

struct UpdateStatus {
  bool available = false;
  std::string current;
  std::string latest;
  std::string url;
  std::string sha256;
  // Whether a version file is set up at all (UPDATE_VERSION_URL): without one no check can succeed.
  bool service = false;
  Json to_json() const;
};

// The installer of the last check reply that found an update; a later reply replaces it.
class UpdateOffer {
 public:
  void set(const UpdateStatus& status);
  // True when url is the offered one byte for byte and the trimmed sha256 the offered digest, in
  // either letter case.
  bool matches(const std::string& url, std::string_view sha256) const;

 private:
  mutable std::mutex lock_;
  std::optional<std::pair<std::string, std::string>> offered_;
};

// The first lines of a version file (at most `count`): CRLF or LF endings, each trimmed; no
// line after a final LF.
std::vector<std::string> version_lines(std::string_view body, size_t count = 3);

// Reads UPDATE_VERSION_URL (https only) and answers with what it says; never fails. Without the
// address it answers no update and no service. A newer
// release whose installer is not at an https address is answered as no update (and logged). The
// reply is recorded in the offer.
UpdateStatus check_update_blocking(const deployment::Settings& settings, UpdateOffer& offer);

// Downloads the offered installer, checks its SHA-256, saves it in a new private folder of the
// temporary folder, hands it to the desktop's opener and asks the shell to exit with code 0.
// Throws Error with the reason; nothing is left behind by a failure before the hand-over.
void run_update_blocking(const std::string& url, const std::string& sha256, const deployment::Settings& settings,
                         const UpdateOffer& offer, shell::Shell& shell);

// The file name an installer address is saved under: the address's last part when it names a
// Debian package (".deb"), else FALLBACK_NAME.
std::string installer_name(const std::string& url);

// Whether the address can be fetched (http or https, the text limits).
bool probe_url(const std::string& url, const deployment::Settings& settings);

}  // namespace velmorant::update
