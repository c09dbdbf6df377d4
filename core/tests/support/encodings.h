// Text in other encodings, made with the C library's iconv, for feeds that name them.
#pragma once

#include <string>
#include <string_view>

namespace velmorant::test {

// The UTF-8 text in the named encoding ("IBM037", "UTF-7", …); throws when iconv cannot make it.
std::string encoded(std::string_view utf8, const char* encoding);

}  // namespace velmorant::test
