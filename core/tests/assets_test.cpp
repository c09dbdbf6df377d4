#include <gtest/gtest.h>

#include "app/app_config.h"
#include "app/assets.h"

namespace velmorant {
namespace {

TEST(Assets, ServingRuleFallsBackToIndex) {
  auto index = assets::lookup("/index.html");
  ASSERT_TRUE(index) << "the built interface must hold index.html";
  for (const char* path : {"/", "", "/index.html", "/index", "/no/such/file.js", "//"}) {
    auto served = assets::serve(path);
    ASSERT_TRUE(served) << path;
    EXPECT_EQ(served->path, "/index.html") << path;
    EXPECT_EQ(served->bytes, *index) << path;
    EXPECT_EQ(served->mime, "text/html") << path;
  }
}

TEST(Assets, EveryEntryDecompressesAndHasItsType) {
  ASSERT_FALSE(assets::entries().empty());
  for (const auto& e : assets::entries()) {
    auto served = assets::serve(e.path);
    ASSERT_TRUE(served) << e.path;
    EXPECT_EQ(served->path, e.path);
  }
  auto favicon = assets::serve("/favicon.svg");
  ASSERT_TRUE(favicon);
  EXPECT_EQ(favicon->mime, "image/svg+xml");
}

TEST(Assets, ReleaseNotesAndManualsAreBuiltIn) {
  auto notes = assets::serve("/history.html");
  ASSERT_TRUE(notes);
  EXPECT_EQ(notes->path, "/history.html");
  EXPECT_EQ(notes->mime, "text/html");
  EXPECT_NE(notes->bytes.find("<title>Velmorant Dashboard — Release notes</title>"), std::string::npos);
  for (const char* lang : {"en", "de", "es", "fr", "it", "nl", "pt"}) {
    std::string path = std::string("/manual/user_manual_") + lang + ".html";
    auto manual = assets::serve(path);
    ASSERT_TRUE(manual) << path;
    EXPECT_EQ(manual->path, path);
    EXPECT_EQ(manual->mime, "text/html");
    EXPECT_NE(manual->bytes.find(std::string("<html lang=\"") + lang + "\">"), std::string::npos) << path;
  }
  // A language without a manual falls through the serving rule to the page itself.
  auto missing = assets::serve("/manual/user_manual_xx.html");
  ASSERT_TRUE(missing);
  EXPECT_EQ(missing->path, "/index.html");
}

TEST(Assets, MimeTypes) {
  struct Case {
    const char* path;
    std::string bytes;
    const char* mime;
  } cases[] = {
      {"/a.svg", "\x89PNG\r\n\x1a\n", "image/svg+xml"},  // always by extension
      {"/a.html", "<!doctype html>", "text/html"},
      {"/a.css", "body{}", "text/css"},
      {"/a.js", "export {}", "text/javascript"},
      {"/a.json", "{}", "application/json"},
      {"/f.woff2", "wOF2....", "font/woff2"},
      {"/f.bin", "wOF2....", "font/woff2"},  // content wins where it tells
      {"/p.js", "\x89PNG\r\n\x1a\nxxxx", "image/png"},
  };
  for (const auto& c : cases) EXPECT_EQ(assets::mime_type(c.path, c.bytes), c.mime) << c.path;
}

TEST(AppConfig, VersionAndWindow) {
  auto v = app_config::parse_version(app_config::VERSION);
  EXPECT_EQ(v.major, 35);
  EXPECT_EQ(v.minor, 10);
  EXPECT_EQ(v.patch, 30);
  EXPECT_EQ(std::string(app_config::IDENTIFIER).size(), 33u);
  auto config = app_config::build();
  EXPECT_EQ(config.window.label, "main");
  EXPECT_EQ(config.window.title, "Dashboard");
  EXPECT_EQ(config.window.width, 1280);
  EXPECT_EQ(config.window.min_height, 800);
  EXPECT_FALSE(config.window.visible);
  EXPECT_THROW(app_config::parse_version("35.10"), std::exception);
}

}  // namespace
}  // namespace velmorant
