// The AI server client against a scripted Ollama peer on 127.0.0.1.
#include <gtest/gtest.h>

#include <fstream>

#include "ollama/ollama.h"
#include "support/ollama_peer.h"
#include "support/program_fixture.h"

namespace velmorant {
namespace {

using test::HttpResponse;
using test::OllamaPeer;

// base_url either returns the address or throws Error, so one result column holds both outcomes.
// The rows pin the order of rules as well: outer blanks and trailing slashes go first, a missing
// scheme becomes http, and a missing or empty port becomes 11434. A port is rebuilt from its
// number, so 011434 comes out as 11434, and it must lie between 1 and 65535 with digits only. The
// scheme is matched by case, which is why HTTP is refused.
TEST(OllamaBaseUrl, AddressesAndTheirErrors) {
  struct Case {
    const char* host;
    const char* result;  // base address or error text
  } cases[] = {
      {"192.0.2.50", "http://192.0.2.50:11434"},
      {"https://192.0.2.50:8443/", "https://192.0.2.50:8443"},
      {"  192.0.2.50// ", "http://192.0.2.50:11434"},
      {"192.0.2.50:011434", "http://192.0.2.50:11434"},
      {"192.0.2.50:", "http://192.0.2.50:11434"},
      {"[::1]", "http://[::1]:11434"},
      {"[::1]:8080", "http://[::1]:8080"},
      {"", "No Ollama server configured"},
      {"   ", "No Ollama server configured"},
      {"/", "No Ollama server configured"},
      {"http://", "No Ollama server configured"},
      {"HTTP://192.0.2.50", "unsupported scheme \"HTTP\" — use http(s)"},
      {"ftp://192.0.2.50", "unsupported scheme \"ftp\" — use http(s)"},
      {"192.0.2.50/api", "Enter host and port only, e.g. 192.0.2.50:11434"},
      {"192.0.2.50?x=1", "Enter host and port only, e.g. 192.0.2.50:11434"},
      {"192.0.2.50:0", "invalid port \"0\""},
      {"192.0.2.50:65536", "invalid port \"65536\""},
      {"192.0.2.50:+80", "invalid port \"+80\""},
      {"192.0.2.50:abc", "invalid port \"abc\""},
      {"192.0.2.50:99999999999", "invalid port \"99999999999\""},
  };
  for (const auto& c : cases) {
    std::string got;
    try {
      got = ollama::base_url(c.host);
    } catch (const Error& e) {
      got = e.what();
    }
    // The host is printed in brackets so that a failing row made of blanks can still be told
    // apart.
    EXPECT_EQ(got, c.result) << "host [" << c.host << "]";
  }
}

TEST(OllamaStatus, ReportsModelsAndAvailability) {
  OllamaPeer peer({"llama3:latest", "qwen2.5:1.5b"});
  // The peer lists llama3:latest while the settings name llama3. Availability compares the full
  // name with its tag, so the server is reachable but the model counts as not available.
  auto st = ollama::status({peer.host(), "llama3"});
  EXPECT_TRUE(st.reachable);
  EXPECT_FALSE(st.model_available);
  EXPECT_EQ(st.models, (std::vector<std::string>{"llama3:latest", "qwen2.5:1.5b"}));
  EXPECT_EQ(st.base_url, "http://" + peer.host());
  // The whole object is compared, so a renamed, added or dropped key fails here. The error key
  // stays present as null on success.
  Json j = ollama::status({peer.host(), "qwen2.5:1.5b"}).to_json();
  EXPECT_EQ(j, (Json{{"reachable", true}, {"baseUrl", "http://" + peer.host()}, {"model", "qwen2.5:1.5b"},
                     {"models", {"llama3:latest", "qwen2.5:1.5b"}}, {"error", nullptr}, {"modelAvailable", true}}));
}

// status does not throw for a server that fails; it returns reachable as false with the reason in
// error. The base address is still filled in once the host has been understood.
TEST(OllamaStatus, FailuresAreUnreachableWithTheReason) {
  // This server answers successfully but with HTML, so the failure comes from parsing the body and
  // not from the connection.
  test::HttpServer html([](const test::HttpRequest&) { return HttpResponse::text("<html>hi</html>", "text/html"); });
  auto st = ollama::status({"127.0.0.1:" + std::to_string(html.port()), "m"});
  EXPECT_FALSE(st.reachable);
  EXPECT_EQ(st.base_url, html.base());
  ASSERT_TRUE(st.error);
  EXPECT_NE(st.error->find("parse error"), std::string::npos) << *st.error;

  test::HttpServer missing([](const test::HttpRequest&) { return HttpResponse::status_only(500, "Internal Server Error"); });
  st = ollama::status({missing.base(), "m"});
  EXPECT_FALSE(st.reachable);
  EXPECT_NE(st.error->find("500"), std::string::npos) << *st.error;

  // The text that base_url throws for a missing host arrives here in the error field, and the base
  // address stays empty.
  st = ollama::status({"", "m"});
  EXPECT_EQ(st.error, "No Ollama server configured");
  EXPECT_EQ(st.base_url, "");
}

TEST(OllamaGenerate, RequestBodyAndAnswers) {
  OllamaPeer peer;
  peer.on_generate([](const Json&) { return OllamaPeer::answer("  Hello there \n"); });
  ollama::OllamaConfig cfg{peer.host(), "qwen2.5:1.5b"};
  // The token limit is clamped to the range 1 to 4096: 0 is sent as 1, and 10000 as 4096, as the
  // recorded requests show below. The answer loses its outer whitespace.
  EXPECT_EQ(ollama::generate(cfg, "Say hi", 0), "Hello there");
  EXPECT_EQ(ollama::generate(cfg, "Say hi", 10000), "Hello there");
  auto seen = peer.generate_requests();
  ASSERT_EQ(seen.size(), 2u);
  // The body is compared as a whole, so any new option sent to the server has to be added here.
  EXPECT_EQ(seen[0], (Json{{"model", "qwen2.5:1.5b"}, {"options", {{"num_predict", 1}, {"temperature", 0.0}}},
                           {"prompt", "Say hi"}, {"stream", false}}));
  EXPECT_EQ(seen[1]["options"]["num_predict"], 4096);
  auto raw = peer.server().requests();
  EXPECT_EQ(raw.back().headers["content-type"], "application/json");

  // Valid JSON without a response field counts as an empty answer, not as an error.
  peer.on_generate([](const Json&) { return HttpResponse::text("{\"done\":true}", "application/json"); });
  EXPECT_EQ(ollama::generate(cfg, "x", 5), "");

  peer.on_generate([](const Json&) { return HttpResponse::status_only(500, "Internal Server Error"); });
  try {
    ollama::generate(cfg, "x", 5);
    // Without this line a call that wrongly succeeds would skip the catch block and the test would
    // pass.
    ADD_FAILURE() << "no error";
  } catch (const Error& e) {
    EXPECT_TRUE(std::string(e.what()).starts_with("Ollama at http://" + peer.host() + ": ")) << e.what();
  }

  // A 304 is neither a success nor a 4xx or 5xx error, so a check for error codes alone would let
  // it through; generate must throw on it too.
  peer.on_generate([](const Json&) {
    HttpResponse r = HttpResponse::text("  not modified  ");
    r.status = 304;
    r.reason = "Not Modified";
    return r;
  });
  EXPECT_THROW(ollama::generate(cfg, "x", 5), Error);

  peer.on_generate([](const Json&) { return HttpResponse::text("{\"response\": [broken"); });
  EXPECT_THROW(ollama::generate(cfg, "x", 5), Error);
  EXPECT_THROW(ollama::generate({"", "m"}, "x", 5), Error);
}

// Only a blank model is replaced by the default. Other values are stored with their spaces, and
// the host is trimmed later, when base_url reads it.
TEST(OllamaState, ConfigKeepsHostAndDefaultsBlankModels) {
  ollama::OllamaState state({"h", "  "});
  EXPECT_EQ(state.config().model, "qwen2.5:1.5b");
  state.set_config(" 192.0.2.50 ", " llama3 ");
  EXPECT_EQ(state.config().host, " 192.0.2.50 ");
  EXPECT_EQ(state.config().model, " llama3 ");
  state.set_config("x", "");
  EXPECT_EQ(state.config().model, "qwen2.5:1.5b");
}

class OllamaCommands : public test::ProgramTest {};

// Setting the configuration stores it and answers with a fresh status, so the steps build on each
// other: the later commands use whatever was set last.
TEST_F(OllamaCommands, SetConfigProbesAndStatusUsesTheNewSettings) {
  OllamaPeer peer({"llama3"});
  Json st = ok("ollama_set_config", {{"host", peer.host()}, {"model", "llama3"}});
  EXPECT_EQ(st["reachable"], true);
  EXPECT_EQ(st["modelAvailable"], true);
  EXPECT_EQ(ok("ollama_status")["models"], Json({"llama3"}));
  EXPECT_EQ(ok("ollama_generate", {{"prompt", "p"}, {"maxTokens", 3}}), "ok");
  // A negative count is refused while the arguments are read, before any clamping could turn it
  // into 1.
  EXPECT_EQ(err("ollama_generate", {{"prompt", "p"}, {"maxTokens", -1}}),
            "invalid args `maxTokens` for command `ollama_generate`: invalid value: integer `-1`, expected u32");
  EXPECT_EQ(err("ollama_set_config", {{"host", "h"}}),
            "invalid args `model` for command `ollama_set_config`: command ollama_set_config missing required key model");
  // Clearing the host is a successful command; the missing server shows up in the status, and as
  // an error only when generating.
  ok("ollama_set_config", {{"host", ""}, {"model", ""}});
  Json none = ok("ollama_status");
  EXPECT_EQ(none["error"], "No Ollama server configured");
  EXPECT_EQ(none["model"], "qwen2.5:1.5b");
  EXPECT_EQ(err("ollama_generate", {{"prompt", "p"}, {"maxTokens", 3}}), "No Ollama server configured");
}

TEST(OllamaFromSettings, ReadsHostAndModel) {
  test::TempHome home;
  std::filesystem::create_directories(home.settings_dir());
  // The temporary stream truncates the file, then closes at the end of the statement, so the text
  // is complete before from_settings reads it.
  auto write = [&](const std::string& text) { std::ofstream(home.settings_dir() / "settings.json") << text; };
  write(R"({"ollama":{"host":"192.0.2.50:11434","model":"llama3"}})");
  auto cfg = ollama::OllamaState::from_settings()->config();
  EXPECT_EQ(cfg.host, "192.0.2.50:11434");
  EXPECT_EQ(cfg.model, "llama3");
  // A host of the wrong type reads as empty and a blank model as the default; neither makes
  // loading fail, nor does a file that is not JSON.
  write(R"({"ollama":{"host":5,"model":"   "}})");
  cfg = ollama::OllamaState::from_settings()->config();
  EXPECT_EQ(cfg.host, "");
  EXPECT_EQ(cfg.model, "qwen2.5:1.5b");
  write("not json");
  EXPECT_EQ(ollama::OllamaState::from_settings()->config().model, "qwen2.5:1.5b");
}

}  // namespace
}  // namespace velmorant
