// Batch translation against a scripted AI peer: batching, token limits, answer reading, cache.
#include <gtest/gtest.h>

#include <atomic>

#include "lib/log.h"
#include "support/ollama_peer.h"
#include "translate/translate.h"

namespace velmorant {
namespace {

using test::OllamaPeer;

// Answers every batch by numbering "T:" + each text of the prompt.
test::HttpResponse echo_translation(const Json& req) {
  std::string prompt = req["prompt"];
  std::string out;
  // 7 is the length of "Texts:" with its line feed, so pos is the start of the first numbered
  // line.
  size_t pos = prompt.find("Texts:\n") + 7;
  size_t end = prompt.find("\n\nTranslations:");
  std::string lines = prompt.substr(pos, end - pos);
  size_t start = 0;
  while (start < lines.size()) {
    size_t nl = lines.find('\n', start);
    // The last line has no line feed of its own, because end lies before the blank line that
    // follows the texts.
    if (nl == std::string::npos) nl = lines.size();
    std::string line = lines.substr(start, nl - start);
    size_t close = line.find("] ");
    // The label is kept and only the text changes: "[2] Hello" becomes "[2] T:Hello", so the
    // answer fits the slot the text came from.
    out += line.substr(0, close + 2) + "T:" + line.substr(close + 2) + "\n";
    start = nl + 1;
  }
  return OllamaPeer::answer(out);
}

// Gives each test an empty cache, a peer that echoes its texts and the translation log in lines.
// CACHE is shared by the whole process: without the clear, entries of an earlier test would answer
// and the request counts would be too low.
class Translate : public ::testing::Test {
 protected:
  Translate() {
    translate::CACHE.clear();
    peer.on_generate(echo_translation);
    log::set_sink([this](log::Level level, const std::string& target, const std::string& msg) {
      // Only warnings get "W "; every other level is stored with "I ".
      if (target == translate::TARGET) lines.push_back((level == log::Level::Warn ? "W " : "I ") + msg);
    });
  }
  // The sink holds a pointer to this object, so it has to go before lines is destroyed.
  ~Translate() override { log::set_sink(nullptr); }
  ollama::OllamaConfig cfg() { return {peer.host(), "qwen2.5:1.5b"}; }

  OllamaPeer peer;
  std::vector<std::string> lines;
};

TEST(TranslateNames, SevenCodesOnly) {
  EXPECT_EQ(translate::language_name("de"), "German (Deutsch)");
  EXPECT_EQ(translate::language_name("pt"), "Portuguese (Português)");
  // Codes match exactly: upper case, a region suffix and the empty string are all unknown.
  for (const char* code : {"DE", "de-CH", "xx", ""}) EXPECT_FALSE(translate::language_name(code)) << code;
}

// How read_answer fills n slots: a label [k] with k from 1 to n opens slot k, and an unlabelled
// line is added to the open slot after a blank. Text before the first label is dropped. A repeated
// label starts its slot afresh, and a number outside the range closes the open slot, so "still
// seven" is not added to "Only one". Code fences are ignored, and blanks or a plus sign inside the
// brackets are accepted. Control characters go, runs of white space become one blank, and a slot
// with nothing left is nullopt.
TEST(TranslateAnswer, ReadingRules) {
  using Slots = std::vector<std::optional<std::string>>;
  struct Case {
    const char* answer;
    size_t n;
    Slots slots;
  } cases[] = {
      {"[2] B\n[1] A\nmore of A", 2, {"A more of A", "B"}},
      {"Sure, here you go:\n[1] A", 1, {"A"}},
      {"[1] A\n[1] A2", 1, {"A2"}},
      {"[1] A\n[5] E", 4, {"A", std::nullopt, std::nullopt, std::nullopt}},
      {"[1] Only one\n[7] out of range\nstill seven\n[0] zero\n[x] label", 4,
       {"Only one", std::nullopt, std::nullopt, std::nullopt}},
      {"[2] B\n[9] nine\n[1] A\nmore of A", 2, {"A more of A", "B"}},
      // The AI's text as it wrote it, on one line: markup and references stay, control characters go.
      {"[1] Preis < 5 Euro heute\n[2] Zinsen > 3 Prozent", 2, {"Preis < 5 Euro heute", "Zinsen > 3 Prozent"}},
      {"[1] <img src=x onerror=alert(1)>Title <b>bold</b> &amp; more", 1,
       {"<img src=x onerror=alert(1)>Title <b>bold</b> &amp; more"}},
      {"[1] <br/>\n[2] &#x20;", 2, {"<br/>", "&#x20;"}},
      {"[1] a\x01" "b\x1b[0m \x7f\xc2\x9f c\td\xc2\xa0\xc2\x85" "e", 1, {"ab[0m c d e"}},
      {"[1] \x01\x02\n[2] \xc2\xa0", 2, {std::nullopt, std::nullopt}},
      {"1. A", 1, {std::nullopt}},
      {"[1]\nA", 1, {"A"}},
      {"[1]", 1, {std::nullopt}},
      {"```\r\n[ +1 ] A\r\n```", 1, {"A"}},
      {"[0] zero\n[x] y", 1, {std::nullopt}},
  };
  for (const auto& c : cases) EXPECT_EQ(translate::read_answer(c.answer, c.n), c.slots) << c.answer;
}

// Nine texts go out as batches of 4, 4 and 1, so the first prompt asks for 4 lines and the third
// for 1.
TEST_F(Translate, BatchesOfFourWithTokenLimits) {
  std::vector<std::string> texts;
  for (int i = 0; i < 9; ++i) texts.push_back("text " + std::to_string(i));
  auto out = translate::translate_batch(cfg(), "de", texts);
  for (int i = 0; i < 9; ++i) EXPECT_EQ(out[i], "T:text " + std::to_string(i));
  auto reqs = peer.generate_requests();
  ASSERT_EQ(reqs.size(), 3u);
  EXPECT_NE(reqs[0]["prompt"].get<std::string>().find("exactly 4 line(s)"), std::string::npos);
  EXPECT_NE(reqs[2]["prompt"].get<std::string>().find("exactly 1 line(s)"), std::string::npos);
  EXPECT_EQ(reqs[0]["prompt"], translate::build_prompt("German (Deutsch)", {"text 0", "text 1", "text 2", "text 3"}));
  EXPECT_TRUE(reqs[0]["prompt"].get<std::string>().ends_with("\n\nTranslations:\n"));
  // The 30 characters end inside the word "into", which leaves the language and the varying
  // duration out of the comparison.
  EXPECT_EQ(lines.back().substr(0, 30), "I translate: 9/9 string(s) int");

  translate::CACHE.clear();
  translate::translate_batch(cfg(), "fr", {std::string(100, 'a'), std::string(200, 'b'), std::string(300, 'c'), std::string(400, 'd')});
  translate::translate_batch(cfg(), "fr", std::vector<std::string>(4, std::string(4000, 'e')));
  reqs = peer.generate_requests();
  // Requests 0 to 2 came from the German call, so the two French calls are 3 and 4. Texts of 1000
  // characters in all get 628 tokens; four texts of 4000 characters get 1024, so the limit does
  // not keep growing in step with the text.
  EXPECT_EQ(reqs[3]["options"]["num_predict"], 628);
  EXPECT_EQ(reqs[4]["options"]["num_predict"], 1024);
}

TEST_F(Translate, CacheAndUntouchedTexts) {
  std::vector<std::string> texts = {"Hello", " Hello ", "", "   "};
  auto first = translate::translate_batch(cfg(), "de", texts);
  // Texts are sent and cached untrimmed, so "Hello" and " Hello " are two entries. Empty and blank
  // texts come back as they are and take no part in the batch.
  EXPECT_EQ(first, (std::vector<std::string>{"T:Hello", "T: Hello", "", "   "}));
  EXPECT_EQ(peer.generate_requests().size(), 1u);
  EXPECT_EQ(translate::translate_batch(cfg(), "de", texts), first);
  EXPECT_EQ(peer.generate_requests().size(), 1u);  // both keys cached
  // The language belongs to the key: the same text in French needs its own request and becomes the
  // third entry.
  translate::translate_batch(cfg(), "fr", {"Hello"});
  EXPECT_EQ(peer.generate_requests().size(), 2u);
  EXPECT_EQ(translate::CACHE.size(), 3u);

  lines.clear();
  // An unknown language costs no request, as the unchanged count of 2 at the end shows.
  EXPECT_EQ(translate::translate_batch(cfg(), "xx", {"a"}), std::vector<std::string>{"a"});
  EXPECT_EQ(lines, std::vector<std::string>{"W translate: unknown target language \"xx\", leaving text as it is"});
  EXPECT_TRUE(translate::translate_batch(cfg(), "de", {}).empty());
  lines.clear();
  // With nothing to translate there is not even a summary line in the log.
  translate::translate_batch(cfg(), "de", {" ", ""});
  EXPECT_TRUE(lines.empty());
  EXPECT_EQ(peer.generate_requests().size(), 2u);
}

TEST_F(Translate, FailuresAndGapsKeepTheSource) {
  // The peer fills slot 2 only. In the first batch that is "two"; the second batch holds just
  // "five", for which [2] is out of range.
  peer.on_generate([](const Json&) { return OllamaPeer::answer("[2] zwei"); });
  auto out = translate::translate_batch(cfg(), "de", {"one", "two", "three", "four", "five"});
  EXPECT_EQ(out, (std::vector<std::string>{"one", "zwei", "three", "four", "five"}));
  EXPECT_EQ(translate::CACHE.size(), 1u);  // only slot 2 of the first batch; "five" got slot 2 empty

  peer.on_generate([](const Json&) { return test::HttpResponse::status_only(500, "Internal Server Error"); });
  lines.clear();
  // None of these texts is cached, so two batches go out and both fail: 2 requests from before and
  // 2 now make 4.
  out = translate::translate_batch(cfg(), "de", {"a", "b", "c", "d", "e"});
  EXPECT_EQ(out, (std::vector<std::string>{"a", "b", "c", "d", "e"}));
  EXPECT_EQ(peer.generate_requests().size(), 4u);  // every batch is tried
  EXPECT_TRUE(lines.at(0).starts_with("W translate: de chunk failed, keeping the original text: Ollama at ")) << lines[0];
  EXPECT_TRUE(lines.back().starts_with("I translate: 0/5 string(s) into de in ")) << lines.back();
}

// A slow AI server holds a call no longer than its deadline: the request under way is cut at it,
// no batch starts after it, and what was not translated by then keeps its source text.
TEST_F(Translate, DeadlineBoundsTheWholeCall) {
  std::atomic<int> calls{0};
  peer.on_generate([&](const Json& req) {
    // The first batch is answered at once and later ones are slowed down, so that the deadline
    // falls into the second request.
    if (calls++ == 0) return echo_translation(req);
    test::HttpResponse slow = OllamaPeer::answer("[1] far too late");
    slow.trickle = std::chrono::milliseconds(1000);
    return slow;
  });
  std::vector<std::string> texts;
  for (int i = 0; i < 9; ++i) texts.push_back("text " + std::to_string(i));
  const auto budget = std::chrono::milliseconds(2000);
  auto start = translate::Clock::now();
  auto out = translate::translate_batch(cfg(), "de", texts, start + budget);
  EXPECT_LT(translate::Clock::now() - start, budget + std::chrono::seconds(2));
  // Texts 0 to 3 were in the batch answered in time; 4 to 8 keep their source.
  for (int i = 0; i < 9; ++i) EXPECT_EQ(out[i], (i < 4 ? "T:" : "") + texts[i]) << i;
  // The third batch, "text 8" alone, was never sent. It is the 1 string of the warning, which
  // stands second from the end because the summary line follows it.
  EXPECT_EQ(peer.generate_requests().size(), 2u);
  EXPECT_EQ(lines.at(lines.size() - 2), "W translate: de out of time, keeping the original text of 1 string(s)");
}

TEST(TranslateCache, FirstInFirstOut) {
  translate::CACHE.clear();
  for (size_t i = 0; i < translate::CACHE_LIMIT; ++i) translate::CACHE.store("de", "t" + std::to_string(i), "x");
  // Writing t0 again changes its value but not its age. The cache is full, so storing "new" pushes
  // out t0, although it was written and read last, and t1 stays.
  translate::CACHE.store("de", "t0", "replaced");  // same key: keeps its place
  EXPECT_EQ(translate::CACHE.lookup("de", "t0"), "replaced");
  translate::CACHE.store("de", "new", "y");
  EXPECT_EQ(translate::CACHE.size(), translate::CACHE_LIMIT);
  EXPECT_FALSE(translate::CACHE.lookup("de", "t0"));
  EXPECT_TRUE(translate::CACHE.lookup("de", "t1"));
  EXPECT_TRUE(translate::CACHE.lookup("de", "new"));
  translate::CACHE.clear();
}

}  // namespace
}  // namespace velmorant
