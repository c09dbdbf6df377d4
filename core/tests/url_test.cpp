// The core's one URL rule, under the process locales the program meets.
#include <gtest/gtest.h>

#include <clocale>

#include "lib/error.h"
#include "lib/url.h"

namespace velmorant {
namespace {

// Runs the body under each locale and puts the C locale back.
template <typename F>
void under_locales(F&& body) {
  for (const char* locale : {"C", "C.UTF-8"}) {
    // A locale the system lacks makes setlocale return null, which ends the helper here with the
    // earlier locale still set and the body not run.
    ASSERT_NE(std::setlocale(LC_ALL, locale), nullptr) << locale;
    SCOPED_TRACE(locale);
    body();
  }
  std::setlocale(LC_ALL, "C");
}

// The first row shows several changes at once: scheme and host go to lower case, port 80 is
// dropped as the default of http, and an empty path becomes a slash.
TEST(UrlRule, OneNormalFormUnderEveryLocale) {
  // Literals are split after \xBC and \x9C because a hex escape takes in every hex digit that
  // follows, and the next letter, c or C, is one.
  struct Case {
    const char* in;
    const char* text;
    const char* host;
  } cases[] = {
      {"HTTP://Example.COM:80", "http://example.com/", "example.com"},
      {"http://b\xC3\xBC" "cher.de/", "http://xn--bcher-kva.de/", "xn--bcher-kva.de"},
      {"https://B\xC3\x9C" "CHER.de:8443/x", "https://xn--bcher-kva.de:8443/x", "xn--bcher-kva.de"},
      {"http://127.0.0.1:8080/my feed.xml", "http://127.0.0.1:8080/my%20feed.xml", "127.0.0.1"},
      {"http://x.test/a b?q=c d&e='f'#g h", "http://x.test/a%20b?q=c%20d&e=%27f%27#g%20h", "x.test"},
      {"http://x.test/\xC3\xA4\"<>`{}", "http://x.test/%C3%A4%22%3C%3E%60%7B%7D", "x.test"},
      {"http://x.test/?q=\xC3\xA4", "http://x.test/?q=%C3%A4", "x.test"},
      {" \x01http://x.test/\tpa\nth\r ", "http://x.test/path", "x.test"},
      {"http://x.test\\a\\b", "http://x.test/a/b", "x.test"},
      {"http://x.test/already%20encoded", "http://x.test/already%20encoded", "x.test"},
      {"http://[::1]:9/", "http://[::1]:9/", "[::1]"},
  };
  under_locales([&] {
    for (const auto& c : cases) {
      url::Url u = url::parse(c.in);
      EXPECT_EQ(u.text, c.text) << c.in;
      EXPECT_EQ(u.host, c.host) << c.in;
      // The scheme needs no column of its own: it must equal the text before the first colon.
      EXPECT_EQ(u.scheme, u.text.substr(0, u.text.find(':'))) << c.in;
    }
    // Parsing is not limited to http and https.
    EXPECT_EQ(url::parse("ftp://x/y").scheme, "ftp");
    for (const char* bad : {"not a url", "http://", "http://bad host/", "http://\xEF\xBF\xBD.test/"})
      EXPECT_THROW(url::parse(bad), Error) << bad;
  });
}

}  // namespace
}  // namespace velmorant
