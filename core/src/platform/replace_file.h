// Replacing a local file whole, so that readers and a power cut see either the old file or the
// new one, never a mix of two writers or an empty stump.
#pragma once

#include <string>
#include <string_view>

#include "lib/error.h"

namespace velmorant::platform {

// Which part of a replacement failed: the temporary file (created, written, synced) or putting
// it in place of the target (the rename and the folder's sync).
enum class ReplaceStep { Temporary, Target };

class ReplaceFailure : public Error {
 public:
  ReplaceFailure(ReplaceStep step, std::string path, std::string reason)
      : Error(path + ": " + reason), step_(step), path_(std::move(path)), reason_(std::move(reason)) {}
  ReplaceStep step() const { return step_; }
  // The temporary file for ReplaceStep::Temporary, the target for ReplaceStep::Target.
  const std::string& path() const { return path_; }
  const std::string& reason() const { return reason_; }

 private:
  ReplaceStep step_;
  std::string path_;
  std::string reason_;
};

// Writes the bytes to a temporary file of its own beside the target (a fresh name, created
// exclusively, so that neither another writer nor a planted link can interfere), gives it the
// target's permission bits when the target exists (else 0666 less the umask), syncs it, renames
// it onto the target and syncs the folder. The target itself is taken as it is: a symbolic link
// there is replaced, not followed. On failure the temporary file is gone and ReplaceFailure is
// thrown; the target is then unchanged, unless only the folder's sync failed after the rename.
void replace_file(const std::string& target, std::string_view bytes);

}  // namespace velmorant::platform
