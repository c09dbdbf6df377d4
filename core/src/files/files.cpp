/*
 * Gives a file widget its file: picks it, reads it and watches it for changes. Reading, picking
 * and file_watch go through validated_path, which decides by extension between text and picture;
 * watch_file takes its path as already checked. The two extension tables feed that check, the
 * panel's filters and the error text, so a new type is added in one place. Watchers live in
 * FileWatchState under the widget's id.
 */
#include "files/files.h"

#include "files/change_notice.h"
#include "lib/base64.h"
#include "lib/error.h"
#include "lib/path.h"
#include "lib/unicode.h"
#include "platform/choose_file.h"
#include "platform/read_limited.h"

namespace velmorant::files {

// The sizes are repeated in files.h and must change with the list; a size larger than the list
// would leave null extensions at its end.
const FileType TEXT_TYPES[14] = {{"txt", ""},  {"log", ""}, {"md", ""},   {"markdown", ""}, {"csv", ""},
                                 {"tsv", ""},  {"json", ""}, {"xml", ""}, {"yaml", ""},     {"yml", ""},
                                 {"ini", ""},  {"cfg", ""}, {"conf", ""}, {"nfo", ""}};
const FileType PICTURE_TYPES[7] = {{"png", "image/png"},  {"jpg", "image/jpeg"}, {"jpeg", "image/jpeg"},
                                   {"gif", "image/gif"},  {"webp", "image/webp"}, {"bmp", "image/bmp"},
                                   {"svg", "image/svg+xml"}};

namespace {

template <size_t N>
std::vector<std::string> extensions(const FileType (&types)[N]) {
  std::vector<std::string> out;
  for (const auto& t : types) out.push_back(t.extension);
  return out;
}

std::string joined(const std::vector<std::string>& list) {
  std::string out;
  for (const auto& e : list) out += (out.empty() ? "" : ", ") + e;
  return out;
}

// "data:<mime>;base64," and the bytes in padded Base64, built in one piece (a picture's address
// can be 11 MB long).
std::string data_url(const std::string& mime, std::string_view bytes) {
  std::string out = "data:" + mime + ";base64,";
  base64::append(out, bytes);
  return out;
}

}  // namespace

ValidPath validated_path(std::string_view input) {
  auto p = path::checked(input, {"the file path must not contain a NUL byte", "the file must be given as an absolute path",
                                 "the file path must not contain '..'"});
  for (const auto& t : TEXT_TYPES)
    if (p.extension == t.extension) return ValidPath{std::string(p.path), false, ""};
  for (const auto& t : PICTURE_TYPES)
    if (p.extension == t.extension) return ValidPath{std::string(p.path), true, t.mime};
  throw Error(text::quoted(p.extension) + " is not a file type this widget can show — text (" +
              joined(extensions(TEXT_TYPES)) + ") or a picture (" + joined(extensions(PICTURE_TYPES)) + ")");
}

// All five keys are written for both kinds, with the text or the data URL left empty.
Json FileContent::to_json() && {
  return Json{{"kind", std::move(kind)}, {"name", std::move(name)}, {"text", std::move(text)},
              {"dataUrl", std::move(data_url)}, {"bytes", bytes}};
}

FileContent file_read(const std::string& input) {
  ValidPath v = validated_path(input);
  const std::string& p = v.path;
  auto r = platform::read_for_panel(p, MAX_BYTES, platform::WhenMissing::Fails, "too large to show in a panel");
  FileContent c;
  c.name = unicode::lossy(path::file_name(p).value_or(p));
  // The count comes from the read, so it does not shrink when a byte order mark is taken off the
  // text.
  c.bytes = r.size;
  if (v.picture) {
    c.kind = "image";
    c.data_url = data_url(v.mime, r.bytes);
  } else {
    c.kind = "text";
    // Copied to a string within this one expression, because the text that lossy returns is gone
    // at its end.
    c.text = std::string(strip_bom(unicode::lossy(r.bytes)));
  }
  return c;
}

std::optional<std::string> file_pick(shell::Shell& shell, const std::string& window) {
  auto text_types = extensions(TEXT_TYPES);
  auto picture_types = extensions(PICTURE_TYPES);
  auto all = text_types;
  all.insert(all.end(), picture_types.begin(), picture_types.end());
  shell::FileDialog dialog;
  dialog.title = "Choose a file";
  dialog.filters = {{"Text or picture", all}, {"Text", text_types}, {"Pictures", picture_types}};
  auto chosen = platform::choose_file(shell, window, dialog);
  if (!chosen) return std::nullopt;
  // The choice passes the same check as a typed path, so a file of another type throws even though
  // the panel returned it.
  return validated_path(*chosen).path;
}

void file_watch(shell::Shell& shell, FileWatchState& state, const std::string& id, const std::string& input) {
  watch_file(shell, state, id, validated_path(input).path);
}

// Watches the folder rather than the file, so the file may be missing at first, or be removed and
// come back.
void watch_file(shell::Shell& shell, FileWatchState& state, const std::string& id, const std::string& p) {
  auto folder = path::parent(p);
  if (!folder) throw Error(p + " has no parent directory");
  auto name = path::file_name(p);
  if (!name) throw Error(p + " has no file name");
  std::string dir(*folder);
  std::unique_ptr<platform::DirWatcher> watcher;
  try {
    // Shared because ChangeNotice holds a mutex and cannot be copied: copies of the callback then
    // use the same time window. It refers to the shell, which must outlive the watcher.
    auto notice = std::make_shared<ChangeNotice>(shell, id, std::string(*name));
    watcher = std::make_unique<platform::DirWatcher>([notice](const auto& batch) { return (*notice)(batch); });
    // Started before it is stored: if this throws, the new watcher is dropped and the widget's
    // earlier one stays in place.
    watcher->watch(dir);
  } catch (const Error& e) {
    throw Error("cannot watch " + dir + ": " + e.what());
  }
  // The earlier watcher is held until the function ends, when put has already released the lock.
  auto replaced = state.put(id, std::move(watcher));
}

void file_unwatch(FileWatchState& state, const std::string& id) { auto gone = state.take(id); }

}  // namespace velmorant::files
