/*
 * Answers model listings and generate calls from data the test can change while the server runs;
 * other requests get a 404. Requests come in on the server's own threads, so the model list, the
 * reply function and the recorded bodies share one lock.
 */
#include "support/ollama_peer.h"

namespace velmorant::test {

// server_ is declared last, so it is built after the members that handle() uses and destroyed
// before them.
OllamaPeer::OllamaPeer(std::vector<std::string> models)
    : models_(std::move(models)),
      generate_([](const Json&) { return answer("ok"); }),
      server_([this](const HttpRequest& r) { return handle(r); }) {}

std::string OllamaPeer::host() const { return "127.0.0.1:" + std::to_string(server_.port()); }

void OllamaPeer::set_models(std::vector<std::string> models) {
  std::lock_guard<std::mutex> g(lock_);
  models_ = std::move(models);
}

void OllamaPeer::on_generate(Generate g) {
  std::lock_guard<std::mutex> guard(lock_);
  generate_ = std::move(g);
}

std::vector<Json> OllamaPeer::generate_requests() const {
  std::lock_guard<std::mutex> g(lock_);
  return seen_;
}

HttpResponse OllamaPeer::answer(const std::string& text) {
  return HttpResponse::text(Json{{"model", "m"}, {"response", text}, {"done", true}}.dump(), "application/json");
}

HttpResponse OllamaPeer::handle(const HttpRequest& r) {
  if (r.method == "GET" && r.path == "/api/tags") {
    std::lock_guard<std::mutex> g(lock_);
    Json list = Json::array();
    for (const auto& m : models_) list.push_back({{"name", m}, {"model", m}, {"size", 1}});
    return HttpResponse::text(Json{{"models", list}}.dump(), "application/json");
  }
  if (r.method == "POST" && r.path == "/api/generate") {
    // With exceptions off, a body that is not JSON becomes a discarded value, which is still
    // recorded and passed on.
    Json body = Json::parse(r.body, nullptr, false);
    Generate g;
    {
      // The function is copied under the lock but called outside it, so a slow reply holds up no
      // other request and may itself call generate_requests().
      std::lock_guard<std::mutex> guard(lock_);
      seen_.push_back(body);
      g = generate_;
    }
    return g(body);
  }
  return HttpResponse::status_only(404, "Not Found");
}

}  // namespace velmorant::test
