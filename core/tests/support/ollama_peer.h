// A scripted AI server on 127.0.0.1 that speaks the Ollama /api/tags and non-streaming
// /api/generate interfaces.
#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "lib/json.h"
#include "support/http_server.h"

namespace velmorant::test {

class OllamaPeer {
 public:
  // The answer to one generate request (its JSON body); the default echoes "ok".
  using Generate = std::function<HttpResponse(const Json& request)>;

  explicit OllamaPeer(std::vector<std::string> models = {"qwen2.5:1.5b"});

  // "127.0.0.1:<port>", as a user types the AI host.
  std::string host() const;
  void set_models(std::vector<std::string> models);
  void on_generate(Generate g);
  // The bodies of the generate requests seen so far.
  std::vector<Json> generate_requests() const;
  HttpServer& server() { return server_; }

  // A generate reply with this model text.
  static HttpResponse answer(const std::string& text);

 private:
  HttpResponse handle(const HttpRequest& r);

  mutable std::mutex lock_;
  std::vector<std::string> models_;
  Generate generate_;
  std::vector<Json> seen_;
  HttpServer server_;
};

}  // namespace velmorant::test
