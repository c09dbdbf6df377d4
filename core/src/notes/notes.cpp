#include "notes/notes.h"

#include <sys/stat.h>

#include <cstdlib>

#include "lib/atomic_file.h"
#include "lib/error.h"
#include "lib/path.h"
#include "lib/unicode.h"
#include "platform/choose_file.h"
#include "platform/read_limited.h"

namespace velmorant::notes {
namespace {

std::string folder_of(const std::string& p) { return std::string(path::parent(p).value_or("")); }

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

}  // namespace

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
  return std::string(strip_bom(unicode::lossy(r.bytes)));
}

void notes_write(const std::string& input, const std::string& html) {
  std::string p = validated_path(input);
  if (html.size() > MAX_BYTES) throw Error("document too large to save");
  std::string target = save_target(p);
  std::string folder = folder_of(target);
  struct stat st{};
  if (::stat(folder.c_str(), &st) != 0) throw Error(folder + " does not exist");
  try {
    atomic_file::replace(target, html, atomic_file::Mode::LikeTarget);
  } catch (const atomic_file::Failure& f) {
    if (f.step() == atomic_file::Step::Temporary) throw Error("cannot write " + f.path() + ": " + f.reason());
    throw Error("cannot save " + p + ": " + f.reason());
  }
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
