/*
 * Finds out whether a newer release exists and installs it on request. check_update_blocking reads
 * the version file, compares versions and records the result in an UpdateOffer;
 * run_update_blocking must be given the same offer object and refuses an address and digest that
 * do not match it. It then downloads, checks the digest, writes the file into a fresh private
 * folder, opens it and asks the shell to exit. The digest is checked before anything is written to
 * disk.
 */
#include "update/update.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "lib/digest.h"
#include "lib/error.h"
#include "lib/log.h"
#include "lib/text.h"
#include "platform/process.h"
#include "update/version.h"

namespace velmorant::update {
namespace fs = std::filesystem;

namespace {

constexpr auto OPENER_WAIT = std::chrono::seconds(5);

bool equal_ignoring_case(std::string_view a, std::string_view b) { return text::ascii_lower(a) == text::ascii_lower(b); }

// A new folder only this user can enter, in the temporary folder; removed again unless kept.
class PrivateFolder {
 public:
  PrivateFolder() {
    std::error_code ec;
    fs::path base = fs::temp_directory_path(ec);
    if (ec) base = "/tmp";
    std::string tmpl = (base / "velmorant-update-XXXXXX").string();
    // mkdtemp replaces the X's in tmpl itself, so tmpl holds the real folder name afterwards, and
    // creates the folder with mode 0700.
    if (!::mkdtemp(tmpl.data())) throw Error("create " + tmpl + ": " + text::os_error(errno));
    path_ = tmpl;
  }
  ~PrivateFolder() {
    if (keep_) return;
    // The error code overload keeps a failed removal from throwing out of the destructor, which
    // may run while another exception is in flight.
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  PrivateFolder(const PrivateFolder&) = delete;
  PrivateFolder& operator=(const PrivateFolder&) = delete;
  const fs::path& path() const { return path_; }
  void keep() { keep_ = true; }

 private:
  fs::path path_;
  bool keep_ = false;
};

// Creates the file (never through a link, never over an existing one), private, and writes the
// bytes; closed before it returns.
void write_new_file(const fs::path& path, std::string_view bytes) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) throw Error("create " + path.string() + ": " + text::os_error(errno));
  size_t done = 0;
  // write may take only part of the bytes, so the loop goes on from done; a call interrupted by a
  // signal is repeated.
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // Saved before close, which may change errno. A write of zero bytes sets no errno and counts
      // as EIO, since retrying it could loop forever.
      int err = n < 0 ? errno : EIO;
      ::close(fd);
      throw Error("write " + path.string() + ": " + text::os_error(err));
    }
    done += static_cast<size_t>(n);
  }
  // Some write errors are reported only on close, so a failure here means the file may be
  // incomplete.
  if (::close(fd) != 0) throw Error("write " + path.string() + ": " + text::os_error(errno));
}

Transport transport(const deployment::Settings& settings, bool https_only) {
  return Transport{https_only, settings.tls_ca_file};
}

}  // namespace

Json UpdateStatus::to_json() const {
  return Json{{"available", available}, {"current", current}, {"latest", latest}, {"url", url}, {"sha256", sha256}, {"service", service}};
}

void UpdateOffer::set(const UpdateStatus& status) {
  std::lock_guard<std::mutex> g(lock_);
  if (status.available)
    offered_.emplace(status.url, status.sha256);
  else
    offered_.reset();
}

// Both halves are compared under one lock, so a check finishing on another thread cannot mix its
// address with an older digest.
bool UpdateOffer::matches(const std::string& url, std::string_view sha256) const {
  std::lock_guard<std::mutex> g(lock_);
  return offered_ && offered_->first == url && equal_ignoring_case(offered_->second, text::trim(sha256));
}

// Blank lines are kept because callers read by position: "2.0\n\nab12\n" gives "2.0", "" and
// "ab12", so the digest stays third.
std::vector<std::string> version_lines(std::string_view body, size_t count) {
  std::vector<std::string> lines;
  size_t pos = 0;
  while (pos < body.size() && lines.size() < count) {
    size_t end = body.find('\n', pos);
    std::string_view line = body.substr(pos, end == std::string_view::npos ? std::string_view::npos : end - pos);
    if (!line.empty() && line.back() == '\r' && end != std::string_view::npos) line.remove_suffix(1);
    lines.emplace_back(text::trim(line));
    if (end == std::string_view::npos) break;
    pos = end + 1;
  }
  return lines;
}

UpdateStatus check_update_blocking(const deployment::Settings& settings, UpdateOffer& offer) {
  UpdateStatus s;
  s.current = CURRENT_VERSION;
  s.url = settings.update_installer_url;
  s.service = !settings.update_version_url.empty();
  if (auto body = get_text(settings.update_version_url, transport(settings, true))) {
    auto lines = version_lines(*body);
    if (!lines.empty()) s.latest = lines[0];
    // An empty or absent second line keeps the installer address from the settings.
    if (lines.size() > 1 && !lines[1].empty()) s.url = lines[1];
    if (lines.size() > 2) s.sha256 = lines[2];
  }
  auto latest = version_key(s.latest), current = version_key(s.current);
  // A version that yields no key, on either side, means no update, as does an equal or older
  // release.
  s.available = latest && current && *current < *latest;
  // run_update takes https only: an installer at any other address is never offered.
  if (s.available && !text::starts_with(s.url, "https://")) {
    log::warn(TARGET, "update " + s.latest + " not offered: its installer address is not https:// (" + s.url + ")");
    s.available = false;
  }
  // Comes after the https test, so a refused release is not recorded; a result without an
  // available update also clears an earlier offer.
  offer.set(s);
  return s;
}

std::string installer_name(const std::string& url) {
  size_t slash = url.rfind('/');
  std::string name = slash == std::string::npos ? url : url.substr(slash + 1);
  // The opener picks its program by the name: only a package name is kept.
  if (name.size() <= 4 || !name.ends_with(".deb") || name.find('?') != std::string::npos) return FALLBACK_NAME;
  return name;
}

void run_update_blocking(const std::string& url, const std::string& sha256, const deployment::Settings& settings,
                         const UpdateOffer& offer, shell::Shell& shell) {
  if (!text::starts_with(url, "https://")) throw Error("update URL must be https://");
  if (!offer.matches(url, sha256)) throw Error("update URL and checksum are not those the last update check offered");

  std::string bytes = get_bytes(url, transport(settings, true));
  std::string expected(text::trim(sha256));
  std::string actual = digest::sha256_hex(bytes);
  // A version file without a third line is offered with an empty digest, which an empty sha256
  // matches; the empty case is therefore refused here.
  if (expected.empty() || !equal_ignoring_case(expected, actual))
    throw Error("checksum mismatch: expected " + expected + ", got " + actual);
  log::info(TARGET, "update checksum verified (" + actual + ")");

  PrivateFolder folder;
  fs::path file = folder.path() / installer_name(url);
  write_new_file(file, bytes);
  // Frees the download, which can be up to 128 MiB, before the wait for the opener.
  bytes.clear();
  bytes.shrink_to_fit();
  // From here on the file stays: the opener may already have it.
  folder.keep();
  log::info(TARGET, "update saved to " + file.string() + ", launching installer");
  platform::open_with_default(file.string(), OPENER_WAIT);
  // exit must run on the main thread; the call is only posted, so shell must outlive it. If the
  // opener throws, this is not reached and the program keeps running.
  shell.run_on_main([&shell] { shell.exit(0); });
}

// Plain http is allowed here because the fetched body is discarded and only success counts.
bool probe_url(const std::string& url, const deployment::Settings& settings) {
  return get_text(url, transport(settings, false)).has_value();
}

}  // namespace velmorant::update
