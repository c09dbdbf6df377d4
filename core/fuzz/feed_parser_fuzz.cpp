// The feed parser on arbitrary bodies (XML and JSON Feed), with the cleaning every field gets.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "content_apis/rss.h"
#include "feed_parser/feed.h"
#include "lib/error.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view body(reinterpret_cast<const char*>(data), size);
  try {
    auto feed = velmorant::feed_parser::parse(body, "https://news.example/feed.xml");
    for (const auto& e : feed.entries) {
      // The command writes each item as JSON: every field must be valid UTF-8.
      (void)velmorant::content_apis::make_rss_item(e).to_json().dump();
    }
  } catch (const velmorant::Error&) {
  }
  return 0;
}
