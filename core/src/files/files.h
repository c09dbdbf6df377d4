// The file widget's file access: a local text file or picture validated by its extension, read
// with a size limit into a FileContent record, the open panel that picks it, and the watch on
// its folder that tells the page (file://changed) when the file appears, changes or goes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "files/file_watch_state.h"
#include "lib/json.h"
#include "lib/text.h"
#include "shell/shell.h"

namespace velmorant::files {

inline constexpr uint64_t MAX_BYTES = 8 * 1024 * 1024;  // exactly this much is still read
inline constexpr const char* CHANGED_EVENT = "file://changed";

struct FileType {
  const char* extension;
  const char* mime;  // pictures only
};
extern const FileType TEXT_TYPES[14];
extern const FileType PICTURE_TYPES[7];

struct ValidPath {
  std::string path;  // trimmed
  bool picture = false;
  std::string mime;  // pictures only
};

// Throws Error with the first rule the text breaks; the file itself need not exist.
ValidPath validated_path(std::string_view text);
using text::strip_bom;

struct FileContent {
  std::string kind;  // "text" or "image"
  std::string name;
  std::string text;
  std::string data_url;
  uint64_t bytes = 0;
  // The record, its texts moved into it.
  Json to_json() &&;
};

// Throws Error; a missing file is an error.
FileContent file_read(const std::string& path);
// The open panel with the three type filters: the validated path, or nothing when cancelled.
std::optional<std::string> file_pick(shell::Shell& shell, const std::string& window);
// Watches the file's folder for the widget, replacing the widget's earlier watch. Throws Error.
void file_watch(shell::Shell& shell, FileWatchState& state, const std::string& id, const std::string& path);
// The same for any absolute path its caller has checked by its own rules.
void watch_file(shell::Shell& shell, FileWatchState& state, const std::string& id, const std::string& path);
// Ends the widget's watch, if any. Throws Error only for a poisoned lock.
void file_unwatch(FileWatchState& state, const std::string& id);

}  // namespace velmorant::files
