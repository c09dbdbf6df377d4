/*
 * Converts UTF-8 text to a named encoding through iconv, throwing when the encoding is unknown or
 * cannot hold the text.
 */
#include "support/encodings.h"

#include <iconv.h>

#include <stdexcept>

namespace velmorant::test {

std::string encoded(std::string_view utf8, const char* encoding) {
  iconv_t cd = iconv_open(encoding, "UTF-8");
  if (cd == reinterpret_cast<iconv_t>(-1)) throw std::runtime_error(std::string("iconv has no ") + encoding);
  // Six bytes for each input byte, plus 16 for marks and shift sequences; the unused tail is cut
  // off below.
  std::string out(utf8.size() * 6 + 16, '\0');
  char* in = const_cast<char*>(utf8.data());
  size_t in_left = utf8.size();
  char* to = out.data();
  size_t to_left = out.size();
  // The second call, without input, writes out whatever a stateful encoding such as UTF-7 still
  // holds back.
  bool ok = iconv(cd, &in, &in_left, &to, &to_left) != static_cast<size_t>(-1) &&
            iconv(cd, nullptr, nullptr, &to, &to_left) != static_cast<size_t>(-1);
  iconv_close(cd);
  if (!ok) throw std::runtime_error(std::string("iconv cannot write the text in ") + encoding);
  out.resize(out.size() - to_left);
  return out;
}

}  // namespace velmorant::test
