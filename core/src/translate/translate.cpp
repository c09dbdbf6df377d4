/*
 * Translates lists of texts through a language model and keeps the original wherever that does not
 * work out. translate_batch skips blank texts, answers what it can from CACHE and sends the rest
 * in small groups: build_prompt numbers the texts of a group, read_answer sorts the reply back by
 * those numbers, and the results go into both the cache and the returned list. The cache locks
 * itself inside each method, so no lock is held during a request.
 */
#include "translate/translate.h"

#include <chrono>
#include <cstdio>

#include "lib/log.h"
#include "lib/text.h"

namespace velmorant::translate {
namespace {

using text::trim;

}  // namespace

Cache CACHE;

std::optional<std::string> language_name(const std::string& code) {
  static const std::pair<const char*, const char*> names[] = {
      {"en", "English"},           {"de", "German (Deutsch)"},  {"es", "Spanish (Español)"},
      {"fr", "French (Français)"}, {"it", "Italian (Italiano)"}, {"nl", "Dutch (Nederlands)"},
      {"pt", "Portuguese (Português)"}};
  for (const auto& [c, name] : names)
    if (code == c) return std::string(name);
  return std::nullopt;
}

// A poisoned lock counts as a miss. The hit is returned as a copy, because the entry may be
// evicted as soon as the lock is released.
std::optional<std::string> Cache::lookup(const std::string& code, const std::string& text) {
  auto guard = lock_.lock();
  if (guard.poisoned()) return std::nullopt;
  auto it = entries_.find({code, text});
  if (it == entries_.end()) return std::nullopt;
  return it->second;
}

void Cache::store(const std::string& code, const std::string& text, const std::string& translation) {
  auto guard = lock_.lock();
  if (guard.poisoned()) return;
  Key key{code, text};
  auto [it, inserted] = entries_.insert_or_assign(key, translation);
  // A key already present keeps its place in order_: queued twice, it would be evicted at its
  // older place and leave a stale key behind. This keeps the same keys in order_ and entries_.
  if (!inserted) return;
  order_.push_back(std::move(key));
  while (order_.size() > CACHE_LIMIT) {
    entries_.erase(order_.front());
    order_.pop_front();
  }
}

size_t Cache::size() {
  auto guard = lock_.lock();
  return entries_.size();
}

void Cache::clear() {
  auto guard = lock_.lock();
  entries_.clear();
  order_.clear();
}

std::string build_prompt(const std::string& language, const std::vector<std::string>& texts) {
  std::string p = "You are a translation engine. Translate each numbered text into " + language + ".\n";
  p += "\n";
  p += "Rules:\n";
  p += "- Answer with exactly " + std::to_string(texts.size()) + " line(s), each beginning with its own number in square brackets.\n";
  p += "- Translate only. Never summarise, shorten, explain or add anything.\n";
  p += "- Keep personal names, place names, organisations and numbers as they are.\n";
  p += "- A text already in " + language + " is repeated unchanged.\n";
  p += "\n";
  p += "Texts:\n";
  for (size_t k = 0; k < texts.size(); ++k) p += "[" + std::to_string(k + 1) + "] " + texts[k] + "\n";
  p += "\n";
  p += "Translations:\n";
  return p;
}

// With n = 2, the lines "[1] Hallo", "Welt" and "[2] Tag" give "Hallo Welt" and "Tag". A number
// that comes again replaces what its slot held.
std::vector<std::optional<std::string>> read_answer(const std::string& answer, size_t n) {
  std::vector<std::optional<std::string>> slots(n);
  std::optional<size_t> current;
  size_t pos = 0;
  while (pos <= answer.size()) {
    size_t end = answer.find('\n', pos);
    if (end == std::string::npos) end = answer.size();
    std::string_view line = std::string_view(answer).substr(pos, end - pos);
    pos = end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    line = trim(line);
    if (line.empty() || line.starts_with("```")) continue;
    if (size_t close = line.find(']'); line[0] == '[' && close != std::string_view::npos) {
      auto v = text::parse_unsigned(trim(line.substr(1, close - 1)));
      if (v && *v >= 1 && *v <= n) {
        slots[*v - 1] = std::string(trim(line.substr(close + 1)));
        current = *v - 1;
      } else {
        current.reset();
      }
      continue;
    }
    if (!current) continue;
    auto& slot = slots[*current];
    // After a bare "[1]" the slot holds an empty string, so the next line becomes its text without
    // a leading space.
    if (slot && !slot->empty())
      *slot += " " + std::string(line);
    else
      slot = std::string(line);
  }
  for (auto& s : slots) {
    if (s) *s = text::plain_line(*s);
    // Turned into none so that translate_batch neither caches an empty translation nor puts it in
    // place of the source text.
    if (s && s->empty()) s.reset();
  }
  return slots;
}

std::vector<std::string> translate_batch(const ollama::OllamaConfig& config, const std::string& code,
                                         const std::vector<std::string>& texts, Clock::time_point deadline) {
  auto name = language_name(code);
  if (!name) {
    log::warn(TARGET, "translate: unknown target language " + text::quoted(code) + ", leaving text as it is");
    return texts;
  }
  // Starts as the source texts, so entries that are skipped, fail or run out of time need no
  // further handling.
  std::vector<std::string> result = texts;
  std::vector<size_t> pending;
  for (size_t i = 0; i < texts.size(); ++i) {
    if (trim(texts[i]).empty()) continue;
    if (auto hit = CACHE.lookup(code, texts[i]))
      result[i] = *hit;
    else
      pending.push_back(i);
  }
  if (pending.empty()) return result;

  auto start = Clock::now();
  size_t translated = 0;
  for (size_t b = 0; b < pending.size(); b += BATCH_SIZE) {
    // Rounded up, so 0.4 ms left still gives a time-out of 1 ms rather than zero; a deadline
    // already passed gives zero or less and ends the loop.
    auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) {
      log::warn(TARGET, "translate: " + code + " out of time, keeping the original text of " +
                            std::to_string(pending.size() - b) + " string(s)");
      break;
    }
    std::vector<size_t> batch(pending.begin() + b, pending.begin() + std::min(pending.size(), b + BATCH_SIZE));
    std::vector<std::string> sources;
    size_t bytes = 0;
    for (size_t i : batch) {
      sources.push_back(texts[i]);
      bytes += texts[i].size();
    }
    // Grows with half the source bytes, between 128 and 1024: 600 bytes give 300 + 128 = 428, and
    // from 1792 bytes on the cap of 896 holds.
    uint32_t limit = static_cast<uint32_t>(std::min<size_t>(bytes / 2, 896) + 128);
    std::string answer;
    try {
      answer = ollama::generate(config, build_prompt(*name, sources), limit, std::min(left, ollama::GENERATE_TIMEOUT));
    } catch (const std::exception& e) {
      log::warn(TARGET, "translate: " + code + " chunk failed, keeping the original text: " + e.what());
      // Only this batch is given up; the next one is still tried while time is left.
      continue;
    }
    auto slots = read_answer(answer, batch.size());
    // Slot k belongs to sources[k], and batch[k] is its index in texts: with pending 1, 4, 7, 8, 9
    // the second batch is {9}, and its slot 0 goes to result[9].
    for (size_t k = 0; k < batch.size(); ++k) {
      if (!slots[k]) continue;
      CACHE.store(code, sources[k], *slots[k]);
      result[batch[k]] = *slots[k];
      ++translated;
    }
  }
  double secs = std::chrono::duration<double>(Clock::now() - start).count();
  char elapsed[32];
  std::snprintf(elapsed, sizeof elapsed, "%.1f", secs);
  log::info(TARGET, "translate: " + std::to_string(translated) + "/" + std::to_string(pending.size()) +
                        " string(s) into " + code + " in " + elapsed + "s");
  return result;
}

}  // namespace velmorant::translate
