#include "notes/notes.h"

#include <sys/stat.h>

#include <cstdlib>
#include <ctime>

#include "files/files.h"
#include "lib/atomic_file.h"
#include "lib/digest.h"
#include "lib/error.h"
#include "lib/path.h"
#include "lib/unicode.h"
#include "platform/choose_file.h"
#include "platform/read_limited.h"

namespace velmorant::notes {
namespace {

std::string folder_of(const std::string& p) { return std::string(path::parent(p).value_or("")); }

// The folder of a file about to be written, which must exist: it is never created.
std::string existing_folder_of(const std::string& p) {
  std::string folder = folder_of(p);
  struct stat st{};
  if (::stat(folder.c_str(), &st) != 0) throw Error(folder + " does not exist");
  return folder;
}

// The file a save of `p` must replace: `p` itself, or the end of the chain of links it starts,
// in its folder's real location and checked like a path from the page.
std::string save_target(const std::string& p) {
  std::string at;
  try {
    at = atomic_file::final_target(p);
  } catch (const Error& e) {
    throw Error("cannot save " + p + ": " + e.what());
  }
  if (at == p) return p;
  std::string folder = folder_of(at);
  char* real = ::realpath(folder.empty() ? "/" : folder.c_str(), nullptr);
  if (!real) throw Error(folder + " does not exist");
  std::string resolved = std::string(real) + (std::string(real) == "/" ? "" : "/") +
                         std::string(path::file_name(at).value_or(""));
  std::free(real);
  return validated_path(resolved);
}

// The text a notes file's bytes read as: invalid UTF-8 replaced, a leading byte-order mark removed.
std::string text_of(std::string bytes) {
  unicode::make_valid(bytes);
  if (strip_bom(bytes).size() != bytes.size()) bytes.erase(0, 3);
  return bytes;
}

// Refuses the save of `p` unless the file `target` is missing or holds the text of the digest.
void check_unchanged(const std::string& p, const std::string& target, const std::string& read_sha256) {
  auto now = platform::read_limited(target, MAX_BYTES);
  using Status = platform::LimitedRead::Status;
  if (now.status == Status::Missing) return;  // nothing there to lose
  if (now.status == Status::Failed) throw Error("cannot read " + p + ": " + now.reason);
  // A folder, or a file larger than any text read, holds no text the caller can have read.
  if (now.status != Status::Read || text_digest(text_of(std::move(now.bytes))) != read_sha256)
    throw Error("cannot save " + p + ": it was changed on disk since it was read");
}

// "YYYY-MM-DD HH.MM" in local time: a time that may stand in a file name on every system.
std::string minute_now() {
  std::time_t t = std::time(nullptr);
  std::tm local{};
  ::localtime_r(&t, &local);
  char out[32];
  std::strftime(out, sizeof out, "%Y-%m-%d %H.%M", &local);
  return out;
}

}  // namespace

std::string text_digest(std::string_view text) { return digest::sha256_hex(text); }

std::string validated_path(std::string_view input) {
  auto p = path::checked(input, {"the notes path must not contain a NUL byte", "the notes file must be an absolute path",
                                 "the notes path must not contain '..'"});
  if (p.extension != "html" && p.extension != "htm") throw Error("the notes file must be an .html or .htm file");
  return std::string(p.path);
}

std::string notes_read(const std::string& input) {
  std::string p = validated_path(input);
  // A save cut short by the end of its process leaves its temporary beside the file: the widget's
  // first read after it removes those.
  try {
    atomic_file::remove_stale(save_target(p), atomic_file::Sweep::WhileRunning);
  } catch (const Error&) {
  }
  auto r = platform::read_for_panel(p, MAX_BYTES, platform::WhenMissing::Empty, "too large to edit in a panel");
  return text_of(std::move(r.bytes));
}

void notes_write(const std::string& input, const std::string& html, const std::string& read_sha256) {
  std::string p = validated_path(input);
  if (html.size() > MAX_BYTES) throw Error("document too large to save");
  std::string target = save_target(p);
  existing_folder_of(target);
  check_unchanged(p, target, read_sha256);
  try {
    atomic_file::replace(target, html, atomic_file::Mode::LikeTarget);
  } catch (const atomic_file::Failure& f) {
    if (f.step() == atomic_file::Step::Temporary) throw Error("cannot write " + f.path() + ": " + f.reason());
    throw Error("cannot save " + p + ": " + f.reason());
  }
}

std::string notes_keep_copy(const std::string& input, const std::string& html) {
  std::string p = validated_path(input);
  if (html.size() > MAX_BYTES) throw Error("document too large to save");
  std::string folder = existing_folder_of(p);
  std::string name(path::file_name(p).value_or(""));
  size_t dot = name.rfind('.');
  std::string stem = (folder == "/" ? "" : folder) + "/" + name.substr(0, dot) + " (conflict " + minute_now();
  std::string extension = name.substr(dot);
  std::string like = save_target(p);
  for (int n = 1; n <= 1000; ++n) {
    std::string copy = stem + (n > 1 ? " " + std::to_string(n) : "") + ")" + extension;
    try {
      if (atomic_file::create_new(copy, html, like)) return copy;
    } catch (const atomic_file::Failure& f) {
      throw Error("cannot keep a copy of " + p + ": " + f.what());
    }
  }
  throw Error("cannot keep a copy of " + p + ": 1000 conflict copies of this minute are there already");
}

void notes_watch(shell::Shell& shell, files::FileWatchState& state, const std::string& id, const std::string& path) {
  files::watch_file(shell, state, id, save_target(validated_path(path)));
}

std::optional<std::string> notes_pick_file(shell::Shell& shell, const std::string& window, bool save) {
  shell::FileDialog dialog;
  dialog.save = save;
  dialog.title = save ? "New notes file" : "Open notes file";
  if (save) dialog.default_name = "notes.html";
  dialog.filters = {{"HTML", {"html", "htm"}}};
  auto chosen = platform::choose_file(shell, window, dialog);
  if (!chosen) return std::nullopt;
  if (!path::extension(*chosen)) *chosen += ".html";
  return validated_path(*chosen);
}

}  // namespace velmorant::notes
