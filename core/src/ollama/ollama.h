// The client of the AI server (an Ollama server): its configuration as the managed state
// object OllamaState, the base address built from what the user typed, the status probe of
// /api/tags and one non-streaming completion of /api/generate.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lib/json.h"
#include "lib/poison_lock.h"

namespace velmorant::ollama {

inline constexpr const char* DEFAULT_MODEL = "qwen2.5:1.5b";
inline constexpr uint16_t DEFAULT_PORT = 11434;

struct OllamaConfig {
  std::string host;                  // as typed; empty: no server
  std::string model = DEFAULT_MODEL;  // never blank
};

struct OllamaStatus {
  bool reachable = false;
  std::string base_url;
  std::string model;
  std::vector<std::string> models;
  std::optional<std::string> error;
  bool model_available = false;

  Json to_json() const;
  bool usable() const { return reachable && model_available; }
};

// The model name to keep: a blank name becomes the default, any other stays as it is.
std::string model_or_default(const std::string& model);

// "scheme://host:port" of what the user typed. Throws Error with the address error text.
std::string base_url(const std::string& host);

inline constexpr std::chrono::milliseconds STATUS_TIMEOUT{5000};
inline constexpr std::chrono::milliseconds GENERATE_TIMEOUT{120000};

// The probe of /api/tags within the time-out; never fails.
OllamaStatus status(const OllamaConfig& config, std::chrono::milliseconds timeout = STATUS_TIMEOUT);

// One completion within the time-out: the model's answer trimmed. Throws Error.
std::string generate(const OllamaConfig& config, const std::string& prompt, uint32_t max_tokens,
                     std::chrono::milliseconds timeout = GENERATE_TIMEOUT);

class OllamaState {
 public:
  explicit OllamaState(OllamaConfig config);
  // The configuration stored in settings.json (ollama.host, ollama.model).
  static std::shared_ptr<OllamaState> from_settings();

  void set_config(const std::string& host, const std::string& model);
  // A copy; after a failure inside the lock: no server and the default model.
  OllamaConfig config() const;
  OllamaStatus status() const { return ollama::status(config()); }
  std::string generate(const std::string& prompt, uint32_t max_tokens) const {
    return ollama::generate(config(), prompt, max_tokens);
  }

 private:
  mutable PoisonMutex lock_;
  OllamaConfig config_;
};

}  // namespace velmorant::ollama
