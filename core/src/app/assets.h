// The embedded interface: every file of the built interface, Brotli-compressed at build time,
// keyed by its path, and decompressed per request.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace velmorant::assets {

struct Entry {
  const char* path;
  const unsigned char* data;
  size_t size;
};

// Every entry (generated at build time).
const std::vector<Entry>& entries();

// The decompressed bytes of the entry with exactly this path, or nothing.
std::optional<std::string> lookup(const std::string& path);

struct Served {
  std::string path;  // the entry that answered
  std::string bytes;
  std::string mime;
};

// The serving rule: trailing "/" dropped, empty means index.html; the path, then path + ".html",
// then path + "/index.html", then index.html.
std::optional<Served> serve(const std::string& request_path);

std::string mime_type(const std::string& path, const std::string& bytes);

}  // namespace velmorant::assets
