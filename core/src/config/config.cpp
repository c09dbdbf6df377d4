#include "config/config.h"

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <sstream>

#include "lib/atomic_file.h"
#include "lib/error.h"
#include "lib/log.h"
#include "lib/text.h"
#include "platform/read_limited.h"
#include "platform/user_folders.h"

namespace velmorant::config {
namespace fs = std::filesystem;

const char* const DEFAULT_DASHBOARD_CFG =
    "# Velmorant Dashboard main configuration file.\n"
    "#\n"
    "# html_reload_minutes: how often a deployed HTML / RSS widget reloads\n"
    "# itself from scratch, to pick up content that changed since it first\n"
    "# loaded. 15 is the default; raise it for slow-changing content, or\n"
    "# lower it for content that needs to stay fresher.\n"
    "html_reload_minutes=15\n";

namespace {

// The whole file when it is a regular file of at most `limit` bytes, read without blocking (a
// pipe or a device in its place is refused, never waited on). Nothing for a missing file; the
// reason for any other failure.
std::optional<std::string> read_file(const std::string& path, uint64_t limit, std::string& reason) {
  auto r = platform::read_limited(path, limit);
  using Status = platform::LimitedRead::Status;
  switch (r.status) {
    case Status::Read: return std::move(r.bytes);
    case Status::Missing: reason.clear(); break;
    case Status::Failed: reason = r.reason; break;
    case Status::NotFile: reason = "not a regular file"; break;
    case Status::TooLarge: reason = "larger than " + std::to_string(limit / (1024 * 1024)) + " MiB"; break;
  }
  return std::nullopt;
}

// "line 3, column 7", as the parser names a place.
std::string place(std::string_view text, size_t offset) {
  text::Place at = text::place_of(text, offset);
  return "line " + std::to_string(at.line) + ", column " + std::to_string(at.column);
}

// The parser's description without its bracketed name of the error ("[json.exception.parse_error.101] ").
std::string parser_reason(const Json::exception& e) {
  std::string_view what = e.what();
  if (size_t end = what.find("] "); !what.empty() && what.front() == '[' && end != std::string_view::npos)
    what.remove_prefix(end + 2);
  return std::string(what);
}

}  // namespace

std::string config_dir() { return (fs::path(platform::config_home()) / FOLDER).string(); }

std::string old_config_dir() {
  return (fs::path(platform::home_folder()) / "Library" / "Application Support" / FOLDER).string();
}

std::string settings_path() { return (fs::path(config_dir()) / "settings.json").string(); }
std::string dashboard_cfg_path() { return (fs::path(config_dir()) / "dashboard.cfg").string(); }

SortedJson load_json_checked(const std::string& path) {
  std::string reason;
  auto read = read_file(path, SETTINGS_LIMIT, reason);
  if (!read && reason.empty()) return SortedJson::object();
  std::string data = read ? std::move(*read) : std::string();
  // An empty file holds nothing to keep: it reads as no file.
  if (read && data.empty()) return SortedJson::object();
  // Places are counted after a byte-order mark, as the parser counts them.
  std::string_view body = text::strip_bom(data);
  if (size_t bad = read ? text::invalid_utf8_at(body) : std::string_view::npos; bad != std::string_view::npos)
    reason = "stream did not contain valid UTF-8 at " + place(body, bad);
  if (!reason.empty()) {
    log::warn(TARGET, "read " + path + ": " + reason + " — refusing to overwrite it");
    throw Error(reason);
  }
  try {
    return json::parse_sorted(body);
  } catch (const Json::exception& e) {
    reason = parser_reason(e);
    log::warn(TARGET, "parse " + path + ": " + reason + " — refusing to overwrite it");
    throw Error(reason);
  }
}

Json load() {
  try {
    SortedJson doc = load_json_checked(settings_path());
    json::plain_numbers(doc);
    return Json(std::move(doc));
  } catch (const Error&) {
    return Json::object();
  }
}

void save_json(const std::string& path, const SortedJson& value) {
  std::string text = json::write_pretty(value);
  // Nothing is written that could not be read back.
  if (text.size() > SETTINGS_LIMIT)
    throw Error("settings larger than " + std::to_string(SETTINGS_LIMIT / (1024 * 1024)) +
                " MiB — not saved; nothing has been changed.");
  atomic_file::create_folder_of(path);
  // A linked settings.json stays linked: the file at the end of its links is replaced, and it
  // keeps its permission bits.
  std::string target;
  try {
    target = atomic_file::final_target(path);
  } catch (const Error& e) {
    throw Error("read link " + path + ": " + e.what());
  }
  atomic_file::replace(target, text, atomic_file::Mode::KeepTarget);
  log::info(TARGET, "saved " + path);
}

void remove_stale_temporaries() {
  std::string path = settings_path();
  if (size_t removed = atomic_file::remove_stale(path))
    log::info(TARGET, "removed " + std::to_string(removed) + " stale temporary files beside " + path);
}

SortedJson merge(SortedJson stored, const Json& patch) {
  if (!stored.is_object() || !patch.is_object()) return SortedJson(patch);
  for (auto it = patch.begin(); it != patch.end(); ++it) stored[it.key()] = SortedJson(it.value());
  return stored;
}

void save_settings(const Json& patch) {
  // Saves run on workers: each reads, merges and writes the file alone.
  static std::mutex one_at_a_time;
  std::lock_guard<std::mutex> hold(one_at_a_time);
  // Nothing is written that could not be read back.
  if (json::value_depth(patch) > json::MAX_DEPTH)
    throw Error("settings nested deeper than " + std::to_string(json::MAX_DEPTH) +
                " levels — not saved; nothing has been changed.");
  std::string path = settings_path();
  SortedJson stored;
  try {
    stored = load_json_checked(path);
  } catch (const Error& e) {
    throw Error(std::string("settings.json could not be read (") + e.what() +
                ") — not overwriting it. Fix or move the file; nothing has been changed.");
  }
  save_json(path, merge(std::move(stored), patch));
}

uint32_t parse_reload_minutes(const std::string& content) {
  std::istringstream lines{std::string(text::strip_bom(content))};
  std::string raw;
  while (std::getline(lines, raw)) {
    std::string_view line = text::trim(raw);
    if (line.empty() || line.front() == '#') continue;
    size_t eq = line.find('=');
    if (eq == std::string_view::npos) continue;
    if (text::trim(line.substr(0, eq)) != "html_reload_minutes") continue;
    std::string_view value = text::trim(line.substr(eq + 1));
    if (!value.empty() && value.front() == '+') value.remove_prefix(1);
    if (value.empty()) continue;
    uint64_t n = 0;
    bool ok = true;
    for (char c : value) {
      if (c < '0' || c > '9') { ok = false; break; }
      n = n * 10 + static_cast<uint64_t>(c - '0');
      if (n > UINT32_MAX) { ok = false; break; }
    }
    if (!ok) continue;
    if (n == 0) return 1;
    return n > MAX_RELOAD_MINUTES ? MAX_RELOAD_MINUTES : static_cast<uint32_t>(n);
  }
  return DEFAULT_RELOAD_MINUTES;
}

uint32_t load_html_reload_minutes() {
  std::string path = dashboard_cfg_path();
  struct stat st{};
  if (::stat(path.c_str(), &st) != 0) {
    try {
      atomic_file::create_private_folders(fs::path(path).parent_path().string());
      std::ofstream(path, std::ios::binary) << DEFAULT_DASHBOARD_CFG;
    } catch (const Error&) {
    }
  }
  std::string reason;
  return parse_reload_minutes(read_file(path, DASHBOARD_CFG_LIMIT, reason).value_or(""));
}

}  // namespace velmorant::config
