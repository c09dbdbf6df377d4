// The per-user settings folder with settings.json (the interface's settings document, merged by
// top-level key and written atomically) and dashboard.cfg (the reload period).
#pragma once

#include <cstdint>
#include <string>

#include "lib/json.h"

namespace velmorant::config {

inline constexpr const char* TARGET = "velmorant_dashboard_lib::config";
inline constexpr uint32_t DEFAULT_RELOAD_MINUTES = 15;
inline constexpr uint32_t MAX_RELOAD_MINUTES = 10080;

extern const char* const DEFAULT_DASHBOARD_CFG;  // 331 bytes

// The most of each file that is read (and, for settings.json, written); both are read only as
// regular files, without waiting on what stands in their place.
inline constexpr uint64_t SETTINGS_LIMIT = 64 * 1024 * 1024;
inline constexpr uint64_t DASHBOARD_CFG_LIMIT = 1024 * 1024;

// The settings folder, FOLDER in the user's settings folder (platform::config_home); before, it
// stood in Library/Application Support in the home folder (old_config_dir), from where the start
// moves it (move_old_folder).
inline constexpr const char* FOLDER = "Brenquista/Velmorant/Dashboard";
std::string config_dir();
std::string old_config_dir();
std::string settings_path();
std::string dashboard_cfg_path();

// The parsed value, sorted by key, numbers kept as their text where the writer would not give it
// back (json::parse_sorted); a missing or empty (0-byte) file is an empty object; any other
// failure (a pipe, a device or a folder in its place, more than SETTINGS_LIMIT bytes, not UTF-8,
// not JSON) throws Error(reason).
SortedJson load_json_checked(const std::string& path);
// settings.json with plain numbers, or an empty object on any error.
Json load();
// Atomic write (lib/atomic_file) of the value as json::write_pretty gives it: temporary file beside
// the file the path's links end at, data sync, rename; that file keeps its permission bits (a new
// one is private). Throws Error, also for a document longer than SETTINGS_LIMIT.
void save_json(const std::string& path, const SortedJson& value);
// Removes the settings.json.<pid>.tmp files left by saves of processes that are gone (start-up).
void remove_stale_temporaries();
// The merge of save_settings: a patch object replaces top-level members; otherwise it is the
// whole new document.
SortedJson merge(SortedJson stored, const Json& patch);
// Reads settings.json, merges the patch and saves it, one save at a time. Throws Error with the
// user-facing text.
void save_settings(const Json& patch);
// Parses the text of dashboard.cfg (a leading byte-order mark skipped): the first valid html_reload_minutes line, clamped.
uint32_t parse_reload_minutes(const std::string& text);
// Reads dashboard.cfg (writing the default when missing); never fails.
uint32_t load_html_reload_minutes();

}  // namespace velmorant::config
