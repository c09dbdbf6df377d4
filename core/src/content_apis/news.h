// The news digest: up to ten feeds merged, newest first, one copy of each story, cut to the
// wanted length and, with a usable AI server, rewritten into a title and a short lead.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "feed_parser/feed.h"
#include "lib/json.h"
#include "ollama/ollama.h"

namespace velmorant::content_apis {

inline constexpr size_t NEWS_MAX_FEEDS = 10;
inline constexpr size_t NEWS_MAX_COUNT = 100;
inline constexpr size_t NEWS_CHUNK = 3;

// The two public broadcasters' news feeds used when no address is given.
extern const char* const BUILT_IN_NEWS_FEEDS[2];

// The duplicate filter of one pass: a story is new unless its link key or its title words
// match an admitted story.
class SeenStories {
 public:
  bool admit(const std::string& link, const std::string& title);

  static std::string link_key(const std::string& link);
  static std::vector<std::string> title_words(const std::string& title);

 private:
  struct Story {
    std::string key;
    std::vector<std::string> words;
  };
  std::vector<Story> admitted_;
};

struct RawItem {
  std::string title;
  std::string summary;
  std::string link;
  std::optional<feed_parser::Timestamp> date;
};

struct SummarizedNewsItem {
  std::string title;
  std::string headline;
  std::string formatted_date;
  std::string url;
  Json to_json() const;
};

struct NewsResponse {
  std::vector<SummarizedNewsItem> items;
  std::vector<std::string> failed;
  Json to_json() const;
};

// The command body. Throws Error "no feed could be read: ..." when nothing is left and a feed failed.
NewsResponse fetch_and_summarize_news(const std::string& urls, uint64_t count, const std::optional<std::string>& target_lang,
                                      const ollama::OllamaConfig& ai);

// The summarising prompt for one chunk, and the reading of its answer into the chunk's items.
std::string summary_prompt(const std::vector<RawItem>& chunk, const std::optional<std::string>& language);
void apply_summary(const std::string& answer, std::vector<SummarizedNewsItem>& chunk);

}  // namespace velmorant::content_apis
