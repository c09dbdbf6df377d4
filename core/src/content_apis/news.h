// The news digest: up to ten feeds merged, newest first, one copy of each story, cut to the
// wanted length and, with a usable AI server, rewritten into a title and a short lead.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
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

// The duplicate filter of one pass: a story is new unless its link key equals an admitted one,
// its title words equal an admitted story's, or it shares at least three of them with an
// admitted story, and at least half of the shorter list.
//
// Hash sets hold the keys and the word lists, and each word leads to the admitted stories that
// hold it. Two stories sharing t words share one among any n - t + 1 words of a list of n; so
// each story is also indexed under that many of its words (the rarest at its admission) for
// the threshold it has against stories at least as long, and looks up that many of its own
// (the rarest now) among all words of longer ones. Only the stories met are compared word by
// word.
class SeenStories {
 public:
  bool admit(const std::string& link, const std::string& title);

  static std::string link_key(const std::string& link);
  static std::vector<std::string> title_words(const std::string& title);

 private:
  using WordId = uint32_t;
  struct Posting {
    uint32_t story;
    uint32_t words;  // the length of the story's list
  };
  bool overlaps(const std::vector<WordId>& known, size_t count);
  std::vector<WordId> rarest(const std::vector<WordId>& words, size_t count) const;

  std::unordered_set<std::string> keys_;
  std::unordered_set<std::string> word_lists_;
  std::unordered_map<std::string, WordId> word_ids_;
  std::vector<std::vector<Posting>> holding_;  // by word: admitted stories of three words or more
  std::vector<std::vector<Posting>> indexed_;  // by word: stories indexed under it
  std::vector<WordId> words_;                  // those stories' sorted lists, one after another
  std::vector<uint32_t> starts_;               // where each list begins in words_, and the end
  std::vector<uint32_t> seen_in_;              // by story: the last lookup that compared it
  uint32_t lookup_ = 0;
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

// The feed addresses named in `urls`: the pieces between ";", trimmed, empty ones dropped.
std::vector<std::string> split_feed_list(const std::string& urls);
// The feeds a digest of those reads: the first NEWS_MAX_FEEDS, or the built-in ones when none.
std::vector<std::string> news_feeds(std::vector<std::string> named);

// The command body. Throws Error "no feed could be read: ..." when nothing is left and a feed failed.
NewsResponse fetch_and_summarize_news(const std::string& urls, uint64_t count, const std::optional<std::string>& target_lang,
                                      const ollama::OllamaConfig& ai);

// The summarising prompt for one chunk, and the reading of its answer into the chunk's items.
// A TITLE or LEAD line goes to the story that the last bracketed label before it names; lines
// before the first label, and after a label that names no story of the chunk, go to none. The
// texts are taken as plain text (see text::plain_line).
std::string summary_prompt(const std::vector<RawItem>& chunk, const std::optional<std::string>& language);
void apply_summary(const std::string& answer, std::vector<SummarizedNewsItem>& chunk);

}  // namespace velmorant::content_apis
