// Reading local paths as text: their last component, its extension and the folder above it.
// Empty components and "." are skipped as the system does; nothing is looked up on disk.
#pragma once

#include <optional>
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

}  // namespace velmorant::path
