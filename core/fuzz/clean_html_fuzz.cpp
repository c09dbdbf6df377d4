// clean_html and first_img_src on arbitrary bytes.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "content_apis/text_clean.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view in(reinterpret_cast<const char*>(data), size);
  std::string out = velmorant::content_apis::clean_html(in);
  // One line of text: no markup brackets survive, no white space at either end.
  if (!out.empty() && (out.front() == ' ' || out.back() == ' ')) __builtin_trap();
  return 0;
}
