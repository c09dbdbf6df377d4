// The notes widget's file access: one local HTML file read whole, saved back whole, and the open
// and save panels with which the user picks or names it. Every path is validated first.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "lib/text.h"
#include "shell/shell.h"

namespace velmorant::notes {

inline constexpr uint64_t MAX_BYTES = 8 * 1024 * 1024;  // both ways; exactly this much is allowed

// The trimmed path when it is absolute, free of ".." and names an .html or .htm file (any
// letter case); otherwise throws Error with the first rule it breaks.
std::string validated_path(std::string_view text);
using text::strip_bom;

// The file's text (invalid UTF-8 replaced, a leading byte-order mark removed); an empty text when
// the path does not exist. Temporaries that saves of processes now gone left beside the file are
// removed first. Throws Error.
std::string notes_read(const std::string& path);
// Replaces the file whole with the text; when the path is a symbolic link, its target is saved.
// The folder must exist. Throws Error and then leaves the file as it was.
void notes_write(const std::string& path, const std::string& html);
// The open panel (save false) or the save panel suggesting "notes.html": the validated path, with
// ".html" added when the name has no extension, or nothing when the user cancels. Throws Error.
std::optional<std::string> notes_pick_file(shell::Shell& shell, const std::string& window, bool save);

}  // namespace velmorant::notes
