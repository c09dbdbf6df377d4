// The one safe way the core replaces a file: a temporary beside the target named
// "<name>.<pid>.tmp", created exclusively, private (0600) and never through a symbolic link,
// written whole, synced, renamed onto the target, and the folder synced after the rename. A failed
// write removes its own temporary; temporaries of writers that are gone are removed at start.
#pragma once

#include <string>
#include <string_view>

namespace velmorant::atomic_file {

// Creates the folder and its missing ancestors, each private (0700). Throws Error(reason).
void create_private_folders(const std::string& folder);

// The temporary that this process uses for the target.
std::string temporary_path(const std::string& target);

// Replaces the target with the bytes, creating its folder (private, 0700) and missing ancestors.
// Throws Error with the failed step: "<path>: no parent directory", "create <folder>: ...",
// "create <temporary>: ...", "write <temporary>: ...", "sync <temporary>: ...",
// "rename to <target>: ...", "sync <folder>: ...".
void write(const std::string& target, std::string_view bytes);

// Removes the target's temporaries ("<name>.<pid>.tmp") whose writing process no longer runs, and
// this process's own from an earlier process of the same number. Returns how many it removed.
size_t remove_stale(const std::string& target);

}  // namespace velmorant::atomic_file
