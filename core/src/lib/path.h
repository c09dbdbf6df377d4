// Reading local paths as text: their last component, its extension and the folder above it, and
// the check of a path the page gives. Empty components and "." are skipped as the system does;
// nothing is looked up on disk.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace velmorant::path {

bool is_absolute(std::string_view p);
// True when some component is "..".
bool has_parent_ref(std::string_view p);
// The last component; nothing for "/" or a path that ends in "..".
std::optional<std::string_view> file_name(std::string_view p);
// What follows the last dot of the file name; nothing without a dot or for a name that only
// starts with one (".profile").
std::optional<std::string_view> extension(std::string_view p);
// The path up to its last component ("/a/b.txt" gives "/a", "/b.txt" gives "/"); nothing
// without a file name.
std::optional<std::string_view> parent(std::string_view p);

// What the check of a path says for the rules its caller words.
struct Refusals {
  const char* nul;  // a NUL byte would end the path where the system reads it
  const char* not_absolute;
  const char* parent_ref;
};
struct Checked {
  std::string_view path;  // trimmed
  std::string extension;  // lowered in ASCII; empty when there is none or it is not valid UTF-8
};
// The text trimmed when it is an absolute path free of NUL bytes and ".."; throws Error with "no
// file selected" for a blank text, else the caller's text for the first rule it breaks.
Checked checked(std::string_view text, const Refusals& refusals);

}  // namespace velmorant::path
