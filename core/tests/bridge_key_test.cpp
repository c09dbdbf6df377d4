/*
 * Checks that new_bridge_key makes a distinct hex key on each call, and that carries_key accepts a
 * JSON message only when its "key" member is exactly the expected text. The second test uses a
 * fixed key, so its results don't depend on the generator.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "shell/gtk/bridge_key.h"

namespace velmorant {
namespace {
using shell::gtk::carries_key;
using shell::gtk::new_bridge_key;

TEST(BridgeKey, IsMadeAnewOfSixtyFourHexDigits) {
  std::set<std::string> keys;
  for (int i = 0; i < 8; ++i) {
    std::string key = new_bridge_key();
    EXPECT_EQ(key.size(), 64u) << key;
    EXPECT_EQ(key.find_first_not_of("0123456789abcdef"), std::string::npos) << key;
    keys.insert(key);
  }
  // The set drops duplicates, so 8 entries mean that no two calls returned the same key.
  EXPECT_EQ(keys.size(), 8u);
}

TEST(BridgeKey, OnlyTheWholeKeyAsATextIsAccepted) {
  const std::string key = "9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08";
  // The key ends in 8, so this copy differs only in digit 64 and catches a comparison that stops
  // early.
  const std::string last_changed = key.substr(0, 63) + "9";
  const std::string upper = "9F86D081884C7D659A2FEAA0C55AD015A3BF4F1B2B0B822CD15D6C15B0F00A08";
  struct Case {
    const char* what;
    Json message;
    bool accepted;
  } cases[] = {
      {"the key", {{"cmd", "app_version"}, {"args", Json::object()}, {"key", key}}, true},
      {"no key", {{"cmd", "app_version"}, {"args", Json::object()}}, false},
      {"an empty key", {{"cmd", "app_version"}, {"key", ""}}, false},
      {"the key but its last digit", {{"cmd", "app_version"}, {"key", last_changed}}, false},
      {"the key without its last digit", {{"cmd", "app_version"}, {"key", key.substr(0, 63)}}, false},
      {"the key and one more digit", {{"cmd", "app_version"}, {"key", key + "0"}}, false},
      {"the key in capitals", {{"cmd", "app_version"}, {"key", upper}}, false},
      {"the key in a list", {{"cmd", "app_version"}, {"key", Json::array({key})}}, false},
      {"null", {{"cmd", "app_version"}, {"key", nullptr}}, false},
      {"a number", {{"cmd", "app_version"}, {"key", 0}}, false},
      {"not an object", Json::array({"app_version", key}), false},
      {"the key alone as text", Json(key), false},
  };
  // Messages that aren't objects, or whose key isn't a string, must yield false; an exception
  // would fail the test.
  for (const auto& c : cases) EXPECT_EQ(carries_key(c.message, key), c.accepted) << c.what;
}

}  // namespace
}  // namespace velmorant
