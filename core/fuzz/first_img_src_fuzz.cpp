// first_img_src on arbitrary bytes: any answer is an absolute http(s) address.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "content_apis/text_clean.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view in(reinterpret_cast<const char*>(data), size);
  auto src = velmorant::content_apis::first_img_src(in);
  if (src && !(src->starts_with("http://") || src->starts_with("https://"))) __builtin_trap();
  return 0;
}
