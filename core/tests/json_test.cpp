// Nesting limits of every JSON text the core reads: settings.json at start, command arguments,
// and peers' answers (an XML feed too); nothing deeper than the limit is built, dumped or written.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "config/config.h"
#include "support/http_server.h"
#include "support/invoke.h"
#include "support/local_files.h"
#include "support/program_fixture.h"

namespace velmorant {
namespace {
namespace fs = std::filesystem;
using test::slurp;
using test::put;
using test::HttpResponse;
using test::HttpServer;
using test::ProgramTest;

const std::string TOO_DEEP = "nested deeper than 256 levels";

std::string repeat(const std::string& s, size_t n) {
  std::string out;
  out.reserve(s.size() * n);
  for (size_t i = 0; i < n; ++i) out += s;
  return out;
}
std::string deep_array(size_t levels) { return std::string(levels, '[') + std::string(levels, ']'); }
std::string deep_object(size_t levels) {
  std::string s;
  for (size_t i = 0; i < levels; ++i) s += "{\"a\":";
  return s + "1" + std::string(levels, '}');
}
Json deep_value(size_t levels) {
  Json v = 1;
  for (size_t i = 0; i < levels; ++i) v = Json{{"a", std::move(v)}};
  return v;
}

// The writers give the text the library's own dumps give (compact, and with two-space
// indentation), invalid UTF-8 replaced.
TEST(JsonWrite, WritesWhatTheLibraryDumps) {
  Json cases[] = {
      nullptr,
      true,
      -12,
      18446744073709551615u,
      0.1,
      1e300,
      "",
      "data:image/png;base64,iVBORw0KGgo+/==",
      "quote \" backslash \\ slash / tab \t nl \n bell \x07 del \x7f",
      "line\nfeed",
      "\x01\x1f",
      "caf\xC3\xA9 \xE2\x80\x94 \xF0\x9F\x98\x80",
      "broken \xC3 and \xFF\xFE end",
      Json::array(),
      Json::object(),
      Json{{"ok", {{"kind", "image"}, {"name", "p\xC3\xA9.png"}, {"text", ""}, {"bytes", 3}}}},
      Json{{"b", 1}, {"a", Json::array({1, "x", nullptr, Json::object(), Json::array({Json::array()})})}, {"k\"ey", false}},
      deep_value(40),
  };
  for (const Json& v : cases) {
    EXPECT_EQ(json::write(v), v.dump(-1, ' ', false, Json::error_handler_t::replace));
    SortedJson sorted(v);
    EXPECT_EQ(json::write_pretty(sorted), sorted.dump(2, ' ', false, SortedJson::error_handler_t::replace));
  }
}

TEST(JsonParse, RefusesNestingBeyondTheLimitBeforeBuildingTheValue) {
  struct Case {
    std::string text;
    bool parses;
  } cases[] = {
      {deep_array(256), true},
      {deep_object(256), true},
      {deep_array(257), false},
      {deep_object(257), false},
      {deep_array(100000), false},
      {"[\"" + std::string(1000, '[') + "\"]", true},        // brackets in a string do not count
      {"[\"\\\"" + std::string(1000, '{') + "\"]", true},    // nor after an escaped quote
      {"[" + deep_array(255) + "," + deep_array(255) + "]", true},
      // The parser would stop at a NUL byte and take what stands before it.
      {std::string("{\"a\": 1}\0", 9), false},
      {std::string("{\"a\": 1}\0{\"b\": 2}", 17), false},
      {std::string("[\"a\0b\"]", 7), false},
      {"[\"a\\u0000b\"]", true},
  };
  for (const auto& c : cases) {
    std::string what;
    try {
      json::parse(c.text);
    } catch (const Json::exception& e) {
      what = e.what();
    }
    EXPECT_EQ(what.empty(), c.parses) << c.text.substr(0, 40) << ": " << what;
    if (!c.parses && c.text.size() > 600) EXPECT_NE(what.find(TOO_DEEP), std::string::npos) << what;
  }
}

using test::invoke;
using test::Outcome;

// Command arguments keep a key given twice, so that records can refuse it; other texts let the
// later value win.
TEST(JsonParse, CommandArgumentsKeepADuplicatedKey) {
  const std::string text = R"({"a": 1, "b": {"x": [1, {"y": 2, "y": 3}], "x": "again"}, "a": 4})";
  Json kept = json::parse_keeping_duplicates(text);
  EXPECT_EQ(kept.dump(), R"({"a":1,"b":{"x":[1,{"y":2,"y":3}],"x":"again"},"a":4})");
  EXPECT_EQ(kept["a"], 1);
  EXPECT_EQ(json::parse(text).dump(), R"({"a":4,"b":{"x":"again"}})");
  EXPECT_EQ(json::parse_keeping_duplicates("[1, 2.5, true, null, \"s\", {}]"), json::parse("[1, 2.5, true, null, \"s\", {}]"));
  for (const std::string bad : {std::string("{\"a\": }"), std::string("[1] x"), deep_array(257)})
    EXPECT_THROW(json::parse_keeping_duplicates(bad), Json::parse_error) << bad.substr(0, 20);
}

// A number beyond a double's range is read where the parser meets a number, as its own text; the
// same characters in a string or a key are text, and a run that is no JSON number stays a fault.
TEST(JsonParse, SettingsKeepNumbersBeyondADoublesRange) {
  struct Case {
    std::string text;
    std::string written;  // empty: a parse error
  } cases[] = {
      {"1e400", "1e400"},
      {"[1e400, -1E+400, 2, 1e-400]", "[1e400,-1E+400,2,1e-400]"},
      {R"({"s": "x\" 1e400", "1e400": 1E400})", R"({"1e400":1E400,"s":"x\" 1e400"})"},
      {R"({"a": [true, 1e400], "b": null})", R"({"a":[true,1e400],"b":null})"},
      {"[1e400e5]", ""},
      {"[01e400]", ""},
      {"[1.e400]", ""},
      {"[1e400 2]", ""},
      {R"({"x": 1e400x})", ""},
      {"[1e400,\n 1e400 +]", ""},
  };
  for (const auto& c : cases) {
    std::string written;
    try {
      written = json::write(Json(json::parse_sorted(c.text)));
    } catch (const Json::parse_error& e) {
      EXPECT_EQ(std::string(e.what()).find("'0 "), std::string::npos) << e.what();  // what the parser read in its place
    }
    EXPECT_EQ(written, c.written) << c.text;
  }
}

TEST(DeepSettings, AFileNestedTooDeepIsUnreadableAndNeverOverwritten) {
  for (const std::string& body : {deep_array(100000), deep_object(100000)}) {
    test::TempHome home;
    fs::path file = home.settings_dir() / "settings.json";
    put(file, body);
    // The program starts (its set-up reads the AI settings from the file) and answers.
    Outcome load = invoke(home.path(), "load_settings", "{}");
    EXPECT_EQ(load.code, 0) << load.err;
    EXPECT_EQ(load.out, "{}\n");
    Outcome save = invoke(home.path(), "save_settings", R"({"settings": {"theme": "soller"}})");
    EXPECT_EQ(save.code, 1) << save.err;
    EXPECT_EQ(save.err.rfind("settings.json could not be read (", 0), 0u) << save.err;
    EXPECT_NE(save.err.find(TOO_DEEP), std::string::npos) << save.err;
    EXPECT_NE(save.err.find("— not overwriting it. Fix or move the file; nothing has been changed."), std::string::npos);
    EXPECT_TRUE(slurp(file) == body);
  }
}

TEST(DeepSettings, APatchBeyondTheLimitIsRejectedAndChangesNothing) {
  test::TempHome home;
  fs::path file = home.settings_dir() / "settings.json";
  put(file, R"({"theme": "illetes"})");
  Outcome run = invoke(home.path(), "save_settings", "{\"settings\": {\"notes\": " + deep_object(300) + "}}");
  EXPECT_EQ(run.code, 2);
  EXPECT_NE(run.err.find("arguments are not JSON"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find(TOO_DEEP), std::string::npos) << run.err;
  EXPECT_EQ(slurp(file), R"({"theme": "illetes"})");
}

TEST_F(ProgramTest, SavedSettingsAreAlwaysReadableAgain) {
  fs::path file = home.settings_dir() / "settings.json";
  put(file, R"({"theme": "illetes"})");
  // A value built deeper than the limit (no text the core reads can carry one) is refused.
  std::string text = err("save_settings", Json{{"settings", {{"notes", deep_value(300)}}}});
  EXPECT_EQ(text, "settings nested deeper than 256 levels — not saved; nothing has been changed.");
  EXPECT_EQ(slurp(file), R"({"theme": "illetes"})");
  // The deepest document the limit allows is saved, in a bounded size, and reads back.
  ok("save_settings", Json{{"settings", {{"notes", deep_value(255)}}}});
  EXPECT_LT(fs::file_size(file), 200000u);
  EXPECT_EQ(ok("load_settings")["notes"], deep_value(255));
  ok("save_settings", Json{{"settings", {{"mode", "dark"}}}});
  EXPECT_EQ(ok("load_settings")["mode"], "dark");
}

class DeepPeers : public ProgramTest {
 protected:
  DeepPeers() : peer_([](const test::HttpRequest& r) {
    if (r.path == "/api/tags") return HttpResponse::text("{\"models\": " + deep_array(100000) + "}", "application/json");
    if (r.path == "/v1/search") return HttpResponse::text(deep_object(100000), "application/json");
    if (r.path == "/feed.xml")
      return HttpResponse::text("<rss version=\"2.0\"><channel><title>t</title>" + repeat("<x>", 100000) +
                                    repeat("</x>", 100000) + "</channel></rss>",
                                "application/rss+xml");
    return HttpResponse::text("{\"version\": \"https://jsonfeed.org/version/1.1\", \"items\": " + deep_array(100000) + "}",
                              "application/feed+json");
  }) {
    setenv("VELMORANT_OPEN_METEO_BASE", peer_.base().c_str(), 1);
  }
  ~DeepPeers() override { unsetenv("VELMORANT_OPEN_METEO_BASE"); }
  HttpServer peer_;
};

TEST_F(DeepPeers, DeepAnswersAreFailedAnswers) {
  std::string host = "127.0.0.1:" + std::to_string(peer_.port());
  Json status = ok("ollama_set_config", Json{{"host", host}, {"model", "qwen2.5:1.5b"}});
  EXPECT_EQ(status["reachable"], false) << status.dump();
  EXPECT_NE(status["error"].get<std::string>().find(TOO_DEEP), std::string::npos) << status.dump();
  EXPECT_EQ(ok("ollama_status")["reachable"], false);
  // The weather service's answer is told as unreadable; the reader's reason goes to the log.
  EXPECT_EQ(err("fetch_weather", Json{{"city", "Zurich"}}), "The weather service answered something unreadable (place search)");
  std::string feed = peer_.url("/feed.json");
  EXPECT_EQ(err("fetch_rss", Json{{"url", feed}}), "Could not load or parse RSS feed from " + feed);
  // The XML reader stops at its own depth limit and keeps the channel it read: no items.
  EXPECT_EQ(ok("fetch_rss", Json{{"url", peer_.url("/feed.xml")}}), Json::array());
}

}  // namespace
}  // namespace velmorant
