/*
 * Checks the interface files built into the program and the application's fixed settings. The
 * asset tests take paths from the entry table or name them, serve them, and compare the streamed
 * body with the whole copy that lookup gives. Serving answers an unknown path with the index page,
 * so a test that needs a certain file compares the served path or asks lookup instead. The last
 * tests read the built configuration: icon pixels, version and window values.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <regex>
#include <utility>

#include "app/app_config.h"
#include "app/assets.h"
#include "app/window_icon.h"
#include "lib/error.h"

namespace velmorant {
namespace {

// The body of a served asset, read in pieces of the given size.
std::string body_of(assets::Served& served, size_t piece = 4096) {
  // A read answers how many bytes it wrote, and 0 ends the loop. After a short read the buffer
  // still holds older bytes behind them, so just the first n are appended.
  std::string out, buf(piece, '\0');
  while (size_t n = served.body->read(buf.data(), piece)) out.append(buf, 0, n);
  return out;
}

TEST(Assets, ServingRuleFallsBackToIndex) {
  auto index = assets::lookup("/index.html");
  ASSERT_TRUE(index) << "the built interface must hold index.html";
  for (const char* path : {"/", "", "/index.html", "/index", "/no/such/file.js", "//"}) {
    auto served = assets::serve(path);
    ASSERT_TRUE(served) << path;
    EXPECT_EQ(served->path, "/index.html") << path;
    EXPECT_EQ(body_of(*served), *index) << path;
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

// The body comes piece by piece, as large as the reader asks for, and is the whole file.
TEST(Assets, ServedBodiesStreamTheWholeFile) {
  for (const auto& e : assets::entries())
    for (size_t piece : {1u, 7u, 4096u, 65536u}) {
      // Pieces of one byte cost a call per byte, so entries stored in more than 20000 bytes skip
      // that size; the other three sizes still cover them.
      if (piece == 1 && e.size > 20000) continue;
      auto served = assets::serve(e.path);
      ASSERT_TRUE(served) << e.path;
      EXPECT_EQ(body_of(*served, piece), *assets::lookup(e.path)) << e.path << " in pieces of " << piece;
      char byte;
      EXPECT_EQ(served->body->read(&byte, 1), 0u) << "the end stays the end";
    }
}

TEST(Assets, ADamagedEntryFailsItsRead) {
  const auto& index = *std::find_if(assets::entries().begin(), assets::entries().end(),
                                    [](const assets::Entry& e) { return std::string(e.path) == "/index.html"; });
  // The reader is built inside the lambda, so that an error from its constructor counts like one
  // from a read.
  auto read_all = [](const assets::Entry& e) {
    assets::Reader reader(e);
    char buf[4096];
    while (reader.read(buf, sizeof buf) > 0) {
    }
  };
  const unsigned char garbage[] = {0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff};
  EXPECT_THROW(read_all(assets::Entry{"/garbage", garbage, sizeof garbage}), Error);
  // Half of the stored bytes begin correctly and then stop: this must throw, not pass for a
  // shorter file.
  EXPECT_THROW(read_all(assets::Entry{"/index.html", index.data, index.size / 2}), Error);
  EXPECT_NO_THROW(read_all(index));
}

TEST(Assets, ReleaseNotesAndManualsAreBuiltIn) {
  auto notes = assets::serve("/history.html");
  ASSERT_TRUE(notes);
  // A missing file would still be served, as the index page, so the path is what shows that this
  // one is built in.
  EXPECT_EQ(notes->path, "/history.html");
  EXPECT_EQ(notes->mime, "text/html");
  EXPECT_NE(body_of(*notes).find("<title>Velmorant Dashboard — Release notes</title>"), std::string::npos);
  for (const char* lang : {"en", "de", "es", "fr", "it", "nl", "pt"}) {
    std::string path = std::string("/manual/user_manual_") + lang + ".html";
    auto manual = assets::serve(path);
    ASSERT_TRUE(manual) << path;
    EXPECT_EQ(manual->path, path);
    EXPECT_EQ(manual->mime, "text/html");
    EXPECT_NE(body_of(*manual).find(std::string("<html lang=\"") + lang + "\">"), std::string::npos) << path;
  }
  // A language without a manual falls through the serving rule to the page itself.
  auto missing = assets::serve("/manual/user_manual_xx.html");
  ASSERT_TRUE(missing);
  EXPECT_EQ(missing->path, "/index.html");
}

// The same PNG signature under two names shows the order of the rules: "/a.svg" keeps its
// extension's type, while "/p.js" becomes image/png.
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

TEST(Assets, TheIndexLoadsItsFilesRelativeToItself) {
  auto index = assets::lookup("/index.html");
  ASSERT_TRUE(index);
  // The delimiter "re" is needed because the pattern itself contains a parenthesis followed by a
  // quote, which would end a plain raw string.
  std::regex reference(R"re((?:src|href)="([^"]*)")re");
  size_t assets_seen = 0;
  for (auto it = std::sregex_iterator(index->begin(), index->end(), reference); it != std::sregex_iterator(); ++it) {
    std::string ref = (*it)[1];
    EXPECT_EQ(ref.rfind("./", 0), 0u) << ref;
    // "./assets/x.js" loses its first two characters and is looked up as "/assets/x.js". Serving
    // it would hide a missing file behind the index page.
    EXPECT_TRUE(assets::lookup("/" + ref.substr(2))) << ref << " is not in the asset table";
    assets_seen += ref.rfind("./assets/", 0) == 0;
  }
  EXPECT_GE(assets_seen, 2u);  // the bundle and its style sheet
}

TEST(AppConfig, WindowIconIsTheRedRoundedSquareWithAWhiteGlyph) {
  auto icon = app_config::build().icon;
  ASSERT_EQ(icon.width, 32);
  ASSERT_EQ(icon.height, 32);
  ASSERT_EQ(icon.rgba, app_config::WINDOW_ICON_RGBA);
  // Pixels lie row by row, four bytes each in the order red, green, blue, alpha: (16, 2) starts at
  // byte (2 * 32 + 16) * 4 = 320.
  auto at = [&](int x, int y) {
    const unsigned char* p = icon.rgba + (y * 32 + x) * 4;
    return std::array<int, 4>{p[0], p[1], p[2], p[3]};
  };
  for (auto [x, y] : {std::pair{0, 0}, {31, 0}, {0, 31}, {31, 31}}) EXPECT_EQ(at(x, y)[3], 0) << x << "," << y;
  EXPECT_EQ(at(16, 2), (std::array<int, 4>{0xE5, 0x39, 0x35, 255}));  // above the glyph
  int red = 0, white = 0;
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) {
      auto p = at(x, y);
      red += p == std::array<int, 4>{0xE5, 0x39, 0x35, 255};
      white += p[0] > 240 && p[1] > 240 && p[2] > 240 && p[3] == 255;
    }
  // Out of 1024 pixels. One blended halfway between the red and white, about (242, 156, 154),
  // counts as neither, so both limits are lower bounds.
  EXPECT_GT(red, 600);
  EXPECT_GT(white, 8);  // bars little more than a pixel wide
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
  // All three parts are required: a missing patch number throws and is not read as 0.
  EXPECT_THROW(app_config::parse_version("35.10"), std::exception);
}

}  // namespace
}  // namespace velmorant
