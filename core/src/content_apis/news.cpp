/*
 * Gathers the entries of several feeds into one list, newest first, and has a language model
 * rewrite their titles and leads. Duplicates are dropped twice by SeenStories: before the model is
 * asked, by the source titles, and again afterwards, since rewriting can make two titles alike.
 * SeenStories compares link keys and title words, and keeps an index of words so that a new story
 * is compared only with stories that could match. A feed that fails or a model that does not
 * answer costs only its own part of the result.
 */
#include "content_apis/news.h"

#include <algorithm>
#include <ctime>

#include "content_apis/feed_fetch.h"
#include "content_apis/rss.h"
#include "content_apis/text_clean.h"
#include "lib/error.h"
#include "lib/log.h"
#include "lib/text.h"
#include "lib/unicode.h"
#include "translate/translate.h"

namespace velmorant::content_apis {
namespace {

// Compared with names from a link that is already lower-cased, so entries must be in lower case
// and match the whole name.
constexpr const char* TRACKING[] = {"ref",         "gclid",        "fbclid",      "igshid",
                                    "utm_term",    "at_medium",    "utm_source",  "utm_medium",
                                    "mtm_source",  "utm_content",  "utm_campaign", "mtm_campaign"};

std::string_view cut_trailing_slashes(std::string_view s) {
  while (!s.empty() && s.back() == '/') s.remove_suffix(1);
  return s;
}

std::string local_now(const char* pattern) {
  time_t now = time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  char buf[64];
  // strftime returns the number of characters written, or 0 when the text does not fit, which
  // gives an empty string.
  return std::string(buf, std::strftime(buf, sizeof buf, pattern, &tm));
}

}  // namespace

const char* const BUILT_IN_NEWS_FEEDS[2] = {"https://feeds.bbci.co.uk/news/world/rss.xml",
                                            "https://rss.dw.com/rdf/rss-en-world"};

std::vector<std::string> split_feed_list(const std::string& urls) {
  std::vector<std::string> out;
  size_t pos = 0;
  // `pos` may equal the size, which reads an empty last piece and then ends the loop: "a;;b;"
  // gives "a" and "b".
  while (pos <= urls.size()) {
    size_t end = urls.find(';', pos);
    if (end == std::string::npos) end = urls.size();
    std::string_view piece = text::trim(std::string_view(urls).substr(pos, end - pos));
    if (!piece.empty()) out.emplace_back(piece);
    pos = end + 1;
  }
  return out;
}

std::vector<std::string> news_feeds(std::vector<std::string> named) {
  // Cut before the test for emptiness: the built-in feeds stand in only when the user named none.
  if (named.size() > NEWS_MAX_FEEDS) named.resize(NEWS_MAX_FEEDS);
  if (named.empty()) named.assign(std::begin(BUILT_IN_NEWS_FEEDS), std::end(BUILT_IN_NEWS_FEEDS));
  return named;
}

std::string SeenStories::link_key(const std::string& link) {
  std::string lower = unicode::to_lower(text::trim(link));
  std::string_view s = lower;
  if (s.starts_with("https://")) s.remove_prefix(8);
  else if (s.starts_with("http://")) s.remove_prefix(7);
  if (s.starts_with("www.")) s.remove_prefix(4);
  size_t q = s.find('?');
  if (q == std::string_view::npos) return std::string(cut_trailing_slashes(s));
  std::string key(cut_trailing_slashes(s.substr(0, q)));
  std::string_view query = s.substr(q + 1);
  std::string kept;
  size_t pos = 0;
  while (pos <= query.size()) {
    size_t end = query.find('&', pos);
    if (end == std::string_view::npos) end = query.size();
    std::string_view pair = query.substr(pos, end - pos);
    pos = end + 1;
    if (pair.empty()) continue;
    // A parameter without "=" is all name, as find then gives npos.
    std::string_view name = pair.substr(0, pair.find('='));
    if (std::find(std::begin(TRACKING), std::end(TRACKING), name) != std::end(TRACKING)) continue;
    if (!kept.empty()) kept += '&';
    kept.append(pair);
  }
  return kept.empty() ? key : key + "?" + kept;
}

// The distinct words of at least four characters, sorted: "The storm hits the North Coast" gives
// coast, hits, north, storm. Sorting makes titles with the same words in another order equal, and
// removing repeats lets admit count shared words correctly.
std::vector<std::string> SeenStories::title_words(const std::string& title) {
  std::string lower = unicode::to_lower(title);
  std::vector<std::string> words;
  std::string word;
  // Counted in code points, not bytes, so that a letter of several bytes does not make a short
  // word pass as a long one.
  size_t chars = 0;
  auto flush = [&] {
    if (chars >= 4) words.push_back(word);
    word.clear();
    chars = 0;
  };
  size_t i = 0;
  while (i < lower.size()) {
    size_t start = i;
    // next moves `i` past the code point, so the bytes from `start` to `i` are exactly this
    // character.
    char32_t cp = unicode::next(lower, i);
    if (unicode::is_alnum(cp)) {
      word.append(lower, start, i - start);
      ++chars;
    } else {
      flush();
    }
  }
  // A title that ends in a word has no separator after it to flush that word.
  flush();
  std::sort(words.begin(), words.end());
  words.erase(std::unique(words.begin(), words.end()), words.end());
  return words;
}

namespace {

// The words two stories must share when the shorter has `count`: at least three, and half of it.
size_t needed(size_t count) { return std::max<size_t>(3, (count + 1) / 2); }

// Walks both lists once, so both must be sorted and free of repeats: 3, 7, 9 and 7, 9, 12 share
// two.
size_t common_words(const uint32_t* a, const uint32_t* a_end, const uint32_t* b, const uint32_t* b_end) {
  size_t n = 0;
  while (a != a_end && b != b_end) {
    if (*a < *b) ++a;
    else if (*b < *a) ++b;
    else ++n, ++a, ++b;
  }
  return n;
}

}  // namespace

// The `count` words held by the fewest admitted stories.
std::vector<SeenStories::WordId> SeenStories::rarest(const std::vector<WordId>& words, size_t count) const {
  std::vector<WordId> out = words;
  count = std::min(count, out.size());
  // Equal counts are ordered by id, so the choice does not depend on the order of the input. The
  // result is ordered by rarity, not by id, and must not be passed to common_words.
  std::partial_sort(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(count), out.end(), [&](WordId a, WordId b) {
    return std::pair(holding_[a].size(), a) < std::pair(holding_[b].size(), b);
  });
  out.resize(count);
  return out;
}

// `known`: the story's words that admitted stories hold, sorted; `count`: all its words.
bool SeenStories::overlaps(const std::vector<WordId>& known, size_t count) {
  // Fewer than three known words can never make the three shared words a duplicate needs.
  if (known.size() < 3) return false;
  ++lookup_;
  auto duplicates = [&](const Posting& p) {
    // A story can turn up under several words; the number of the current lookup marks it as
    // compared, so that nothing has to be cleared between calls. A marked story was no duplicate,
    // or the search would have ended there.
    if (seen_in_[p.story] == lookup_) return false;
    seen_in_[p.story] = lookup_;
    const WordId* list = words_.data() + starts_[p.story];
    size_t common = common_words(known.data(), known.data() + known.size(), list, list + p.words);
    // The same bound as needed() for the shorter story: with 5 and 8 words three shared are
    // enough, with 8 and 9 words it takes four.
    return common > 2 && 2 * common >= std::min<size_t>(count, p.words);
  };
  // Stories no longer than this one, through the words they are indexed under.
  for (WordId w : known)
    for (const Posting& p : indexed_[w])
      if (p.words <= count && duplicates(p)) return true;
  // Longer stories, through this story's rarest words; the words no admitted story holds are
  // the rarest of all and lead nowhere.
  size_t look = count - needed(count) + 1;
  // With 8 words four must be shared, so a duplicate lacks at most four, and any five words
  // include a shared one: `look` is 5. If two of the 8 are unknown, they count among the five and
  // only the three rarest known ones are looked up. Once the unknown words alone fill `look`, too
  // few known ones remain to reach the bound.
  size_t unknown = count - known.size();
  if (unknown >= look) return false;
  for (WordId w : rarest(known, look - unknown))
    for (const Posting& p : holding_[w])
      if (p.words > count && duplicates(p)) return true;
  return false;
}

// Tests run from cheap to costly: same link key, same word list, then overlapping words. Nothing
// about a refused story is recorded, so later stories are compared with admitted ones only.
bool SeenStories::admit(const std::string& link, const std::string& title) {
  std::string key = link_key(link);
  // An empty key says nothing about the story, so such stories are compared by title alone.
  if (!key.empty() && keys_.count(key)) return false;
  std::vector<std::string> words = title_words(title);
  std::string list;
  for (const auto& w : words) list += w + ' ';  // words hold no blanks
  // Also catches equal titles of one or two words, which the overlap test cannot judge. A title
  // without any counted word is not compared, or all such titles would be equal.
  if (!words.empty() && word_lists_.count(list)) return false;
  if (words.size() >= 3) {
    std::vector<WordId> known;
    for (const auto& w : words)
      if (auto it = word_ids_.find(w); it != word_ids_.end()) known.push_back(it->second);
    // The words came in alphabetical order, but ids follow the order of first admission, and
    // common_words needs them sorted.
    std::sort(known.begin(), known.end());
    if (overlaps(known, words.size())) return false;
  }

  if (!key.empty()) keys_.insert(std::move(key));
  if (!words.empty()) word_lists_.insert(std::move(list));
  if (words.size() < 3) return true;  // never shares three words: only its key and list count
  std::vector<WordId> ids;
  for (auto& w : words) {
    // The id is the map's size before the insertion, which is also the index of the entries added
    // to `holding_` and `indexed_` just below. The three must grow together.
    auto [it, added] = word_ids_.try_emplace(std::move(w), static_cast<WordId>(word_ids_.size()));
    if (added) {
      holding_.emplace_back();
      indexed_.emplace_back();
    }
    ids.push_back(it->second);
  }
  std::sort(ids.begin(), ids.end());
  // The story's number is its index in `seen_in_` and `starts_`, so it must be taken before they
  // grow at the end.
  const Posting story{static_cast<uint32_t>(seen_in_.size()), static_cast<uint32_t>(ids.size())};
  // With 6 words three must be shared, so indexing any four is enough for a longer or equally long
  // story to meet one of them. Taking the rarest keeps the lists short. The full lists in
  // `holding_` serve shorter stories that come later.
  for (WordId w : rarest(ids, ids.size() - needed(ids.size()) + 1)) indexed_[w].push_back(story);
  for (WordId w : ids) holding_[w].push_back(story);
  // The leading 0 makes story i begin at `starts_[i]` in `words_`; each later entry is the end of
  // one story and the start of the next.
  if (starts_.empty()) starts_.push_back(0);
  words_.insert(words_.end(), ids.begin(), ids.end());
  starts_.push_back(static_cast<uint32_t>(words_.size()));
  seen_in_.push_back(0);
  return true;
}

Json SummarizedNewsItem::to_json() const {
  return Json{{"title", title}, {"headline", headline}, {"formattedDate", formatted_date}, {"url", url}};
}

Json NewsResponse::to_json() const {
  Json list = Json::array();
  for (const auto& item : items) list.push_back(item.to_json());
  return Json{{"items", list}, {"failed", failed}};
}

// Items are numbered from 1 within the chunk, and apply_summary uses these numbers and the TITLE:
// and LEAD: markers to match the answer to the items. A change to the format here needs the same
// change there.
std::string summary_prompt(const std::vector<RawItem>& chunk, const std::optional<std::string>& language) {
  std::string a, b;
  if (language) {
    a = "Both the TITLE and the LEAD must be written in " + *language +
        ", even when the source is in another language — never copy the source wording.";
    b = "Now write every TITLE and every LEAD in " + *language + ".";
  } else {
    a = "Write both the TITLE and the LEAD in the same language as the source text.";
    b = "Now write every TITLE and every LEAD in the language of the source text.";
  }
  std::string p =
      "Summarise each of the following news items. For every item give a clear TITLE and a LEAD of one or two "
      "sentences.\n\n" +
      a + " Keep the markers TITLE: and LEAD: in English, exactly as written.\n\n";
  for (size_t k = 0; k < chunk.size(); ++k) {
    p += "[" + std::to_string(k + 1) + "]\n";
    p += "Source headline: " + chunk[k].title + "\n";
    // An item without a summary repeats its title, so that the source text is never blank.
    p += "Source text: " + (chunk[k].summary.empty() ? chunk[k].title : chunk[k].summary) + "\n\n";
  }
  p += b + "\n\nFormat:\n[1]\nTITLE: ...\nLEAD: ...\n";
  return p;
}

void apply_summary(const std::string& answer, std::vector<SummarizedNewsItem>& chunk) {
  std::optional<size_t> current;
  size_t pos = 0;
  while (pos <= answer.size()) {
    size_t end = answer.find('\n', pos);
    if (end == std::string::npos) end = answer.size();
    std::string_view line = text::trim(std::string_view(answer).substr(pos, end - pos));
    pos = end + 1;
    if (size_t close = line.find(']'); line.starts_with("[") && close != std::string_view::npos) {
      auto n = text::parse_unsigned(line.substr(1, close - 1));
      // In a chunk of three, "[2]" selects index 1, while "[7]" or a bracket without a number
      // selects nothing, and the lines after it are skipped until the next usable marker.
      current = n && *n >= 1 && *n <= chunk.size() ? std::optional<size_t>(*n - 1) : std::nullopt;
      continue;
    }
    if (!current) continue;
    auto take = [&](size_t marker, std::string& field) {
      // A marker with no text after it leaves the field as it was, so the source wording stays.
      if (auto t = text::plain_line(line.substr(marker)); !t.empty()) field = std::move(t);
    };
    // Both spellings are six characters long, so the same offset serves them.
    if (line.starts_with("TITLE:") || line.starts_with("TITEL:")) take(6, chunk[*current].title);
    else if (line.starts_with("LEAD:")) take(5, chunk[*current].headline);
    else if (line.starts_with("HEADLINE:")) take(9, chunk[*current].headline);
  }
}

NewsResponse fetch_and_summarize_news(const std::string& urls, uint64_t count, const std::optional<std::string>& target_lang,
                                      const ollama::OllamaConfig& ai) {
  std::vector<std::string> named = split_feed_list(urls);
  if (named.size() > NEWS_MAX_FEEDS)
    log::warn(TARGET, "news: " + std::to_string(named.size()) + " feed URLs configured, using the first " +
                          std::to_string(NEWS_MAX_FEEDS));
  std::vector<std::string> feeds = news_feeds(std::move(named));

  NewsResponse response;
  std::vector<RawItem> items;
  for (const auto& address : feeds) {
    feed_parser::Feed feed;
    try {
      // Feeds are read one after another, each with its own FEED_DEADLINE, so slow feeds add up.
      feed = fetch_feed(address);
    } catch (const std::exception& e) {
      log::warn(TARGET, "news: " + address + " could not be read: " + e.what());
      // A failed feed is reported in the response and does not stop the others.
      response.failed.push_back(address);
      continue;
    }
    for (const auto& e : feed.entries) {
      RawItem item;
      item.title = e.title ? clean_html(*e.title) : "";
      if (item.title.empty()) continue;
      if (e.summary)
        item.summary = clean_html(*e.summary);
      else if (e.content)
        item.summary = clean_html(*e.content);
      item.link = e.links.empty() ? address : e.links.front();
      item.date = e.published ? e.published : e.updated;
      items.push_back(std::move(item));
    }
  }

  // Newest first, undated items after all dated ones. The sort is stable, so ties keep the order
  // of the feeds, and the earlier feed's version of a duplicate is the one admitted.
  std::stable_sort(items.begin(), items.end(), [](const RawItem& a, const RawItem& b) {
    if (a.date && b.date) return *a.date > *b.date;
    return a.date.has_value() && !b.date.has_value();
  });

  // Whether a story is admitted depends only on the stories before it, and only the first
  // `wanted` admitted are kept: the pass ends there.
  size_t wanted = static_cast<size_t>(std::clamp<uint64_t>(count, 1, NEWS_MAX_COUNT));
  SeenStories first_pass;
  size_t kept = 0, dropped = 0;
  for (size_t i = 0; i < items.size() && kept < wanted; ++i) {
    if (!first_pass.admit(items[i].link, items[i].title)) {
      ++dropped;
      continue;
    }
    // Admitted items close the gaps left by refused ones. `kept` never passes `i`, so no unread
    // item is overwritten, and the test avoids moving an item onto itself.
    if (kept != i) items[kept] = std::move(items[i]);
    ++kept;
  }
  // Cuts off the moved-from and refused items as well as those the pass never reached.
  items.resize(kept);
  if (dropped > 0)
    log::info(TARGET, "news: dropped " + std::to_string(dropped) + " duplicate item(s) across " +
                          std::to_string(feeds.size()) + " feed(s)");

  if (items.empty()) {
    // Feeds that were read but held nothing usable give an empty response; only with a failed feed
    // is an empty result an error.
    if (!response.failed.empty()) {
      std::string list;
      for (const auto& f : response.failed) list += (list.empty() ? "" : ", ") + f;
      throw Error("no feed could be read: " + list);
    }
    return response;
  }

  // Taken once, so all undated items show the same time.
  std::string now = local_now("%Y-%m-%d %H:%M");
  std::vector<SummarizedNewsItem> summarized;
  for (const auto& item : items)
    summarized.push_back({item.title, item.summary,
                          item.date ? feed_parser::format_utc(*item.date, "%Y-%m-%d %H:%M") : now, item.link});

  if (ollama::status(ai).usable()) {
    // Without a target language, or with one that has no name, the prompt asks for the language of
    // the source.
    std::optional<std::string> language = target_lang ? translate::language_name(*target_lang) : std::nullopt;
    for (size_t start = 0; start < items.size(); start += NEWS_CHUNK) {
      size_t end = std::min(items.size(), start + NEWS_CHUNK);
      std::vector<RawItem> chunk(items.begin() + start, items.begin() + end);
      std::vector<SummarizedNewsItem> out(summarized.begin() + start, summarized.begin() + end);
      // Filled in before the model is asked, so that an item it leaves out still has a headline.
      for (size_t k = 0; k < out.size(); ++k)
        if (out[k].headline.empty()) out[k].headline = chunk[k].title;
      try {
        apply_summary(ollama::generate(ai, summary_prompt(chunk, language), 300), out);
      } catch (const std::exception&) {
        // The chunk keeps its own texts.
      }
      // Runs after a failure too, which keeps the headlines filled in above. The sizes match
      // because apply_summary changes items in place and adds none.
      std::copy(out.begin(), out.end(), summarized.begin() + start);
    }
  }

  // A fresh object is needed: `first_pass` already holds these stories and would refuse them for
  // their own links.
  SeenStories second_pass;
  size_t before = summarized.size();
  // The lambda refers to `second_pass`, so copies of it made inside the algorithm share one state.
  // Removed items are not replaced, so the response can hold fewer than `wanted`.
  std::erase_if(summarized, [&](const SummarizedNewsItem& item) { return !second_pass.admit(item.url, item.title); });
  if (summarized.size() < before)
    log::info(TARGET, "news: dropped " + std::to_string(before - summarized.size()) +
                          " duplicate item(s) that only appeared after summarising");
  response.items = std::move(summarized);
  return response;
}

}  // namespace velmorant::content_apis
