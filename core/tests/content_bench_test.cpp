// Benchmarks, not tests: run by bench/content.sh with --gtest_also_run_disabled_tests.
#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <random>

#include "content_apis/feed_fetch.h"
#include "content_apis/news.h"
#include "content_apis/rss.h"
#include "feed_parser/feed.h"
#include "platform/allocator.h"
#include "support/encodings.h"
#include "support/http_server.h"
#include "support/peer_process.h"
#include "support/process_status.h"
#include "support/program_fixture.h"

namespace velmorant {
namespace {

using Clock = std::chrono::steady_clock;

std::string big_rss(size_t items) {
  std::string out = "<?xml version=\"1.0\" encoding=\"utf-8\"?><rss version=\"2.0\" xmlns:media=\"http://search.yahoo.com/mrss/\" "
                    "xmlns:content=\"http://purl.org/rss/1.0/modules/content/\"><channel><title>Bench</title>";
  for (size_t i = 0; i < items; ++i) {
    std::string n = std::to_string(i);
    out += "<item><title>Story " + n + ": storm &amp; rain hit the coast towns</title><link>https://news.example/story/" + n +
           "</link><description><![CDATA[<p>The lead of story " + n +
           " with <b>markup</b> and <img src=\"https://img.example/" + n + ".jpg\"> a picture.</p>]]></description>"
           "<content:encoded><![CDATA[<p>Full text.</p>]]></content:encoded>"
           "<pubDate>Wed, 01 May 2024 14:05:00 GMT</pubDate><media:thumbnail url=\"https://img.example/t" + n +
           ".jpg\"/></item>";
  }
  return out + "</channel></rss>";
}

long peak_rss_kb() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss;
}

double best(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }

template <typename F>
double seconds(F&& f) {
  auto start = Clock::now();
  f();
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// feed_parser::parse, and parse plus the RSS items, against a plain libxml2 DOM parse (read and
// free, no options) of the same body in the same run. The best of interleaved rounds, so that
// other work on the machine weighs as little as possible.
TEST(ContentBench, DISABLED_FeedParseThroughput) {
  const std::string body = big_rss(20000);
  const double mib = static_cast<double>(body.size()) / (1024.0 * 1024.0);
  const int rounds = 15;  // a multiple of three
  std::vector<double> raw, parse, items;
  size_t entries = 0;
  std::function<void()> runs[] = {
      [&] {
        raw.push_back(seconds([&] {
          xmlDocPtr doc = xmlReadMemory(body.data(), static_cast<int>(body.size()), nullptr, nullptr, 0);
          xmlFreeDoc(doc);
        }));
      },
      [&] { parse.push_back(seconds([&] { entries = feed_parser::parse(body).entries.size(); })); },
      [&] {
        items.push_back(seconds([&] {
          feed_parser::Feed feed = feed_parser::parse(body);
          std::vector<content_apis::RssItem> out;
          out.reserve(feed.entries.size());
          for (const auto& e : feed.entries) out.push_back(content_apis::make_rss_item(e));
        }));
      }};
  // Each measurement follows each of the others equally often.
  for (int r = 0; r < rounds; ++r)
    for (int k = 0; k < 3; ++k) runs[(r + k) % 3]();
  double xml = mib / best(raw), p = mib / best(parse), pi = mib / best(items);
  std::printf("feed parse: %.1f MiB RSS feed, %zu items, best of %d interleaved rounds\n", mib, entries, rounds);
  std::printf("feed parse: libxml2 DOM parse %.1f MiB/s\n", xml);
  std::printf("feed parse: feed_parser::parse %.1f MiB/s = %.2fx libxml2\n", p, p / xml);
  std::printf("feed parse: parse + make_rss_item %.1f MiB/s = %.2fx libxml2 (%.0f items/s)\n", pi, pi / xml,
              static_cast<double>(entries) / best(items));
}

// Titles of ten feeds drawn from one vocabulary of long words with a Zipf-like spread (the most
// frequent in a few percent of titles, most of them rare), so that many titles share words
// without being the same story.
std::vector<std::pair<std::string, std::string>> digest_stories(size_t feeds, size_t per_feed) {
  std::mt19937 rng(7);
  const size_t vocabulary = 50000;
  std::vector<double> weights(vocabulary);
  for (size_t i = 0; i < vocabulary; ++i) weights[i] = 1.0 / static_cast<double>(i + 50);
  std::discrete_distribution<size_t> word(weights.begin(), weights.end());
  std::uniform_int_distribution<int> length(5, 11);
  std::vector<std::pair<std::string, std::string>> out;
  for (size_t f = 0; f < feeds; ++f)
    for (size_t i = 0; i < per_feed; ++i) {
      std::string title;
      for (int w = length(rng); w > 0; --w) title += (title.empty() ? "" : " ") + ("word" + std::to_string(word(rng)));
      out.emplace_back("https://f" + std::to_string(f) + ".example/story/" + std::to_string(i) + "?utm_source=rss", title);
    }
  return out;
}

TEST(ContentBench, DISABLED_NewsDeduplication) {
  size_t per_feed = 20000;
  if (const char* env = std::getenv("VELMORANT_BENCH_PER_FEED")) per_feed = std::stoul(env);
  auto stories = digest_stories(10, per_feed);
  content_apis::SeenStories seen;
  size_t kept = 0;
  double secs = seconds([&] {
    for (const auto& [link, title] : stories) kept += seen.admit(link, title);
  });
  std::printf("news dedup: 10 feeds x %zu items: %.2f s, %zu kept, %zu dropped\n", per_feed, secs, kept, stories.size() - kept);
}

TEST(ContentBench, DISABLED_FetchNewsOverTenLocalFeeds) {
  long before = peak_rss_kb();
  std::vector<std::string> feeds;
  for (int f = 0; f < 10; ++f) {
    std::string body = "<rss version=\"2.0\"><channel>";
    for (int i = 0; i < 100; ++i) {
      std::string tag = "f" + std::to_string(f) + "s" + std::to_string(i);
      body += "<item><title>News " + tag + "alpha " + tag + "beta " + tag + "gamma</title><link>https://f" + std::to_string(f) +
              ".example/s/" + std::to_string(i) + "?utm_source=x</link><description>Lead text of the story.</description>"
              "<pubDate>Wed, 01 May 2024 " + std::to_string(10 + i % 10) + ":" + std::to_string(10 + i % 50) +
              ":00 GMT</pubDate></item>";
    }
    feeds.push_back(body + "</channel></rss>");
  }
  test::HttpServer server([&](const test::HttpRequest& r) {
    size_t f = std::stoul(r.path.substr(1));
    return test::HttpResponse::text(feeds[f], "application/rss+xml");
  });
  std::string urls;
  for (int f = 0; f < 10; ++f) urls += server.url("/" + std::to_string(f)) + ";";
  const int rounds = 5;
  size_t shown = 0;
  auto start = Clock::now();
  for (int i = 0; i < rounds; ++i)
    shown = content_apis::fetch_and_summarize_news(urls, 100, std::nullopt, ollama::OllamaConfig{}).items.size();
  double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count() / rounds;
  std::printf("fetch_news: 10 local feeds x 100 items, count 100, no AI: %.1f ms per call, %zu stories, peak RSS %ld KiB "
              "(%ld KiB before)\n",
              ms, shown, peak_rss_kb(), before);
}

// fetch_news over ten loopback feeds of n stories each, titles of eight words drawn evenly from
// a vocabulary of 2,000, for two sizes n; beside it, in the same run, fetching and parsing the
// same feeds alone. The growth exponent is log(t(large) / t(small)) / log(large / small).
TEST(ContentBench, DISABLED_FetchNewsAtScale) {
  const size_t small = 2000, large = 10000;
  auto feeds_of = [](size_t per_feed) {
    std::mt19937 rng(5);
    std::uniform_int_distribution<int> word(0, 1999);
    std::vector<std::string> feeds;
    for (int f = 0; f < 10; ++f) {
      std::string body = "<rss version=\"2.0\"><channel><title>Scale</title>";
      for (size_t i = 0; i < per_feed; ++i) {
        std::string title;
        for (int w = 0; w < 8; ++w) title += (w ? " " : "") + ("word" + std::to_string(word(rng)));
        size_t minute = (i * 7 + static_cast<size_t>(f) * 3) % 100000;
        body += "<item><title>" + title + "</title><link>https://f" + std::to_string(f) + ".example/s/" +
                std::to_string(i) + "?utm_source=x</link><description>&lt;p&gt;Lead of story " + std::to_string(i) +
                " with &lt;b&gt;markup&lt;/b&gt;.&lt;/p&gt;</description><pubDate>" +
                feed_parser::format_utc(feed_parser::Timestamp{1700000000 + static_cast<int64_t>(minute) * 60, 0},
                                        "%a, %d %b %Y %H:%M:%S GMT") +
                "</pubDate></item>";
      }
      feeds.push_back(body + "</channel></rss>");
    }
    return feeds;
  };
  struct Figures {
    double news, parse;
    size_t shown;
    long peak_kb;
  };
  auto measure = [&](size_t per_feed) {
    std::vector<std::string> feeds = feeds_of(per_feed);
    test::HttpServer server([&](const test::HttpRequest& r) {
      return test::HttpResponse::text(feeds[std::stoul(r.path.substr(1))], "application/rss+xml");
    });
    std::string urls;
    for (int f = 0; f < 10; ++f) urls += server.url("/" + std::to_string(f)) + ";";
    std::vector<double> news, parse;
    size_t shown = 0;
    for (int round = 0; round < 3; ++round) {
      news.push_back(seconds([&] {
        shown = content_apis::fetch_and_summarize_news(urls, 100, std::nullopt, ollama::OllamaConfig{}).items.size();
      }));
      parse.push_back(seconds([&] {
        for (int f = 0; f < 10; ++f) content_apis::fetch_feed(server.url("/" + std::to_string(f)));
      }));
    }
    std::sort(news.begin(), news.end());
    std::sort(parse.begin(), parse.end());
    return Figures{news[1], parse[1], shown, peak_rss_kb()};
  };
  Figures a = measure(small), b = measure(large);
  double growth = std::log(b.news / a.news) / std::log(static_cast<double>(large) / small);
  double parse_growth = std::log(b.parse / a.parse) / std::log(static_cast<double>(large) / small);
  std::printf("fetch_news at scale: 10 feeds x %zu stories, count 100: %.2f s (fetch and parse alone %.2f s), %zu shown\n",
              small, a.news, a.parse, a.shown);
  std::printf("fetch_news at scale: 10 feeds x %zu stories, count 100: %.2f s (fetch and parse alone %.2f s), %zu shown, "
              "peak RSS %ld KiB\n",
              large, b.news, b.parse, b.shown, b.peak_kb);
  std::printf("fetch_news at scale: growth exponent %.2f (fetch and parse alone %.2f); was 1.82 (0.72 s -> 13.4 s), "
              "goal <= 1.15\n",
              growth, parse_growth);
}

// fetch_rss on hostile bodies from a loopback peer, at two or three sizes each: time and answer.
// Work that grows with the square of the size quadruples from one size to the next.
TEST(ContentBench, DISABLED_HostileBodies) {
  auto repeat = [](size_t n, const std::function<std::string(size_t)>& piece) {
    std::string out;
    for (size_t i = 0; i < n; ++i) out += piece(i);
    return out;
  };
  auto attributes = [&](size_t n) {
    return "<rss><channel><item" + repeat(n, [](size_t i) { return " a" + std::to_string(i) + "=\"v\""; }) +
           "><title>T</title></item></channel></rss>";
  };
  struct Kind {
    const char* name;
    const char* type;
    std::function<std::string(size_t)> body;
    std::vector<size_t> sizes;
  } kinds[] = {
      {"attributes on one element", "application/rss+xml", attributes, {25000, 50000, 100000}},
      {"attributes on one element in EBCDIC (charset=ibm037)", "application/rss+xml; charset=ibm037",
       [&](size_t n) { return test::encoded(attributes(n), "IBM037"); }, {20000, 50000, 100000}},
      {"attributes on one element in UTF-7", "application/rss+xml",
       [&](size_t n) { return "<?xml version=\"1.0\" encoding=\"UTF-7\"?>" + test::encoded(attributes(n), "UTF-7"); },
       {20000, 50000, 100000}},
      {"elements under 50,000 namespace declarations", "application/rss+xml",
       [&](size_t n) {
         std::string open, close;
         for (int d = 0; d < 200; ++d) {
           open += "<x" + repeat(250, [&](size_t i) { return " xmlns:p" + std::to_string(d) + "_" + std::to_string(i) + "=\"u\""; }) + ">";
           close += "</x>";
         }
         return "<rss><channel>" + open + repeat(n, [](size_t) { return "<a/>"; }) + close + "</channel></rss>";
       },
       {250000, 500000, 1000000}},
      {"distinct <link> tags on a page", "text/html",
       [&](size_t n) {
         return "<!DOCTYPE html><html><head>" + repeat(n, [](size_t i) {
                  return "<link rel=\"alternate\" type=\"application/rss+xml\" href=\"/f" + std::to_string(i) + "\">";
                });
       },
       {50000, 100000}},
      {"<link without > on a page", "text/html",
       [&](size_t n) { return "<!DOCTYPE html>" + repeat(n, [](size_t) { return "<link "; }); }, {100000, 200000}},
      {"attribute defaults declared by the internal subset for 20 items", "application/rss+xml",
       [&](size_t n) {
         return "<!DOCTYPE rss [<!ATTLIST item" + repeat(n, [](size_t i) { return " a" + std::to_string(i) + " CDATA \"x\""; }) +
                ">]><rss><channel>" + repeat(20, [](size_t) { return "<item><title>T</title></item>"; }) + "</channel></rss>";
       },
       {25000, 50000, 100000}},
      {"attribute-list declarations in the internal subset", "application/rss+xml",
       [&](size_t n) {
         return "<!DOCTYPE rss [" + repeat(n, [](size_t i) { return "<!ATTLIST e" + std::to_string(i) + " a CDATA \"x\">"; }) +
                "]><rss><channel><item><title>T</title></item></channel></rss>";
       },
       {25000, 50000, 100000}},
      {"items in a feed", "application/rss+xml",
       [&](size_t n) {
         return "<rss><channel>" + repeat(n, [](size_t i) { return "<item><title>t" + std::to_string(i) + "</title></item>"; }) +
                "</channel></rss>";
       },
       {50000, 100000}},
  };
  std::string body, type;
  test::HttpServer server([&](const test::HttpRequest&) { return test::HttpResponse::text(body, type); });
  for (const auto& k : kinds) {
    for (size_t n : k.sizes) {
      body = k.body(n);
      type = k.type;
      std::string answer;
      double secs = seconds([&] {
        try {
          answer = std::to_string(content_apis::fetch_rss(server.url("/x"), ollama::OllamaConfig{}, std::nullopt, false).size()) +
                   " items";
        } catch (const std::exception&) {
          answer = "refused";
        }
      });
      std::printf("hostile feeds: %zu %s (%.1f MiB): %.2f s, %s\n", n, k.name, static_cast<double>(body.size()) / (1024.0 * 1024.0),
                  secs, answer.c_str());
    }
  }
  std::printf("hostile feeds: were 1.6 / 8.9 / 58 s for 25k / 50k / 100k attributes, 26 s (EBCDIC) and 23 s (UTF-7) "
              "for 100k attributes past the bounds, 52 s of CPU for a million elements "
              "under 50,000 namespace declarations, 7.8 / 30 / 139 s for 25k / 50k / 100k attribute defaults declared "
              "for 20 items, 2.3 / 16.5 / 108 s for 25k / 50k / 100k attribute-list declarations, 24.9 s for 100k links, "
              "18 s for 200k <link without >, 21.6 s and every item for 100k items; goal: linear, each within the 20-s "
              "budget\n");
}

// A feed of about `bytes` whose elements each carry 255 attributes, as the program meets it from a
// loopback peer in a process of its own: those elements in the channel, the parser's tree holding
// them all, or each an item, freed as it is read.
std::string dense_rss(size_t bytes, bool items) {
  std::string attributes;
  for (int a = 0; a < 255; ++a) attributes += " a" + std::to_string(a) + "=\"\"";
  const std::string element = items ? "<item" + attributes + "><title>T</title></item>" : "<x" + attributes + "/>";
  std::string out = "<rss version=\"2.0\"><channel><title>Dense</title>";
  const std::string end = items ? "</channel></rss>" : "<item><title>T</title></item></channel></rss>";
  while (out.size() + element.size() + end.size() <= bytes) out += element;
  return out + end;
}

// The high-water mark of the resident set is reset to the present one; what the figures read
// next is the growth above it.
long reset_peak_kb() {
  std::ofstream("/proc/self/clear_refs") << "5";
  return test::status_kib("VmRSS");
}

constexpr size_t DENSE_BYTES = 9500000;

std::string dense_channel() { return dense_rss(DENSE_BYTES, false); }
std::string dense_items() { return dense_rss(DENSE_BYTES, true); }
std::string ordinary_feed() { return big_rss(DENSE_BYTES / 480); }

// The program on the fake window shell, as velmorant-invoke runs it, fetching from a loopback peer
// in a process of its own. Each figure is taken in a process of its own (bench/content.sh), so
// that no memory a figure before it left to the allocator hides its peak.
class ContentProgramBench : public test::ProgramTest {
 protected:
  ContentProgramBench() { platform::limit_allocator_heaps(); }  // as the program does at start

  // One fetch_rss: the peak growth of the program's memory against ten times the body.
  void one_fetch(const char* name, const std::function<std::string()>& make) {
    const size_t size = make().size();
    test::PeerProcess peer(serving(make));
    ASSERT_NE(peer.port(), 0);
    long before = reset_peak_kb();
    auto start = Clock::now();
    auto [good, value] = fake.invoke("fetch_rss", Json{{"url", peer.url("/feed.xml")}});
    double secs = std::chrono::duration<double>(Clock::now() - start).count();
    long growth = test::status_kib("VmHWM") - before;
    std::string answer = good ? std::to_string(value.size()) + " items" : "refused";
    std::printf("fetch_rss memory: %.1f MB, %s: peak growth %.0f MiB = %.1fx the body (bound 10x = %.0f MiB), %.2f s, %s\n",
                size / 1e6, name, growth / 1024.0, growth * 1024.0 / static_cast<double>(size),
                10.0 * static_cast<double>(size) / (1024.0 * 1024.0), secs, answer.c_str());
  }

  // 32 fetch_rss calls at once, each to a host name of its own (a peer of its own to the blocking
  // pool): the peak growth of the program's memory against 1 GiB, beside what the bodies alone take.
  void fetches_at_once(const char* name, const std::function<std::string()>& make) {
    const int calls = 32;
    const size_t size = make().size();
    test::PeerProcess peer(serving(make));
    ASSERT_NE(peer.port(), 0);
    long before = reset_peak_kb();
    std::atomic<int> answered{0};
    auto start = Clock::now();
    for (int i = 0; i < calls; ++i)
      send_url("fetch_rss", peer.url("/feed.xml", "p" + std::to_string(i) + ".localhost"), [&] { ++answered; });
    bool all = fake.pump_until([&] { return answered == calls; }, 300000);
    double secs = std::chrono::duration<double>(Clock::now() - start).count();
    long growth = test::status_kib("VmHWM") - before;
    std::printf("fetch_rss at once: %d %s of %.1f MB: peak growth %.0f MiB (bound 1024 MiB; the bodies alone %.0f MiB), "
                "%.1f s%s\n",
                calls, name, size / 1e6, growth / 1024.0, calls * static_cast<double>(size) / (1024.0 * 1024.0), secs,
                all ? "" : ", not all answered");
  }

 private:
  static std::function<test::HttpServer::Handler()> serving(const std::function<std::string()>& make) {
    return [make] {
      auto body = std::make_shared<std::string>(make());
      return [body](const test::HttpRequest&) { return test::HttpResponse::text(*body, "application/rss+xml"); };
    };
  }
};

TEST_F(ContentProgramBench, DISABLED_DenseFeedMemory) {
  one_fetch("255 attributes on each element, the elements in the channel", dense_channel);
  std::printf("fetch_rss memory: was 408 MB for a 9.5 MB feed of 255 attributes on each of 5,800 elements (43x)\n");
}
TEST_F(ContentProgramBench, DISABLED_DenseItemsMemory) { one_fetch("255 attributes on each item", dense_items); }
TEST_F(ContentProgramBench, DISABLED_OrdinaryFeedMemory) { one_fetch("an ordinary feed", ordinary_feed); }
TEST_F(ContentProgramBench, DISABLED_ElementDeclarationMemory) {
  one_fetch("one element declared in the internal subset with a content model of 4.5 million names", [] {
    std::string names;
    for (int i = 0; i < 4500000; ++i) names += i ? "|a" : "a";
    return "<!DOCTYPE rss [<!ELEMENT x (" + names + ")*>]><rss><channel><item><title>T</title></item></channel></rss>";
  });
  std::printf("fetch_rss memory: was 579 MiB (67x) for that element declaration of 9 MB\n");
}

TEST_F(ContentProgramBench, DISABLED_DenseFeedsAtOnce) {
  fetches_at_once("dense feeds (255 attributes on each element, the elements in the channel)", dense_channel);
  std::printf("fetch_rss at once: was 10.3 GB for 32 dense feeds at once in the program\n");
}
TEST_F(ContentProgramBench, DISABLED_OrdinaryFeedsAtOnce) { fetches_at_once("ordinary feeds", ordinary_feed); }
// The floor: bodies of the same size that are no feed, next to nothing to parse.
TEST_F(ContentProgramBench, DISABLED_PlainTextsAtOnce) {
  fetches_at_once("plain texts (no feed, the fetches alone)", [] { return std::string(DENSE_BYTES, 'x'); });
}

}  // namespace
}  // namespace velmorant
