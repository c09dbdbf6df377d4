/*
 * Table-driven checks of the custom auth token rule: which tokens are accepted, which addresses
 * carry the header, and how retargeting replaces host and token together. A rule is built from an
 * address and a token, then asked for the headers of other addresses; an empty set means nothing
 * is sent. The last test covers the quoting of text with control characters.
 */
#include <gtest/gtest.h>

#include "lib/error.h"
#include "lib/text.h"
#include "req_headers/header_rule.h"

namespace velmorant::req_headers {
namespace {

TEST(TokenRule, UsableRejectedOrNeither) {
  struct Case {
    std::string token;
    // Both false is a third outcome: a token that is empty once trimmed is neither usable nor
    // rejected.
    bool usable, rejected;
  } cases[] = {
      {"abc", true, false},       {"  abc \t", true, false}, {"", false, false},
      {"   ", false, false},      {"a\tb", false, true},     {"k\xc3\xa4se", false, true},
      {"a\x7f", false, true},     {"~!@# $%", true, false},
      {"\xC2\xA0" "abc\xE3\x80\x80", true, false},  // no-break and ideographic spaces are trimmed
      {"\xC2\xA0", false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(token_usable(c.token), c.usable) << c.token;
    EXPECT_EQ(token_rejected(c.token), c.rejected) << c.token;
  }
}

TEST(TokenRule, HeaderOnlyForTheRuleHost) {
  // Address and token are normalised on entry: the host loses its capitals and final dot, the
  // token its outer spaces. The lookups below therefore match by host alone, whatever the port or
  // path.
  auto rule = shared("https://Portal.Example.com./start", "  s3cret ");
  EXPECT_EQ(rule->rule.token, "s3cret");
  EXPECT_EQ(rule->rule.host, "portal.example.com");
  const Headers header{{"X-Custom-Auth-Token", "s3cret"}};
  struct Case {
    const char* address;
    bool carries;
  } cases[] = {
      {"https://portal.example.com/other", true},     {"http://portal.example.com:8080/x", true},
      {"https://PORTAL.example.com./", true},         {"https://other.example.com/", false},
      {"https://portal.example.com.evil.test/", false}, {"about:blank", false},
      {"ftp://portal.example.com/", false},            {"not a url", false},
  };
  for (const auto& c : cases) EXPECT_EQ(rule->rule.headers_for_url(c.address), c.carries ? header : Headers{}) << c.address;
}

TEST(TokenRule, RetargetFollowsAddressAndToken) {
  auto rule = shared("http://a.test/", "one");
  rule->rule.retarget("http://b.test/", "two");
  EXPECT_EQ(rule->rule.headers_for_url("http://a.test/"), Headers{});
  EXPECT_EQ(rule->rule.headers_for_url("http://b.test/"), (Headers{{"X-Custom-Auth-Token", "two"}}));
  rule->rule.retarget("http://b.test/", "bad\ttoken");  // rejected: the rule stays but sends nothing
  EXPECT_EQ(rule->rule.token, "");
  EXPECT_EQ(rule->rule.headers_for_url("http://b.test/"), Headers{});
  // An IPv6 host keeps its brackets and drops the port.
  rule->rule.retarget("http://[::1]:9/", "t");
  EXPECT_EQ(rule->rule.host, "[::1]");
}

TEST(Quoting, ControlCharactersAndQuotes) { EXPECT_EQ(text::quoted("a\"b\\c\n\x01"), "\"a\\\"b\\\\c\\n\\u{1}\""); }

}  // namespace
}  // namespace velmorant::req_headers
