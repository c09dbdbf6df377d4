// Batch translation of feed texts into one of the seven language codes with the AI server,
// a few texts per request, with a bounded process-wide cache of translations.
#pragma once

#include <chrono>
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "lib/poison_lock.h"
#include "ollama/ollama.h"

namespace velmorant::translate {

inline constexpr const char* TARGET = "velmorant_dashboard_lib::translate";
inline constexpr size_t CACHE_LIMIT = 4096;
inline constexpr size_t BATCH_SIZE = 4;

// The prompt name of a language code ("de" gives "German (Deutsch)"); none for other codes.
std::optional<std::string> language_name(const std::string& code);

// Translations keyed by (language code, source text); first in, first out beyond the limit.
class Cache {
 public:
  std::optional<std::string> lookup(const std::string& code, const std::string& text);
  void store(const std::string& code, const std::string& text, const std::string& translation);
  size_t size();
  void clear();

 private:
  using Key = std::pair<std::string, std::string>;
  PoisonMutex lock_;
  std::map<Key, std::string> entries_;
  std::deque<Key> order_;
};

extern Cache CACHE;

using Clock = std::chrono::steady_clock;

// A list as long as texts: each entry translated, or unchanged where that failed or the deadline
// came first (a request under way is cut at it, and no batch starts after it). Never fails.
std::vector<std::string> translate_batch(const ollama::OllamaConfig& config, const std::string& code,
                                         const std::vector<std::string>& texts,
                                         Clock::time_point deadline = Clock::time_point::max());

// The instruction prompt for one batch.
std::string build_prompt(const std::string& language, const std::vector<std::string>& texts);
// The numbered answer lines read into n slots, each taken as plain text (text::plain_line: an
// AI's answer is shown as text, markup and all); an empty slot is none. A line that opens with a bracketed label naming no text of the batch is dropped,
// and so are the lines that continue it.
std::vector<std::optional<std::string>> read_answer(const std::string& answer, size_t n);

}  // namespace velmorant::translate
