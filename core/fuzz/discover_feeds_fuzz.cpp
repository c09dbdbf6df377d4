// Feed discovery on arbitrary pages.
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>

#include "content_apis/feed_fetch.h"

// The page address is fixed and only the body varies; a std::set drops repeats, so a set smaller
// than the list means some feed was found twice.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string page(reinterpret_cast<const char*>(data), size);
  auto found = velmorant::content_apis::discover_feeds(page, "https://news.example/a/page.html");
  std::set<std::string> unique(found.begin(), found.end());
  if (unique.size() != found.size()) __builtin_trap();
  for (const auto& f : found)
    if (f.empty()) __builtin_trap();
  return 0;
}
