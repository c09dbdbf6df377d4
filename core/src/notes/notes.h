// The notes widget's file access: one local HTML file read whole, saved back whole, and the open
// and save panels with which the user picks or names it. Every path is validated first.
//
// A save replaces only the text its caller read: the caller names that text by its SHA-256
// (text_digest), and a file holding any other text is left as it is. The caller may then keep its
// text beside the file as a conflict copy, and watch the file to learn of changes at once.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "files/file_watch_state.h"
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
// The SHA-256 of a text as notes_read answers it, in lowercase hexadecimal: what a caller of
// notes_write names the text it read by.
std::string text_digest(std::string_view text);

// Replaces the file whole with the text, provided the file holds the text whose digest is
// `read_sha256` (the caller's last read of it, or its last save) or does not exist; when the path
// is a symbolic link, its target is saved. The folder must exist. Throws Error and then leaves
// the file as it was: "cannot save <path>: it was changed on disk since it was read" when it holds
// another text.
void notes_write(const std::string& path, const std::string& html, const std::string& read_sha256);
// Keeps the text in a new file beside the path, "<name> (conflict YYYY-MM-DD HH.MM).<ext>" in
// local time, a number added before the ")" when that name is taken; a file already there is
// never replaced. The copy gets the notes file's permission bits. Answers the copy's path.
// Throws Error.
std::string notes_keep_copy(const std::string& path, const std::string& html);
// Watches the file that the path ends at (links followed) for the widget, through the file
// widgets' watches: file://changed with the id when it changes. Throws Error.
void notes_watch(shell::Shell& shell, files::FileWatchState& state, const std::string& id, const std::string& path);
// The open panel (save false) or the save panel suggesting "notes.html": the validated path, with
// ".html" added when the name has no extension, or nothing when the user cancels. Throws Error.
std::optional<std::string> notes_pick_file(shell::Shell& shell, const std::string& window, bool save);

}  // namespace velmorant::notes
