// Standard Base64 with padding.
#include <gtest/gtest.h>

#include "lib/base64.h"

namespace velmorant {
namespace {

TEST(Base64, StandardAlphabetWithPadding) {
  // Lengths 0 to 6 cover each remainder modulo 3. The last row gives its length because the
  // literal starts with a NUL; its final six bits, 63, become "/", not the URL-safe "_".
  struct Case {
    std::string bytes, text;
  } cases[] = {
      {"", ""},
      {"f", "Zg=="},
      {"fo", "Zm8="},
      {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="},
      {"fooba", "Zm9vYmE="},
      {"foobar", "Zm9vYmFy"},
      {std::string("\0\xfb\xff", 3), "APv/"},
  };
  for (const auto& c : cases) EXPECT_EQ(base64::encode(c.bytes), c.text) << "[" << c.bytes << "]";
}

TEST(Base64, AppendsAfterWhatIsThere) {
  std::string out = "data:image/gif;base64,";
  base64::append(out, "ab");
  EXPECT_EQ(out, "data:image/gif;base64,YWI=");
  // Empty input must add no padding either.
  base64::append(out, "");
  EXPECT_EQ(out, "data:image/gif;base64,YWI=");
}

}  // namespace
}  // namespace velmorant
