/*
 * Splits paths at their slashes and answers with views into the caller's text. One backward scan
 * for the last component serves file_name, and through it extension and parent; checked trims a
 * path and throws at the first rule it breaks.
 */
#include "lib/path.h"

#include "lib/error.h"
#include "lib/text.h"

namespace velmorant::path {
namespace {

// The last component, skipping trailing slashes and "." components; `start` is where it begins.
std::string_view last_component(std::string_view p, size_t& start) {
  size_t end = p.size();
  for (;;) {
    while (end > 0 && p[end - 1] == '/') --end;
    size_t b = end;
    while (b > 0 && p[b - 1] != '/') --b;
    std::string_view c = p.substr(b, end - b);
    // For "/a/b/./" the first pass finds "." at 5 and moves end there, and the second returns "b"
    // with start 3. A bare "." has nothing before it and is returned for file_name to refuse.
    if (c == "." && b > 0) {
      end = b;
      continue;
    }
    start = b;
    return c;
  }
}

}  // namespace

bool is_absolute(std::string_view p) { return !p.empty() && p.front() == '/'; }

bool has_parent_ref(std::string_view p) {
  size_t at = 0;
  while (at <= p.size()) {
    size_t slash = p.find('/', at);
    if (slash == std::string_view::npos) slash = p.size();
    // Whole components are compared, so "a..b" passes.
    if (p.substr(at, slash - at) == "..") return true;
    at = slash + 1;
  }
  return false;
}

std::optional<std::string_view> file_name(std::string_view p) {
  size_t start = 0;
  std::string_view c = last_component(p, start);
  if (c.empty() || c == ".." || c == ".") return std::nullopt;
  return c;
}

std::optional<std::string_view> extension(std::string_view p) {
  auto name = file_name(p);
  if (!name) return std::nullopt;
  size_t dot = name->find_last_of('.');
  if (dot == std::string_view::npos || dot == 0) return std::nullopt;
  // A name that ends in a dot gives an empty extension, not nullopt.
  return name->substr(dot + 1);
}

std::optional<std::string_view> parent(std::string_view p) {
  if (!file_name(p)) return std::nullopt;
  size_t start = 0;
  last_component(p, start);
  // A bare "b.txt" has start 0, so its parent is an empty view.
  std::string_view up = p.substr(0, start);
  while (up.size() > 1 && up.back() == '/') up.remove_suffix(1);
  return up;
}

// The returned path is a view into `text`, whose buffer must outlive it.
Checked checked(std::string_view text, const Refusals& refusals) {
  std::string_view p = text::trim(text);
  if (p.empty()) throw Error("no file selected");
  if (p.find('\0') != std::string_view::npos) throw Error(refusals.nul);
  if (!is_absolute(p)) throw Error(refusals.not_absolute);
  if (has_parent_ref(p)) throw Error(refusals.parent_ref);
  auto ext = extension(p);
  return Checked{p, ext && text::is_valid_utf8(*ext) ? text::ascii_lower(*ext) : ""};
}

}  // namespace velmorant::path
