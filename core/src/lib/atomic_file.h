// The one safe way the core replaces a file: a temporary beside the target named
// "<name>.<pid>.<n>.tmp" (n counts this process's writes), created exclusively and never through a
// symbolic link, written whole, synced, renamed onto the target, and the folder synced after the
// rename. A failed write removes its own temporary; temporaries of writers that are gone are
// removed by remove_stale. Readers and a power cut see the old file or the new one, never a mix
// of two writers or an empty stump.
#pragma once

#include <string>
#include <string_view>

#include "lib/error.h"

namespace velmorant::atomic_file {

inline constexpr const char* TARGET = "velmorant_dashboard_lib::atomic_file";

// The permission bits a new file gets: private (0600); those of the target it replaces (0666 less
// the umask when there is none yet); or those of the target it replaces, private when there is none.
enum class Mode { Private, LikeTarget, KeepTarget };

// Which part of a replacement failed: the temporary (created, written, synced) or putting it in
// place of the target (the rename). The text names the step and its path: "create <temporary>:
// ...", "write <temporary>: ...", "sync <temporary>: ...", "rename to <target>: ...".
enum class Step { Temporary, Target };

class Failure : public Error {
 public:
  Failure(Step step, const std::string& verb, std::string path, std::string reason)
      : Error(verb + " " + path + ": " + reason), step_(step), path_(std::move(path)), reason_(std::move(reason)) {}
  Step step() const { return step_; }
  // The temporary for Step::Temporary, the target for Step::Target.
  const std::string& path() const { return path_; }
  const std::string& reason() const { return reason_; }

 private:
  Step step_;
  std::string path_;
  std::string reason_;
};

// Creates the folder and its missing ancestors, each private (0700). Throws Error(reason).
void create_private_folders(const std::string& folder);

// Replaces the target with the bytes; its folder must exist. The target itself is taken as it
// is: a symbolic link there is replaced, not followed. On failure the temporary is gone, the
// target is unchanged and Failure is thrown. Once the rename is done the target is replaced: a
// folder that cannot be synced after it is only logged (a warning), not a failure.
void replace(const std::string& target, std::string_view bytes, Mode mode);

// Creates the file, which must not exist yet, with the bytes, written whole and synced, and the
// permission bits of the file `like` (0666 less the umask when there is none). A file already at
// the path, or a link there, is left as it is: the answer is then false and nothing is written.
// On failure nothing stays at the path and Failure(Step::Target) is thrown: "create <path>: ...",
// "write <path>: ..." or "sync <path>: ...".
bool create_new(const std::string& path, std::string_view bytes, const std::string& like);

// The file a save of `path` must replace: the path itself, or the end of the chain of symbolic
// links it starts (a relative link read from its own folder). The end need not exist. Throws
// Error(reason) for a loop of links or a link that cannot be read.
std::string final_target(const std::string& path);

// Creates the folder of `path` (private, 0700) and missing ancestors. Throws Error: "<path>: no
// parent directory" or "create <folder>: ...".
void create_folder_of(const std::string& path);

// A private file: creates its folder (private, 0700) and missing ancestors, then replaces the
// target with Mode::Private. Throws Error: "<path>: no parent directory", "create <folder>: ...",
// or the Failure of the replacement.
void write(const std::string& target, std::string_view bytes);

// When temporaries are swept: at start, when this process's number on one can only be an
// earlier process's; or while running, when it may be a write of this process in progress.
enum class Sweep { AtStart, WhileRunning };

// Removes the target's temporaries whose writing process no longer runs (at start also this
// process's own, from an earlier process of the same number). Returns how many it removed.
size_t remove_stale(const std::string& target, Sweep when = Sweep::AtStart);

}  // namespace velmorant::atomic_file
