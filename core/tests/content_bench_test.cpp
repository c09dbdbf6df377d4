// Benchmarks, not tests: run by bench/content.sh with --gtest_also_run_disabled_tests.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdio>

#include "content_apis/news.h"
#include "content_apis/rss.h"
#include "feed_parser/feed.h"
#include "support/http_server.h"

namespace velmorant {
namespace {

std::string big_rss(size_t items) {
  std::string out = "<?xml version=\"1.0\" encoding=\"utf-8\"?><rss version=\"2.0\" xmlns:media=\"http://search.yahoo.com/mrss/\" "
                    "xmlns:content=\"http://purl.org/rss/1.0/modules/content/\"><channel><title>Bench</title>";
  for (size_t i = 0; i < items; ++i) {
    std::string n = std::to_string(i);
    out += "<item><title>Story " + n + ": storm &amp; rain hit the coast towns</title><link>https://news.example/story/" + n +
           "</link><description><![CDATA[<p>The lead of story " + n +
           " with <b>markup</b> and <img src=\"https://img.example/" + n + ".jpg\"> a picture.</p>]]></description>"
           "<content:encoded><![CDATA[<p>" + std::string(300, 'x') + "</p>]]></content:encoded>"
           "<pubDate>Wed, 01 May 2024 14:05:00 GMT</pubDate><media:thumbnail url=\"https://img.example/t" + n +
           ".jpg\"/><guid>https://news.example/story/" + n + "</guid></item>";
  }
  return out + "</channel></rss>";
}

long peak_rss_kb() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss;
}

TEST(ContentBench, DISABLED_FeedParseThroughput) {
  std::string body = big_rss(10000);
  const int rounds = 5;
  size_t items = 0;
  auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < rounds; ++i) items += feed_parser::parse(body).entries.size();
  double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  double mb = static_cast<double>(body.size()) * rounds / (1024.0 * 1024.0);
  std::printf("feed parse: %.1f MiB RSS feed, %zu items: %.1f MB/s, %.0f items/s\n", body.size() / (1024.0 * 1024.0),
              items / rounds, mb / secs, items / secs);

  feed_parser::Feed feed = feed_parser::parse(body);
  start = std::chrono::steady_clock::now();
  size_t n = 0;
  for (const auto& e : feed.entries) n += content_apis::make_rss_item(e).title.size() > 0;
  secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("rss items (clean_html, thumbnails): %.0f items/s\n", n / secs);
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
  auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < rounds; ++i)
    shown = content_apis::fetch_and_summarize_news(urls, 100, std::nullopt, ollama::OllamaConfig{}).items.size();
  double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() / rounds;
  std::printf("fetch_news: 10 local feeds x 100 items, count 100, no AI: %.1f ms per call, %zu stories, peak RSS %ld KiB "
              "(%ld KiB before)\n",
              ms, shown, peak_rss_kb(), before);
}

}  // namespace
}  // namespace velmorant
