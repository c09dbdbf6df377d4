/*
 * Talks to an Ollama server over HTTP. The host is kept as typed and goes through base_url at
 * every probe or completion, so a bad address shows up there and not when it is set. status puts
 * its failures into the error field, while generate throws them. OllamaState guards the
 * configuration with a lock and hands out copies, so no request runs while the lock is held.
 */
#include "ollama/ollama.h"

#include <cstdio>

#include "config/config.h"
#include "lib/error.h"
#include "lib/text.h"
#include "platform/http.h"

namespace velmorant::ollama {
namespace {

using text::trim;
namespace http = platform::http;

constexpr const char* NO_SERVER = "No Ollama server configured";

bool all_digits(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

}  // namespace

Json OllamaStatus::to_json() const {
  return Json{{"reachable", reachable},
              {"baseUrl", base_url},
              {"model", model},
              {"models", models},
              {"error", error ? Json(*error) : Json(nullptr)},
              {"modelAvailable", model_available}};
}

std::string model_or_default(const std::string& model) {
  return trim(model).empty() ? std::string(DEFAULT_MODEL) : model;
}

std::string base_url(const std::string& host) {
  auto cut_slashes = [](std::string_view v) {
    while (!v.empty() && v.back() == '/') v.remove_suffix(1);
    return v;
  };
  std::string_view s = trim(host);
  if (cut_slashes(s).empty()) throw Error(NO_SERVER);
  std::string scheme = "http";
  std::string_view rest = cut_slashes(s);
  // The scheme is looked for before the slashes are cut, so that "http://" alone names no server.
  if (size_t sep = s.find("://"); sep != std::string_view::npos) {
    scheme = std::string(s.substr(0, sep));
    if (scheme != "http" && scheme != "https") throw Error("unsupported scheme " + text::quoted(scheme) + " — use http(s)");
    rest = cut_slashes(s.substr(sep + 3));
  }
  if (rest.empty()) throw Error(NO_SERVER);
  // Trailing slashes are gone by now, so "host:11434/" passes while "host/api" is refused: the
  // callers append their own paths.
  if (rest.find_first_of("/?#") != std::string_view::npos)
    throw Error("Enter host and port only, e.g. 192.0.2.50:11434");
  std::string host_port;
  // The last colon counts, as a bracketed IPv6 address holds several: "[::1]:8080" gives the port
  // "8080", while "[::1]" gives "1]", which the bracket test below sends to the default port.
  size_t colon = rest.rfind(':');
  if (colon == std::string_view::npos) {
    host_port = std::string(rest) + ":" + std::to_string(DEFAULT_PORT);
  } else {
    std::string_view port = rest.substr(colon + 1);
    if (port.empty()) {
      // A trailing colon names no port: the default one is taken.
      host_port = std::string(rest) + std::to_string(DEFAULT_PORT);
    } else if (all_digits(port)) {
      unsigned long long value = 0;
      bool overflow = false;
      for (char c : port) {
        value = value * 10 + static_cast<unsigned>(c - '0');
        // Stopping here, far above 65535, keeps a long run of digits from wrapping round to a
        // number that looks like a valid port.
        if (value > 0xFFFFFFFFULL) overflow = true;
        if (overflow) break;
      }
      if (overflow || value == 0 || value > 65535) throw Error("invalid port " + text::quoted(port));
      // The number is written back, not the typed digits: "host:0080" becomes "host:80".
      host_port = std::string(rest.substr(0, colon)) + ":" + std::to_string(value);
    } else if (port.find(']') != std::string_view::npos) {
      host_port = std::string(rest) + ":" + std::to_string(DEFAULT_PORT);
    } else {
      throw Error("invalid port " + text::quoted(port));
    }
  }
  return scheme + "://" + host_port;
}

OllamaStatus status(const OllamaConfig& config, std::chrono::milliseconds timeout) {
  OllamaStatus st;
  st.model = config.model;
  try {
    st.base_url = base_url(config.host);
  } catch (const Error& e) {
    st.error = e.what();
    return st;
  }
  Json doc;
  try {
    http::Request request;
    request.url = st.base_url + "/api/tags";
    request.timeout = timeout;
    doc = json::parse(http::send(request).body);
  } catch (const std::exception& e) {
    st.error = e.what();
    return st;
  }
  if (auto models = doc.find("models"); doc.is_object() && models != doc.end() && models->is_array()) {
    for (const auto& m : *models)
      if (m.is_object())
        if (auto name = m.find("name"); name != m.end() && name->is_string()) st.models.push_back(name->get<std::string>());
  }
  // Any body that parses as JSON counts as reachable; without a "models" array the list stays
  // empty and the model unavailable.
  st.reachable = true;
  // Names must match whole, tag included: "qwen2.5" does not match "qwen2.5:1.5b".
  for (const auto& name : st.models) st.model_available |= name == config.model;
  return st;
}

std::string generate(const OllamaConfig& config, const std::string& prompt, uint32_t max_tokens,
                     std::chrono::milliseconds timeout) {
  std::string base = base_url(config.host);
  // Kept within 1 to 4096: 0 asks for one token, 9000 for 4096.
  uint32_t num_predict = max_tokens == 0 ? 1 : std::min<uint32_t>(max_tokens, 4096);
  Json body{{"model", config.model},
            {"options", {{"num_predict", num_predict}, {"temperature", 0.0}}},
            {"prompt", prompt},
            {"stream", false}};
  http::Request request;
  request.method = "POST";
  request.url = base + "/api/generate";
  request.headers = {{"Content-Type", "application/json"}};
  request.body = body.dump();
  request.timeout = timeout;
  http::Response response;
  try {
    response = http::send(request);
  } catch (const http::Failure& f) {
    // These two stages get the server's address in front of the message; a failure of any other
    // stage passes on unchanged.
    if (f.stage() == http::Stage::Transport || f.stage() == http::Stage::Status)
      throw Error("Ollama at " + base + ": " + f.what());
    throw;
  }
  if (response.status < 200 || response.status > 299)
    throw Error("Ollama at " + base + " returned " + http::status_text(response) + ": " +
                std::string(trim(response.body)));
  Json doc;
  try {
    doc = json::parse(response.body);
  } catch (const Json::exception& e) {
    throw Error(e.what());
  }
  // A JSON answer without a text "response" gives an empty text, not an error, so callers cannot
  // tell it from a blank completion.
  if (doc.is_object())
    if (auto r = doc.find("response"); r != doc.end() && r->is_string()) return std::string(trim(r->get<std::string>()));
  return "";
}

// Together with set_config this keeps the stored model from ever being blank.
OllamaState::OllamaState(OllamaConfig config) : config_(std::move(config)) {
  config_.model = model_or_default(config_.model);
}

// A missing or wrongly typed setting leaves that field at its default; a blank model is replaced
// by the constructor.
std::shared_ptr<OllamaState> OllamaState::from_settings() {
  Json settings = config::load();
  OllamaConfig cfg;
  if (settings.is_object())
    if (auto o = settings.find("ollama"); o != settings.end() && o->is_object()) {
      if (auto h = o->find("host"); h != o->end() && h->is_string()) cfg.host = h->get<std::string>();
      if (auto m = o->find("model"); m != o->end() && m->is_string()) cfg.model = m->get<std::string>();
    }
  return std::make_shared<OllamaState>(std::move(cfg));
}

// Both fields change under one lock, so config() cannot return the new host with the old model.
// After a failure inside the lock the call changes nothing.
void OllamaState::set_config(const std::string& host, const std::string& model) {
  auto guard = lock_.lock();
  if (guard.poisoned()) return;
  config_.host = host;
  config_.model = model_or_default(model);
}

OllamaConfig OllamaState::config() const {
  auto guard = lock_.lock();
  // The empty host makes base_url throw, so generate fails and status reports that no server is
  // configured.
  if (guard.poisoned()) return OllamaConfig{};
  return config_;
}

}  // namespace velmorant::ollama
