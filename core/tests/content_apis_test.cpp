// Feed fetching, text cleaning, RSS items, the news digest and weather, against HTTP peers on
// 127.0.0.1 started by the tests.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <clocale>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <thread>

#include "content_apis/feed_fetch.h"
#include "content_apis/http_fetch.h"
#include "content_apis/news.h"
#include "content_apis/rss.h"
#include "content_apis/text_clean.h"
#include "content_apis/weather.h"
#include "lib/log.h"
#include "platform/http.h"
#include "platform/peer_share.h"
#include "support/encodings.h"
#include "support/http_server.h"
#include "support/ollama_peer.h"
#include "support/program_fixture.h"
#include "translate/translate.h"

namespace velmorant {
namespace {

using test::HttpRequest;
using test::HttpResponse;
using test::HttpServer;
using test::OllamaPeer;
namespace http = platform::http;

// A server answering fixed paths; everything else is 404.
class Site {
 public:
  // The handler captures this, and the server may call it from its own threads as soon as it is
  // built. That is why server_ is the last member: the lock and the route map exist before the
  // first request and are destroyed only after the server.
  Site() : server_([this](const HttpRequest& r) { return answer(r); }) {}
  // May be called while the server is answering; the lock keeps the map whole. A second call for
  // the same path replaces the first answer, which tests use to turn a quick path into a slow one.
  void set(const std::string& path, HttpResponse r) {
    std::lock_guard<std::mutex> g(lock_);
    routes_[path] = std::move(r);
  }
  std::string url(const std::string& path) const { return server_.url(path); }
  // Request targets in the order the server recorded them, including those answered 404. Tests
  // compare the whole list, so it proves both the order of attempts and that nothing else was
  // asked for. Call clear_requests first to see one call alone.
  std::vector<std::string> paths() const {
    std::vector<std::string> out;
    for (const auto& r : server_.requests()) out.push_back(r.target);
    return out;
  }
  HttpServer& server() { return server_; }

 private:
  // Looks up the full target, so a query string or a percent-encoded character must be part of the
  // path given to set. The response is returned as a copy made under the lock, so a later set
  // cannot change an answer being sent.
  HttpResponse answer(const HttpRequest& r) {
    std::lock_guard<std::mutex> g(lock_);
    auto it = routes_.find(r.target);
    return it == routes_.end() ? HttpResponse::status_only(404, "Not Found") : it->second;
  }
  std::mutex lock_;
  std::map<std::string, HttpResponse> routes_;
  HttpServer server_;
};

// Items are inserted as raw XML, so a caller can pass nested elements, escaped HTML or broken
// markup. The media prefix is declared here because the thumbnail cases use media:content and
// media:thumbnail without declaring it themselves.
std::string rss(const std::vector<std::string>& items) {
  std::string out = "<?xml version=\"1.0\"?><rss version=\"2.0\" xmlns:media=\"http://search.yahoo.com/mrss/\"><channel><title>T</title>";
  for (const auto& i : items) out += "<item>" + i + "</item>";
  return out + "</channel></rss>";
}

// An empty link or date leaves the element out altogether instead of writing an empty one. The
// news tests rely on this to build stories that have no link or no date. Text is not escaped.
std::string item(const std::string& title, const std::string& link, const std::string& date = "") {
  std::string out = "<title>" + title + "</title>";
  if (!link.empty()) out += "<link>" + link + "</link>";
  if (!date.empty()) out += "<pubDate>" + date + "</pubDate>";
  return out;
}

HttpResponse feed_response(const std::string& body) { return HttpResponse::text(body, "application/rss+xml"); }

// ---- HTTP -----------------------------------------------------------------------------------

TEST(HttpFetch, SendsTheTwoHeadersAndReadsTheBody) {
  Site site;
  // The byte E9 on its own is not valid UTF-8. fetch_bytes must hand it over untouched, while
  // fetch_text must turn it into the replacement character, the three bytes EF BF BD.
  site.set("/f", HttpResponse::text("caf\xE9 ok"));
  EXPECT_EQ(content_apis::fetch_bytes(site.url("/f")).bytes, "caf\xE9 ok");
  EXPECT_EQ(content_apis::fetch_text(site.url("/f")), "caf\xEF\xBF\xBD ok");
  // The two requests follow the two calls above: the first came from fetch_bytes and carries the
  // feed Accept header, the second from fetch_text and carries the page one.
  auto reqs = site.server().requests();
  ASSERT_EQ(reqs.size(), 2u);
  EXPECT_EQ(reqs[0].headers["user-agent"], content_apis::USER_AGENT);
  EXPECT_EQ(std::string(content_apis::USER_AGENT).size(), 135u);
  EXPECT_STREQ(content_apis::USER_AGENT,
               "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) "
               "Chrome/124.0.0.0 Safari/537.36 VelmorantDashboard/35.8");
  EXPECT_EQ(reqs[0].headers["accept"], content_apis::FEED_ACCEPT);
  EXPECT_EQ(reqs[1].headers["accept"], content_apis::PAGE_ACCEPT);
  EXPECT_EQ(reqs[0].headers.count("cookie"), 0u);
}

TEST(HttpFetch, FailuresCarryTheClientsDescription) {
  Site site;
  site.set("/500", HttpResponse::status_only(500, "Internal Server Error"));
  site.set("/moved", HttpResponse::redirect("/ok"));
  site.set("/ok", HttpResponse::text("fine"));
  // The answer comes after 3000 ms while the request below allows 300 ms, so the time-out is
  // certain to come first.
  HttpResponse slow = HttpResponse::text("late");
  slow.delay = std::chrono::milliseconds(3000);
  site.set("/slow", slow);
  // The size limit is inclusive: one byte more than DEFAULT_MAX_BODY fails at the Body stage,
  // while a body of exactly that size is read in full. Both sides are tested so that a shift by
  // one shows up.
  site.set("/huge", HttpResponse::text(std::string(http::DEFAULT_MAX_BODY + 1, 'x')));
  site.set("/full", HttpResponse::text(std::string(http::DEFAULT_MAX_BODY, 'x')));

  // Reduces a send to the stage and the text of its failure, so the expectations below can compare
  // values instead of each repeating a try block.
  auto failure = [](const http::Request& req) -> std::pair<http::Stage, std::string> {
    try {
      http::send(req);
    } catch (const http::Failure& f) {
      return {f.stage(), f.what()};
    }
    return {http::Stage::Build, "no failure"};
  };
  http::Request req;
  req.url = site.url("/missing");
  EXPECT_EQ(failure(req), std::make_pair(http::Stage::Status, "HTTP status 404 Not Found for url (" + site.url("/missing") + ")"));
  req.url = site.url("/500");
  EXPECT_EQ(failure(req).first, http::Stage::Status);
  EXPECT_EQ(content_apis::fetch_text(site.url("/moved")), "fine");
  req.url = site.url("/slow");
  req.timeout = std::chrono::milliseconds(300);
  auto [stage, text] = failure(req);
  EXPECT_EQ(stage, http::Stage::Transport);
  // The first letter is left out of the search so that both "Timed out" and "timed out" match.
  EXPECT_NE(text.find("imed out"), std::string::npos) << text;
  // The request object is reused, so the 300 ms limit has to be lifted before the large body is
  // fetched. Otherwise the time-out could come first and hide the size check.
  req.timeout = std::chrono::seconds(20);
  req.url = site.url("/huge");
  EXPECT_EQ(failure(req).first, http::Stage::Body);
  EXPECT_EQ(content_apis::fetch_bytes(site.url("/full")).bytes.size(), http::DEFAULT_MAX_BODY);
  // These are refused before anything is sent: two schemes other than HTTP, a text without a
  // scheme, and an address without a host.
  for (const char* bad : {"file:///etc/passwd", "gopher://127.0.0.1/", "not an address", "http://"}) {
    req.url = bad;
    EXPECT_EQ(failure(req).first, http::Stage::Build) << bad;
  }
  // This address is well formed, so it gets past the Build stage and fails only when the
  // connection is attempted.
  req.url = "http://127.0.0.1:1/";
  EXPECT_EQ(failure(req).first, http::Stage::Transport);
}

// ---- text cleaning ----------------------------------------------------------------------------

TEST(CleanHtml, Table) {
  // The rows pin the order of the steps. Tags go before references are decoded, so "&lt;b&gt;"
  // survives as "<b>". Decoding runs once, so "&amp;lt;" ends as "&lt;". White space collapses
  // after decoding, so "&nbsp;&nbsp;" becomes one space. Numbers that are no character stay as
  // written: D800 is a surrogate and 1114112 is one above the highest code point, 10FFFF
  // hexadecimal. Only one trailing ellipsis marker is removed, so "[...] [...]" leaves the first.
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"a &amp;lt; b", "a &lt; b"},
      {"&#65;&#x42;&#X43;&#+68;", "ABCD"},
      {"&#xD800; &unknown; &#1114112;", "&#xD800; &unknown; &#1114112;"},
      {"& more", "& more"},
      {"AT&T and a long way to go;", "AT&T and a long way to go;"},
      {"&quot;q&quot; &apos;a&apos; x&nbsp;y &lt;b&gt;", "\"q\" 'a' x y <b>"},
      {"&#0;", "&"},
      {"Price &#; 5 &amp; up", "Price &#; 5 & up"},  // a reference without digits stays as written
      {"A &#x; B", "A &#x; B"},
      {"&#+;&#x+;", "&#+;&#x+;"},
      {"Text [...]", "Text"},
      {"Text (\xE2\x80\xA6)", "Text"},
      {"Text [...] [...]", "Text [...]"},
      {"[...]", ""},
      {"[..]", "[..]"},
      {"x >y", "x y"},
      {"<b>bold</b> text", "bold text"},
      {"  a \n\t b\xC2\xA0 c\xE2\x80\x83 ", "a b c"},
      {"before <unclosed tag", "before"},
      {"<p>One</p><p>Two</p>", "OneTwo"},
      {"&x&amp;; y", "&x&amp;; y"},              // a name left as written is not read again
      {"&a b;c", "&a b;c"},
      {"a&#160;&#x2003;b&nbsp;&nbsp;c", "a b c"},  // decoded white space collapses too
      {"\xFF\xFE bad\xC3", "\xFF\xFE bad\xC3"},    // invalid bytes pass through
      {"  &amp;  ", "&"},
  };
  for (const auto& c : cases) EXPECT_EQ(content_apis::clean_html(c.in), c.out) << c.in;
  // The length is given because a plain literal would end at its NUL byte. The eight characters
  // hold a raw NUL and a reference to one, and both are expected to come out as "&".
  EXPECT_EQ(content_apis::clean_html(std::string("a\0b &#0;", 8)), "a&b &");
}

TEST(FirstImgSrc, Table) {
  // The value is taken from the first "src=" after "<img", wherever it stands: inside "data-src=",
  // or even past the end of the tag. Quotes may be double, single or absent, blanks around the
  // value are trimmed, and a relative address gives nothing. The letter C8 BA takes three bytes in
  // lower case instead of two, so positions in a lower-cased copy no longer fit the original, and
  // the result is none.
  struct Case {
    const char* in;
    std::optional<std::string> out;
  } cases[] = {
      {"<p><img src=\"https://x/a.jpg\" alt=a></p>", "https://x/a.jpg"},
      {"<IMG SRC='http://x/b.png'>", "http://x/b.png"},
      {"<img data-src=\"http://x/lazy.jpg\" src=\"http://x/real.jpg\">", "http://x/lazy.jpg"},
      {"<img src=http://x/c.gif width=3>", "http://x/c.gif"},
      {"<img src=\"/relative.jpg\">", std::nullopt},
      {"<img alt=x> later src=\"http://x/d.jpg\"", "http://x/d.jpg"},
      {"no picture", std::nullopt},
      {"\xC8\xBA <img src=\"http://x/e.jpg\">", std::nullopt},  // lower-casing changes the byte length
      {"<img src=\" http://x/f.jpg \">", "http://x/f.jpg"},
  };
  for (const auto& c : cases) EXPECT_EQ(content_apis::first_img_src(c.in), c.out) << c.in;
}

// ---- addresses, discovery, fallbacks --------------------------------------------------------

TEST(FeedAddress, NormalisationAndSiteTable) {
  EXPECT_EQ(content_apis::normalise_address("  example.org/feed "), "https://example.org/feed");
  EXPECT_EQ(content_apis::normalise_address("HTTP://example.org"), "https://HTTP://example.org");
  EXPECT_EQ(content_apis::normalise_address("http://example.org"), "http://example.org");
  const std::string srf = "https://www.srf.ch/news/bnf/rss/1646";
  struct Case {
    const char* normalised;
    std::string fetched;
  } cases[] = {
      {"https://srf.ch", srf},
      {"https://www.srf.ch/rss/", srf},
      {"https://srf.ch/rss//", srf},
      {"https://SRF.CH/RSS", srf},
      {"https://srf.ch/feed", srf},
      {"https://srf.ch/sport", "https://www.srf.ch/sport/bnf/rss/718"},
      {"https://https://www.www.bbc.co.uk", "https://feeds.bbci.co.uk/news/rss.xml"},
      {"https://bbc.com/news", "https://feeds.bbci.co.uk/news/rss.xml"},
      {"https://cnbc.com/markets", "https://www.cnbc.com/id/20910258/device/rss/rss.html"},
      {"https://srf.ch/rss?x=1", "https://srf.ch/rss?x=1"},
      {"https://bbc.com/feed", "https://bbc.com/feed"},
      {"https://news.bbc.co.uk", "https://news.bbc.co.uk"},
      {"https://bbc.co.uk:443", "https://bbc.co.uk:443"},
  };
  for (const auto& c : cases) EXPECT_EQ(content_apis::site_table_address(c.normalised), c.fetched) << c.normalised;
}

// Minified pages leave the quotes out and may write the marker last, right before the ">".
TEST(FeedDiscovery, LinksInPageOrderResolvedAgainstThePage) {
  // The links cover each way of resolving an href. "/Feed.xml" goes to the page's origin;
  // "feed.xml" is appended to the whole page address, giving "/a/page.html/feed.xml";
  // "//cdn.example/x" is put behind the origin like any path with a leading slash. A link
  // qualifies by its rel or by a feed type. The style sheet, the repeated address, the empty href
  // and the missing href add nothing.
  std::string page =
      "<html><head><link rel=\"stylesheet\" href=\"/s.css\">"
      "<link rel=\"alternate\" type=\"application/rss+xml\" href=\"/Feed.xml\">"
      "<LINK TYPE='application/atom+xml' HREF='https://other.example/atom'>"
      "<link rel=alternate href=feed.xml>"
      "<link type=\"text/xml\" href=\"//cdn.example/x\">"
      "<link rel=\"alternate\" type=\"application/rss+xml\" href=\"/Feed.xml\">"
      "<link href=/minified.xml rel=alternate>"
      "<link href=/typed.xml type=application/atom+xml>"
      "<link rel=\"alternate\" href=\"\"><link rel=\"alternate\">";
  auto found = content_apis::discover_feeds(page, "https://news.example:8080/a/page.html");
  EXPECT_EQ(found, (std::vector<std::string>{"https://news.example:8080/Feed.xml", "https://other.example/atom",
                                             "https://news.example:8080/a/page.html/feed.xml",
                                             "https://news.example:8080//cdn.example/x",
                                             "https://news.example:8080/minified.xml", "https://news.example:8080/typed.xml"}));
  // Lower-casing that changes the byte length reads values from the lower-cased page.
  auto shifted = content_apis::discover_feeds("\xC8\xBA<link rel=alternate href=/Feed>", "https://n.example");
  EXPECT_EQ(shifted, std::vector<std::string>{"https://n.example/feed"});
}

TEST(FetchFeed, PageDiscoveryFallbacksAndTheFinalError) {
  Site site;
  site.set("/feed.xml", feed_response(rss({item("Direct", "http://x/1")})));
  EXPECT_EQ(content_apis::fetch_feed(site.url("/feed.xml")).entries.size(), 1u);

  // An HTML page linking a broken feed twice and a good one.
  site.set("/page", HttpResponse::text("<!DOCTYPE html><html><head>"
                                       "<link rel=\"alternate\" type=\"application/rss+xml\" href=\"/broken\">"
                                       "<link rel=\"alternate\" type=\"application/rss+xml\" href=\"/broken\">"
                                       "<link rel=\"alternate\" type=\"application/atom+xml\" href=\"/feed.xml\">"
                                       "</head></html>",
                                       "text/html"));
  // Forgets the direct fetch above, so the paths compared next belong to this one call.
  site.server().clear_requests();
  EXPECT_EQ(content_apis::fetch_feed(site.url("/page")).entries.at(0).title, "Direct");
  EXPECT_EQ(site.paths(), (std::vector<std::string>{"/page", "/broken", "/feed.xml"}));

  // A page without links: the fallback paths in order.
  site.set("/plain", HttpResponse::text("<html><body>nothing</body></html>", "text/html"));
  // "/feed.xml" is still served from above, but "/feed" stands earlier in the fallback list and
  // must win. The search stops there, so "/feed.xml" is not among the requested paths.
  site.set("/feed", feed_response(rss({item("Fallback", "http://x/2")})));
  site.server().clear_requests();
  EXPECT_EQ(content_apis::fetch_feed(site.url("/plain")).entries.at(0).title, "Fallback");
  EXPECT_EQ(site.paths(), (std::vector<std::string>{"/plain", "/news/bnf/rss/1646", "/rss.xml", "/rss", "/feed"}));

  // Capital HTML without a doctype is no page: nothing else is tried.
  site.set("/caps", HttpResponse::text("<HTML><BODY>x</BODY></HTML>", "text/html"));
  site.server().clear_requests();
  // The address is requested without its blanks, but the error must quote it exactly as typed,
  // blanks included.
  std::string typed = "  " + site.url("/caps") + " ";
  try {
    content_apis::fetch_feed(typed);
    ADD_FAILURE() << "no error";
  } catch (const Error& e) {
    EXPECT_EQ(std::string(e.what()), "Could not load or parse RSS feed from " + typed);
  }
  EXPECT_EQ(site.paths(), std::vector<std::string>{"/caps"});

  // A server error on the feed itself fails without discovery.
  site.server().clear_requests();
  // The 404 is the answer to the address itself, so there is no page to search for links and no
  // fallback path is tried.
  EXPECT_THROW(content_apis::fetch_feed(site.url("/missing")), Error);
  EXPECT_EQ(site.paths(), std::vector<std::string>{"/missing"});
}

TEST(FetchFeed, TriesTheFirstEightLinkedFeedsWithinOneDeadline) {
  Site site;
  std::string page = "<!DOCTYPE html><html><head>";
  // Twenty links are offered and none of them is served. Eight are tried, f0 to f7, followed by
  // the six fallback paths; with the page itself that makes the fifteen requests expected below.
  for (int i = 0; i < 20; ++i) page += "<link rel=\"alternate\" type=\"application/rss+xml\" href=\"/f" + std::to_string(i) + "\">";
  site.set("/page", HttpResponse::text(page + "</head></html>", "text/html"));
  EXPECT_THROW(content_apis::fetch_feed(site.url("/page")), Error);
  std::vector<std::string> expected{"/page", "/f0", "/f1", "/f2", "/f3", "/f4", "/f5", "/f6", "/f7",
                                    "/news/bnf/rss/1646", "/rss.xml", "/rss", "/feed", "/feed.xml", "/xml/rss2/"};
  EXPECT_EQ(site.paths(), expected);

  // Slow candidates: the call ends at its deadline, cutting the request under way and trying nothing after it.
  HttpResponse slow = HttpResponse::status_only(404, "Not Found");
  slow.delay = std::chrono::milliseconds(1000);
  // With a budget of 1500 ms, f0 uses up about the first 1000 ms, f1 is cut off halfway through
  // its delay, and f2 must not be asked for at all.
  for (int i = 0; i < 4; ++i) site.set("/f" + std::to_string(i), slow);
  site.server().clear_requests();
  auto start = std::chrono::steady_clock::now();
  EXPECT_THROW(content_apis::fetch_feed(site.url("/page"), std::chrono::milliseconds(1500)), Error);
  // The bound leaves room for a slow machine, yet it is no more than the four slow answers would
  // take one after another, so a call that ignored its deadline would not pass.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(4));
  EXPECT_EQ(site.paths(), (std::vector<std::string>{"/page", "/f0", "/f1"}));
}

// ---- RSS items ----------------------------------------------------------------------------------

TEST(RssItems, FieldsAndThumbnailRules) {
  // Runs an XML fragment through the real parser before the item is built, so the cases cover
  // parsing and conversion together. Exactly one item goes in, and the first entry is the one
  // tested.
  auto entry_of = [](const std::string& inner) {
    auto feed = feed_parser::parse(rss({inner}));
    return content_apis::make_rss_item(feed.entries.at(0));
  };
  // The description is HTML escaped inside XML. The parser undoes the XML layer, the cleaned text
  // becomes the summary, and with no media element present the picture in that HTML supplies the
  // thumbnail.
  auto a = entry_of("<title>A &amp;amp; <b>B</b></title><description>&lt;p&gt;Sum &lt;img src=\"http://i/s.jpg\"&gt;&lt;/p&gt;</description>"
                    "<link>http://x/a</link><pubDate>Wed, 01 May 2024 14:05:00 GMT</pubDate>");
  EXPECT_EQ(a.title, "A &amp; B");
  EXPECT_EQ(a.summary, "Sum");
  EXPECT_EQ(a.link, "http://x/a");
  EXPECT_EQ(a.published, "2024-05-01T14:05:00+00:00");
  EXPECT_EQ(a.thumbnail, "http://i/s.jpg");

  // Missing text fields become empty strings, whereas a missing date or thumbnail becomes null.
  // Readers of the JSON depend on that difference.
  auto bare = entry_of("<title></title>");
  EXPECT_EQ(bare.to_json(), (Json{{"title", ""}, {"summary", ""}, {"link", ""}, {"published", nullptr}, {"thumbnail", nullptr}}));

  struct Case {
    const char* inner;
    std::optional<std::string> thumbnail;
  } cases[] = {
      {"<media:content url=\"http://i/v.mp4\" type=\"video/mp4\"><media:thumbnail url=\"http://i/t1.jpg\"/></media:content>"
       "<media:thumbnail url=\"http://i/t2.jpg\"/>",
       "http://i/t1.jpg"},
      {"<media:content url=\"http://i/noext\" type=\"IMAGE/JPEG\"/>", "http://i/noext"},
      {"<enclosure url=\"http://i/P.JPG?w=1\" type=\"application/octet-stream\"/>", "http://i/P.JPG?w=1"},
      {"<enclosure url=\"http://i/a.mp3\" type=\"audio/mpeg\"/><description>&lt;img src='http://i/d.png'&gt;</description>",
       "http://i/d.png"},
      {"<media:thumbnail url=\"https://www.srf.ch/static/cms/images/320ws/x320ws/a.jpg\"/>",
       "https://www.srf.ch/static/cms/images/1280ws/x320ws/a.jpg"},
      {"<media:thumbnail url=\"https://www.srf.ch/static/cms/images/1920ws/a.jpg\"/>",
       "https://www.srf.ch/static/cms/images/1920ws/a.jpg"},
      {"<media:thumbnail url=\"https://cdn.example/static/cms/images/320ws/a.jpg\"/>",
       "https://cdn.example/static/cms/images/320ws/a.jpg"},
  };
  for (const auto& c : cases) EXPECT_EQ(entry_of(c.inner).thumbnail, c.thumbnail) << c.inner;

  // This entry has neither a summary nor a publication date, so the content and the update time
  // stand in for them. The half second is written with three digits, ".500".
  auto atom = feed_parser::parse(
      "<feed xmlns='http://www.w3.org/2005/Atom'><entry><title>T</title><content type='html'>&lt;p&gt;Body "
      "&lt;img src=\"https://i/c.jpg\"&gt;&lt;/p&gt;</content><updated>2024-05-01T14:05:00.5Z</updated></entry></feed>");
  auto item_atom = content_apis::make_rss_item(atom.entries.at(0));
  EXPECT_EQ(item_atom.summary, "Body");
  EXPECT_EQ(item_atom.thumbnail, "https://i/c.jpg");
  EXPECT_EQ(item_atom.published, "2024-05-01T14:05:00.500+00:00");
}

class ContentCommands : public test::ProgramTest {
 protected:
  // The translation cache is shared by the whole process. Without clearing it, a text translated
  // by an earlier test would be answered from the cache, and the counts of requests to the AI
  // server would depend on the order of the tests.
  ContentCommands() { translate::CACHE.clear(); }
};

TEST_F(ContentCommands, FetchRssTranslatesTheFirstTwentyWhenTheServerIsUsable) {
  Site site;
  std::vector<std::string> items;
  for (int i = 0; i < 25; ++i) items.push_back(item("Title " + std::to_string(i), "http://x/" + std::to_string(i)) + "<description>Sum " + std::to_string(i) + "</description>");
  site.set("/feed", feed_response(rss(items)));
  OllamaPeer peer;
  // The same four labelled lines answer every prompt, so the number in a translated text shows
  // which place in its group of four the text had.
  peer.on_generate([](const Json& req) {
    std::string prompt = req["prompt"];
    std::string out;
    for (int k = 1; k <= 4; ++k) out += "[" + std::to_string(k) + "] DE" + std::to_string(k) + "\n";
    return OllamaPeer::answer(out);
  });

  EXPECT_EQ(ok("fetch_rss", {{"url", site.url("/feed")}}).size(), 25u);
  // A language alone is not enough: until a server is configured, the whole feed comes back
  // untranslated and the peer sees no request.
  EXPECT_EQ(ok("fetch_rss", {{"url", site.url("/feed")}, {"targetLang", "de"}}).size(), 25u);  // no server yet
  EXPECT_TRUE(peer.generate_requests().empty());

  ok("ollama_set_config", {{"host", peer.host()}, {"model", "qwen2.5:1.5b"}});
  // A null titlesOnly counts as not given, so titles and summaries are both translated. The texts
  // go in the order title, summary, title, summary, which is why the first item receives DE1 and
  // DE2.
  Json out = ok("fetch_rss", {{"url", site.url("/feed")}, {"targetLang", "de"}, {"titlesOnly", nullptr}});
  ASSERT_EQ(out.size(), 20u);
  EXPECT_EQ(out[0]["title"], "DE1");
  EXPECT_EQ(out[0]["summary"], "DE2");
  EXPECT_EQ(peer.generate_requests().size(), 10u);  // 40 texts, four at a time

  // With titles only, 20 texts make 5 requests, and the running total goes from 10 to 15. The
  // fourth item's title is now the fourth text of the first request, so it becomes DE4 while its
  // summary stays as the feed had it.
  translate::CACHE.clear();
  out = ok("fetch_rss", {{"url", site.url("/feed")}, {"targetLang", "fr"}, {"titlesOnly", true}});
  EXPECT_EQ(out[3]["title"], "DE4");
  EXPECT_EQ(out[3]["summary"], "Sum 3");
  EXPECT_EQ(peer.generate_requests().size(), 15u);

  out = ok("fetch_rss", {{"url", site.url("/feed")}, {"targetLang", ""}});
  EXPECT_EQ(out.size(), 20u);
  EXPECT_EQ(out[0]["title"], "Title 0");
  EXPECT_EQ(peer.generate_requests().size(), 15u);

  EXPECT_EQ(err("fetch_rss", {{"url", site.url("/none")}}), "Could not load or parse RSS feed from " + site.url("/none"));
  EXPECT_EQ(err("fetch_rss", {{"url", 3}}), "invalid args `url` for command `fetch_rss`: invalid type: integer `3`, expected a string");
}

// A slow AI server holds a feed no longer than the fetch's budget: the items answer in time, in
// the feed's language where the translation did not finish.
TEST_F(ContentCommands, FetchRssAnswersWithinItsBudgetWhenTheAiServerTrickles) {
  Site site;
  std::vector<std::string> items;
  for (int i = 0; i < 8; ++i) items.push_back(item("Title " + std::to_string(i), "http://x/" + std::to_string(i)));
  site.set("/feed", feed_response(rss(items)));
  OllamaPeer peer;
  std::atomic<int> calls{0};
  peer.on_generate([&](const Json&) {
    // Eight titles make two requests. The first is answered at once and covers titles 0 to 3; the
    // second must still be running when the budget ends.
    if (calls++ == 0) return OllamaPeer::answer("[1] DE1\n[2] DE2\n[3] DE3\n[4] DE4");
    HttpResponse slow = OllamaPeer::answer("[1] late");
    // A trickle differs from a silent server: bytes keep arriving, so a limit on idle time would
    // not end the request. Only a limit on the total time does.
    slow.trickle = std::chrono::milliseconds(1000);  // a byte a second
    return slow;
  });
  const auto budget = std::chrono::milliseconds(2000);
  auto start = std::chrono::steady_clock::now();
  auto out = content_apis::fetch_rss(site.url("/feed"), {peer.host(), "qwen2.5:1.5b"}, "de", true, budget);
  // The two extra seconds are slack for a busy machine. They are still far less than the trickled
  // answer needs at a byte a second.
  EXPECT_LT(std::chrono::steady_clock::now() - start, budget + std::chrono::seconds(2));
  ASSERT_EQ(out.size(), 8u);
  // Translation is kept group by group: the finished group shows its new titles, and the
  // unfinished one keeps the feed's own.
  for (int i = 0; i < 8; ++i)
    EXPECT_EQ(out[i].title, i < 4 ? "DE" + std::to_string(i + 1) : "Title " + std::to_string(i)) << i;
  EXPECT_EQ(peer.generate_requests().size(), 2u);
}

// Bodies whose work would grow with the square of their size: each call ends within one request's
// budget, with the error or with the first items.
TEST(FetchRss, HostileBodiesEndWithinTheBudget) {
  // Joins n pieces, each of which receives its index, so the names and addresses it builds can all
  // be distinct.
  auto repeat = [](size_t n, const std::function<std::string(size_t)>& piece) {
    std::string out;
    for (size_t i = 0; i < n; ++i) out += piece(i);
    return out;
  };
  // One item whose start tag carries 100,000 differently named attributes. The value is inserted
  // unescaped, so passing "<" makes the document malformed until it is repaired, which leads to a
  // different expected outcome than the value "v".
  auto attributes = [&](const char* value) {
    return "<rss><channel><item" + repeat(100000, [&](size_t i) { return " a" + std::to_string(i) + "=\"" + value + "\""; }) +
           "><title>T</title></item></channel></rss>";
  };
  // Builds a feed with an internal DTD subset, for the cases where a few declarations in the head
  // multiply the work for the elements after them.
  auto declared = [&](const std::string& subset, size_t items, const std::string& item) {
    return "<!DOCTYPE rss [" + subset + "]><rss><channel>" + repeat(items, [&](size_t) { return item; }) + "</channel></rss>";
  };
  // One declaration giving n attribute defaults to an element name. A parser that applies them
  // adds n attributes to every such element: 20 items with 100,000 defaults would mean two million
  // attributes from a body that spells each one once.
  auto defaults = [&](const std::string& element, size_t n) {
    return "<!ATTLIST " + element + repeat(n, [](size_t i) { return " a" + std::to_string(i) + " CDATA \"x\""; }) + ">";
  };
  // Nests 200 elements with 250 prefix declarations each, so 50,000 distinct prefixes are in scope
  // at the innermost level. The small elements placed there would each pay for the whole scope if
  // it were copied or searched for every element.
  auto scopes = [&](size_t elements) {
    std::string open, close;
    for (int d = 0; d < 200; ++d) {
      open += "<x" + repeat(250, [&](size_t i) { return " xmlns:p" + std::to_string(d) + "_" + std::to_string(i) + "=\"u\""; }) + ">";
      close += "</x>";
    }
    return "<rss><channel>" + open + repeat(elements, [](size_t) { return "<a/>"; }) + close + "</channel></rss>";
  };
  struct Case {
    const char* name;
    std::string body;
    const char* type;
    std::optional<size_t> items;  // none: the error
  } cases[] = {
      {"an element of 100,000 attributes", attributes("v"), "application/rss+xml", std::nullopt},
      {"100,000 attributes behind values that the repair escapes", attributes("<"), "application/rss+xml", 1},
      {"an element of 100,000 attributes in EBCDIC", test::encoded(attributes("v"), "IBM037"),
       "application/rss+xml; charset=ibm037", std::nullopt},
      {"an element of 100,000 attributes in UTF-7",
       "<?xml version=\"1.0\" encoding=\"UTF-7\"?>" + test::encoded(attributes("v"), "UTF-7"), "application/rss+xml",
       std::nullopt},
      {"a million elements under 50,000 namespace declarations", scopes(1000000), "application/rss+xml", std::nullopt},
      {"20 items given 100,000 attribute defaults each by the internal subset",
       declared(defaults("item", 100000), 20, "<item><title>T</title></item>"), "application/rss+xml", 20},
      {"the same in EBCDIC", test::encoded(declared(defaults("item", 100000), 20, "<item><title>T</title></item>"), "IBM037"),
       "application/rss+xml; charset=ibm037", 20},
      {"a million empty elements given 255 attribute defaults each",
       declared(defaults("x", 255), 10000, "<item><title>T</title>" + repeat(100, [](size_t) { return "<x/>"; }) + "</item>"),
       "application/rss+xml", content_apis::RSS_MAX_ITEMS},
      {"300,000 attribute-list declarations",
       declared(repeat(300000, [](size_t i) { return "<!ATTLIST e" + std::to_string(i) + " a CDATA \"x\">"; }), 1,
                "<item><title>T</title></item>"),
       "application/rss+xml", 1},
      {"a page of 100,000 distinct links",
       "<!DOCTYPE html><html><head>" + repeat(100000, [](size_t i) {
         return "<link rel=\"alternate\" type=\"application/rss+xml\" href=\"/f" + std::to_string(i) + "\">";
       }),
       "text/html", std::nullopt},
      {"a page of 300,000 links never closed", "<!DOCTYPE html>" + repeat(300000, [](size_t) { return "<link "; }), "text/html",
       std::nullopt},
      {"a feed of 100,000 items",
       "<rss><channel>" + repeat(100000, [](size_t i) { return "<item><title>t" + std::to_string(i) + "</title></item>"; }) +
           "</channel></rss>",
       "application/rss+xml", content_apis::RSS_MAX_ITEMS},
  };
  Site site;
  for (const auto& c : cases) {
    // The same path is given a new body for each case, so every case runs against one server and
    // one address.
    site.set("/hostile", HttpResponse::text(c.body, c.type));
    auto start = std::chrono::steady_clock::now();
    try {
      // Neither a language nor a configured server is given, so the time measured belongs to
      // fetching and parsing, not to translation.
      auto items = content_apis::fetch_rss(site.url("/hostile"), ollama::OllamaConfig{}, std::nullopt, false);
      // An empty optional is unequal to any number, so a case that expects the error also fails
      // here if the call returns items. The catch below checks the opposite mistake.
      EXPECT_EQ(c.items, items.size()) << c.name;
    } catch (const Error& e) {
      EXPECT_EQ(c.items, std::nullopt) << c.name;
      EXPECT_EQ(std::string(e.what()), "Could not load or parse RSS feed from " + site.url("/hostile")) << c.name;
    }
    // Checked after both outcomes: giving up with the error has to be as quick as delivering
    // items.
    EXPECT_LT(std::chrono::steady_clock::now() - start, content_apis::FETCH_TIMEOUT) << c.name;
  }
}

// A peer that holds every request until it is let go, on one or more ports of 127.0.0.1, and
// counts the requests it holds at once.
class HeldPeer {
 public:
  // Every port gets a server of its own, but they share one lock and one set of counters. held_
  // and most_ therefore describe the host as a whole, which is what the share is measured against.
  explicit HeldPeer(int ports = 1) {
    for (int i = 0; i < ports; ++i)
      servers_.push_back(std::make_unique<HttpServer>([this](const HttpRequest&) {
        std::unique_lock<std::mutex> g(lock_);
        // Counted under the lock before waiting, so most_ records the true peak. The wait gives
        // the lock up, which lets further requests come in and be counted. Once open_ is set it
        // stays set, so later requests pass straight through.
        most_ = std::max(most_, ++held_);
        open_wake_.wait(g, [this] { return open_; });
        --held_;
        return feed_response(rss({item("Held", "http://x/held")}));
      }));
  }
  // Handlers may still be waiting when a test ends, so they are released before the servers are
  // stopped.
  ~HeldPeer() { let_go(); }
  void let_go() {
    std::lock_guard<std::mutex> g(lock_);
    open_ = true;
    open_wake_.notify_all();
  }
  std::string url(const std::string& path, size_t port = 0) const { return servers_.at(port)->url(path); }
  int held() {
    std::lock_guard<std::mutex> g(lock_);
    return held_;
  }
  int most() {
    std::lock_guard<std::mutex> g(lock_);
    return most_;
  }
  // Counts the requests that have arrived so far, answered or not, whereas held counts those
  // waiting at this moment. A request still waiting on the client's side for its place appears in
  // neither.
  size_t request_count() const {
    size_t n = 0;
    for (const auto& s : servers_) n += s->request_count();
    return n;
  }

 private:
  std::mutex lock_;
  std::condition_variable open_wake_;
  bool open_ = false;
  int held_ = 0;
  int most_ = 0;
  std::vector<std::unique_ptr<HttpServer>> servers_;  // last: they stop before the rest goes
};

// A loopback address under another host name: another peer than 127.0.0.1.
std::string on_host(const std::string& url, const std::string& host) {
  const std::string loopback = "127.0.0.1";
  return url.substr(0, url.find(loopback)) + host + url.substr(url.find(loopback) + loopback.size());
}

// Kept as an int because the tests compare it with int counters and use it as a loop bound.
const int SHARE = static_cast<int>(platform::peers::REQUESTS_PER_PEER);

// A peer is a host, whatever the port or scheme: one host's ports share one share.
TEST(HttpFetch, APeerIsAHost) {
  // Scheme, port and path are dropped, letters are lower-cased, an IPv6 host keeps its brackets,
  // and a non-ASCII host takes its ASCII form. A text that is no address gives an empty peer. The
  // literal is split after "\xBC" because the "c" that follows would otherwise be read as another
  // hexadecimal digit.
  struct Case {
    const char* address;
    const char* peer;
  } cases[] = {
      {"http://127.0.0.1:8080/feed", "127.0.0.1"},
      {"https://127.0.0.1:8443/other", "127.0.0.1"},
      {"https://News.Example.ORG/rss?x=1", "news.example.org"},
      {"http://[::1]:9/", "[::1]"},
      {"http://b\xC3\xBC" "cher.example/", "xn--bcher-kva.example"},
      {"not an address", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(platform::peers::peer_of(c.address), c.peer) << c.address;
}

// A request waits for a place among its peer's requests in flight, at every hop, no longer than
// its time-out; the wait of a call in line is part of its first request's time-out.
TEST(HttpFetch, ARequestWaitsForItsPeersShareWithinItsTimeOut) {
  HeldPeer stalled;
  Site other;  // reached as "localhost"
  other.set("/moved", HttpResponse::redirect(stalled.url("/feed")));
  other.set("/feed", feed_response(rss({item("Other", "http://x/o")})));
  auto via = [&](const std::string& path) { return on_host(other.url(path), "localhost"); };
  std::vector<std::thread> holders;
  // These threads take every place the stalled peer has. What their fetches return does not
  // matter, and exceptions are swallowed because one that left a thread function would end the
  // whole process.
  for (int i = 0; i < SHARE; ++i)
    holders.emplace_back([&] {
      try {
        content_apis::fetch_bytes(stalled.url("/feed"));
      } catch (const std::exception&) {
      }
    });
  // The threads need time to connect. The cases below mean something only once the share is full,
  // so the test waits for that, but for no more than ten seconds.
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (stalled.held() < SHARE && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_EQ(stalled.held(), SHARE);

  const auto timeout = std::chrono::milliseconds(1000);
  // The expected text spells out the number 16, so it has to be changed together with
  // REQUESTS_PER_PEER.
  const std::string waited = " ms waiting behind the 16 requests in flight to 127.0.0.1";
  // In the redirect row the other server sees one request, the first hop, and the wait begins at
  // the second hop. In the last row the whole second was spent in line, so the call fails before
  // sending anything and the other server sees none.
  struct Case {
    const char* name;
    std::string url;
    std::chrono::milliseconds in_line;  // how long the call waited before it was run
    size_t other_saw;
    std::string error;  // a piece of it; empty: answered
  } cases[] = {
      {"to the stalled peer", stalled.url("/other"), {}, 0, waited},
      {"redirected to it", via("/moved"), {}, 1, waited},
      {"to another peer", via("/feed"), {}, 1, ""},
      {"to another peer after its time-out went by in line", via("/feed"), timeout, 0, "timed out after"},
  };
  for (const auto& c : cases) {
    other.server().clear_requests();
    // Tells the fetch below when its call was first put in line. It has to stay alive during the
    // fetch, and the time-out of the first request counts from the moment given here.
    platform::peers::FirstRequestSince since(platform::peers::Clock::now() - c.in_line);
    auto start = std::chrono::steady_clock::now();
    std::string error;
    try {
      content_apis::fetch_bytes(c.url, timeout);
    } catch (const Error& e) {
      error = e.what();
    }
    auto took = std::chrono::steady_clock::now() - start;
    if (c.error.empty()) {
      EXPECT_EQ(error, "") << c.name;
    } else {
      EXPECT_NE(error.find(c.error), std::string::npos) << c.name << ": " << error;
      EXPECT_LT(took, std::chrono::seconds(5)) << c.name;
      // A call that waited for a place must have used its whole time-out, not given up early. This
      // does not hold for the row whose time was already gone at the start, which may fail at
      // once.
      if (c.error == waited) EXPECT_GE(took, timeout) << c.name;
    }
    // The stalled peer must never see more than the requests that filled its share: a caller that
    // gave up waiting has not sent anything to it.
    EXPECT_EQ(stalled.request_count(), static_cast<size_t>(SHARE)) << c.name;
    EXPECT_EQ(other.server().request_count(), c.other_saw) << c.name;
  }
  // Only a call's first request counts from before the call ran.
  {
    platform::peers::FirstRequestSince since(platform::peers::Clock::now() - timeout);
    EXPECT_THROW(content_apis::fetch_bytes(via("/feed"), timeout), Error);
    EXPECT_NO_THROW(content_apis::fetch_bytes(via("/feed"), timeout));
  }
  // The peer has to be released before the threads are joined, because each of them is blocked in
  // a request that the peer is holding.
  stalled.let_go();
  for (auto& t : holders) t.join();
}

// Many calls to stalled peers: a call to another peer is answered while the stalled ones still
// hold every call they took, and a stalled host never holds more requests than its share.
TEST_F(ContentCommands, StalledPeersLeaveTheBlockingPoolToOthers) {
  Site prompt;
  prompt.set("/feed", feed_response(rss({item("Prompt", "http://x/p")})));
  // Served from this same machine, but under another host name, so its requests do not compete for
  // the stalled peer's share.
  const std::string prompt_url = on_host(prompt.url("/feed"), "localhost");
  // The last row guards against counting by port: 640 calls over 40 ports are 16 for each port, so
  // a share per port would let every one of them through at once, while a share per host admits 16
  // altogether.
  struct Case {
    const char* name;
    const char* command;
    int calls;
    int ports;
  } cases[] = {
      {"fetch_rss to one stalled peer", "fetch_rss", 520, 1},
      {"fetch_news to one stalled peer", "fetch_news", 600, 1},
      {"fetch_rss to one stalled host on 40 ports", "fetch_rss", 640, 40},
  };
  for (const auto& c : cases) {
    HeldPeer stalled(c.ports);
    // The callbacks below hold a reference to this counter. The pumping at the end of the loop
    // body, which waits until every call is answered, must therefore stay inside the counter's
    // scope.
    std::atomic<int> held_answered{0};
    for (int i = 0; i < c.calls; ++i) {
      send(c.command, feed_args(c.command, stalled.url("/feed", static_cast<size_t>(i % c.ports))), [&] { ++held_answered; });
    }
    for (const char* command : {"fetch_rss", "probe_url"}) {
      // Stays at -1 until the call is answered, then holds how many stalled calls had finished by
      // that moment. Zero proves that the answer came while they were all still pending. It is
      // shared with the callback, so a late answer does not write to a variable that has gone.
      auto held_when_answered = std::make_shared<std::atomic<int>>(-1);
      send_url(command, prompt_url, [&held_answered, held_when_answered] { *held_when_answered = held_answered.load(); });
      EXPECT_TRUE(fake.pump_until([&] { return *held_when_answered >= 0; }, 60000)) << c.name << ", " << command;
      EXPECT_EQ(*held_when_answered, 0) << c.name << ", " << command;
    }
    EXPECT_LE(stalled.most(), SHARE) << c.name;
    stalled.let_go();
    EXPECT_TRUE(fake.pump_until([&] { return held_answered == c.calls; }, 120000)) << c.name;
  }
}

// However a request reaches a peer (the address given, a redirect, a feed linked from a page, a
// news digest's feed), it counts against that peer's share.
TEST_F(ContentCommands, EveryWayToAPeerCountsAgainstItsShare) {
  HeldPeer stalled;
  const std::string target = stalled.url("/feed");
  Site other;  // reached as "localhost"
  other.set("/moved", HttpResponse::redirect(target));
  other.set("/page", HttpResponse::text("<!DOCTYPE html><html><head><link rel=\"alternate\" type=\"application/rss+xml\" href=\"" +
                                            target + "\"></head></html>",
                                        "text/html"));
  auto via = [&](const std::string& path) { return on_host(other.url(path), "localhost"); };
  // Five routes with 20 calls each make 100 calls, of which 40 go straight to the stalled peer and
  // 60 start at the other host. If one route escaped the count, the peak would rise above the
  // share.
  struct Route {
    const char* command;
    std::string url;
  } routes[] = {
      {"fetch_rss", target}, {"fetch_rss", via("/moved")}, {"fetch_rss", via("/page")},
      {"fetch_news", target}, {"fetch_news", via("/moved")},
  };
  const int per_route = 20;
  std::atomic<int> answered{0};
  for (int i = 0; i < per_route; ++i)
    for (const auto& r : routes)
      send(r.command, feed_args(r.command, r.url), [&] { ++answered; });
  // The stalled peer holds its share, and the calls through the other peer have all reached it.
  EXPECT_TRUE(fake.pump_until([&] { return stalled.held() >= SHARE && other.server().request_count() >= static_cast<size_t>(SHARE); },
                              30000));
  // The result is ignored on purpose: the condition is not expected to come true. The call only
  // gives a surplus request some time to show up before the peak is compared.
  fake.pump_until([&] { return stalled.most() > SHARE; }, 500);  // time for a request beyond the share to arrive
  EXPECT_EQ(stalled.most(), SHARE);
  stalled.let_go();
  EXPECT_TRUE(fake.pump_until([&] { return answered == per_route * static_cast<int>(std::size(routes)); }, 120000));
}

// One URL rule for every request: a space is sent percent-encoded, a host with non-ASCII letters
// in its ASCII form, whatever the process locale; the HTTP charset decides a feed's encoding.
TEST_F(ContentCommands, FetchRssAddressesAndCharsetsByTheOneRule) {
  Site site;
  site.set("/my%20feed.xml", feed_response(rss({item("Spaced", "http://x/1")})));
  // Byte 92 is a control character in strict ISO-8859-1 but a right single quotation mark in
  // windows-1252. The expected title holds U+2019, so the declared name is read as windows-1252,
  // as browsers do.
  std::string latin = rss({item("don\x92t", "http://x/2")});
  // Only the text before "?>" is replaced. The new declaration is therefore written without its
  // end, which the old one supplies.
  latin.replace(0, latin.find("?>"), "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"");
  site.set("/latin", HttpResponse::text(latin, "application/rss+xml; charset=\"iso-8859-1\""));
  const std::string port = std::to_string(site.server().port());
  for (const char* locale : {"C", "C.UTF-8"}) {
    // The locale belongs to the whole process, so a conversion that depended on it would give
    // different results in the two rounds. It is set back to "C" at the end for the tests that
    // follow.
    ASSERT_NE(std::setlocale(LC_ALL, locale), nullptr) << locale;
    site.server().clear_requests();
    EXPECT_EQ(ok("fetch_rss", {{"url", site.url("/my feed.xml")}})[0]["title"], "Spaced") << locale;
    EXPECT_EQ(ok("fetch_rss", {{"url", "http://b\xC3\xBC" "cher.localhost:" + port + "/my feed.xml"}})[0]["title"], "Spaced") << locale;
    // Read before the third fetch, so exactly two requests are on record. The first shows the
    // encoded space, the second the host name in its ASCII form.
    auto reqs = site.server().requests();
    ASSERT_EQ(reqs.size(), 2u) << locale;
    EXPECT_EQ(reqs[0].target, "/my%20feed.xml");
    EXPECT_EQ(reqs[1].headers["host"], "xn--bcher-kva.localhost:" + port) << locale;
    EXPECT_EQ(ok("fetch_rss", {{"url", site.url("/latin")}})[0]["title"], "don\xE2\x80\x99t") << locale;
  }
  std::setlocale(LC_ALL, "C");
}

// ---- news -----------------------------------------------------------------------------------

TEST(SeenStories, DuplicatesByLinkKeyAndTitleWords) {
  EXPECT_EQ(content_apis::SeenStories::link_key(" HTTPS://www.Example.org/a/?utm_source=x&id=2&&fbclid=y#f "),
            "example.org/a?id=2");
  EXPECT_EQ(content_apis::SeenStories::link_key("https://x.org/a/#frag"), "x.org/a/#frag");
  EXPECT_EQ(content_apis::SeenStories::link_key("https://x.org/a?id=1#frag"), "x.org/a?id=1#frag");
  EXPECT_EQ(content_apis::SeenStories::link_key("http://example.org/a/?ref=1"), "example.org/a");
  // "Storm hits coast towns" and "Coast towns hit by storm" share three words, which is enough;
  // "Coast storm warning issued" shares only two with its partner. The Zürich titles have just two
  // words but the same set, regardless of case and punctuation. "Go to it" has no word long enough
  // to count, so it matches nothing, and two empty links do not count as equal.
  struct Case {
    const char* link1;
    const char* title1;
    const char* link2;
    const char* title2;
    bool duplicate;
  } cases[] = {
      {"https://x.org/s", "Alpha", "http://www.x.org/s/", "Beta", true},
      {"https://x.org/s?utm_source=a&fbclid=b", "Alpha", "https://x.org/s", "Beta", true},
      {"https://x.org/s?id=1", "Alpha", "https://x.org/s?id=2", "Beta", false},
      {"https://a.org/1", "Storm hits coast towns", "https://b.org/2", "Coast towns hit by storm", true},
      {"https://a.org/1", "Storm hits coast tonight", "https://b.org/2", "Coast storm warning issued", false},
      {"https://a.org/1", "Zürich wählt", "https://b.org/2", "ZÜRICH WÄHLT!", true},
      {"https://a.org/1", "Go to it", "https://b.org/2", "Go to it", false},
      {"", "Go to it", "", "Do it now", false},
  };
  for (const auto& c : cases) {
    content_apis::SeenStories seen;
    EXPECT_TRUE(seen.admit(c.link1, c.title1));
    EXPECT_EQ(!seen.admit(c.link2, c.title2), c.duplicate) << c.title1 << " / " << c.title2;
  }
}

// The duplicate rule written out plainly, comparing each story with every admitted one.
struct PlainRule {
  // Holds admitted stories only. A dropped story leaves no trace, so it cannot cause a later one
  // to be dropped.
  std::vector<std::pair<std::string, std::vector<std::string>>> admitted;
  // Equal link keys or equal word sets decide at once, and empty ones never match. Otherwise more
  // than two common words are needed, making up at least half of the shorter title: three shared
  // words suffice against six (6 >= 6) but not against seven (6 < 7). set_intersection requires
  // both word lists to be sorted, so title_words has to return them in order.
  bool admit(const std::string& link, const std::string& title) {
    auto key = content_apis::SeenStories::link_key(link);
    auto words = content_apis::SeenStories::title_words(title);
    for (const auto& [k, w] : admitted) {
      if (!k.empty() && k == key) return false;
      if (!words.empty() && words == w) return false;
      std::vector<std::string> common;
      std::set_intersection(words.begin(), words.end(), w.begin(), w.end(), std::back_inserter(common));
      if (common.size() > 2 && 2 * common.size() >= std::min(words.size(), w.size())) return false;
    }
    admitted.emplace_back(key, words);
    return true;
  }
};

// The filter against the plain rule, over titles from a small vocabulary so that every branch of
// the rule comes up.
TEST(SeenStories, IndexedFilterAgreesWithThePlainRule) {
  // The seed is fixed so that a failure can be repeated. There are 3001 possible links for 4000
  // stories, so some links must repeat, and 61 possible words make shared title words common.
  // Titles may also be empty.
  std::mt19937 rng(11);
  std::uniform_int_distribution<int> length(0, 14), word(0, 60), link(0, 3000);
  PlainRule plain;
  content_apis::SeenStories seen;
  size_t dropped = 0;
  for (int i = 0; i < 4000; ++i) {
    std::string title;
    for (int w = length(rng); w > 0; --w) title += "wort" + std::to_string(word(rng)) + (w % 5 ? " " : " a ");
    std::string url = "https://x.example/" + std::to_string(link(rng));
    bool expected = plain.admit(url, title);
    // Both filters see the same sequence and must agree at every step. The test stops at the first
    // difference, because from then on their admitted sets differ and later results say nothing.
    ASSERT_EQ(seen.admit(url, title), expected) << i << ": " << title;
    dropped += !expected;
  }
  // Guards the test itself: more than 1000 stories must be dropped and more than 100 admitted, so
  // that agreement is not reached by always giving the same answer.
  EXPECT_GT(dropped, 1000u);
  EXPECT_LT(dropped, 3900u);
}

// Each line goes to the story the last label before it names; a label that names no story of the
// chunk drops what follows it, and lines before the first label go to no story. The texts are
// the AI's own, kept as written.
TEST(NewsSummary, AnswerReading) {
  using Texts = std::vector<std::pair<std::string, std::string>>;  // title, headline of each story
  // Text on a label's own line is ignored, markers are case-sensitive, TITEL and HEADLINE are
  // accepted spellings, and "[+3]" reads as 3. A marker with nothing printable after it leaves the
  // old text. Control characters go and white space is collapsed, but "<", ">", tags and "&amp;"
  // stay, since the answer is plain text and not HTML.
  struct Case {
    const char* name;
    const char* answer;
    size_t stories;
    Texts texts;
  } cases[] = {
      {"labels, markers and their spellings",
       "[1]\nTITLE: New one\nLEAD: Lead one\n[2] TITLE: ignored\nTitle: not a marker\nTITEL: Zwei\nHEADLINE: Lead two\n"
       "[+3]\nLEAD:\n  TITLE:   Three  ",
       3, {{"New one", "Lead one"}, {"Zwei", "Lead two"}, {"Three", "h3"}}},
      {"a label beyond the chunk, after a label the chunk has",
       "[2]\nTITLE: Second\n[7] TITLE: Hallucinated seventh\nTITLE: Hallucinated seventh\nLEAD: Nothing like this was in the feed", 1,
       {{"t1", "h1"}}},
      {"lines before the first label", "TITLE: Before any label\nLEAD: Nobody's\n[1]\nLEAD: Lead one", 2,
       {{"t1", "Lead one"}, {"t2", "h2"}}},
      {"a label beyond the chunk drops what follows it", "[1]\nTITLE: One\n[9]\nTITLE: Nine\nLEAD: Nine\n[2]\nTITLE: Two", 2,
       {{"One", "h1"}, {"Two", "h2"}}},
      {"labels that are no number", "[1]\nTITLE: One\n[x]\nTITLE: Lost\n[0]\nLEAD: Lost\n[-1]\nLEAD: Lost", 1, {{"One", "h1"}}},
      {"the AI's text as written, on one line",
       "[1]\nTITLE: Preis < 5 Euro \t heute\nLEAD: <b>Zinsen</b> > 3 &amp; mehr\x01\x7f\xc2\x85 !", 1,
       {{"Preis < 5 Euro heute", "<b>Zinsen</b> > 3 &amp; mehr !"}}},
      {"a marker with nothing after it", "[1]\nTITLE: \x02\nLEAD:   ", 1, {{"t1", "h1"}}},
  };
  for (const auto& c : cases) {
    std::vector<content_apis::SummarizedNewsItem> chunk;
    // The starting texts t1, h1 and so on make it visible which fields the answer left alone.
    for (size_t k = 1; k <= c.stories; ++k) chunk.push_back({"t" + std::to_string(k), "h" + std::to_string(k), "", ""});
    content_apis::apply_summary(c.answer, chunk);
    Texts texts;
    for (const auto& story : chunk) texts.emplace_back(story.title, story.headline);
    EXPECT_EQ(texts, c.texts) << c.name;
  }
}

TEST(NewsSummary, Prompt) {
  // The story has no text of its own, so the prompt must repeat the title as the source text. The
  // language has to be named both in the rules and again near the end of the prompt.
  std::string p = content_apis::summary_prompt({{"T", "", "l", std::nullopt}}, std::string("German (Deutsch)"));
  EXPECT_NE(p.find("[1]\nSource headline: T\nSource text: T\n\n"), std::string::npos);
  EXPECT_NE(p.find("must be written in German (Deutsch), even"), std::string::npos);
  EXPECT_TRUE(p.ends_with("Now write every TITLE and every LEAD in German (Deutsch).\n\nFormat:\n[1]\nTITLE: ...\nLEAD: ...\n"));
}

TEST_F(ContentCommands, FetchNewsMergesSortsAndDeduplicates) {
  Site a, b;
  a.set("/rss", feed_response(rss({item("Storm hits coast towns", "https://www.news.example/storm?utm_source=a", "Wed, 01 May 2024 10:00:00 GMT"),
                                   item("Older story here", "https://a.example/old", "Tue, 30 Apr 2024 10:00:00 GMT"),
                                   item("", "https://a.example/untitled"),
                                   item("Undated first", ""), item("Undated second", "")})));
  b.set("/rss", feed_response(rss({item("Coast towns hit by storm", "http://news.example/storm/", "Wed, 01 May 2024 12:30:00 GMT"),
                                   item("Newest of all things", "https://b.example/new", "Thu, 02 May 2024 08:00:00 +0200")})));
  // The blanks and doubled semicolons are deliberate: empty pieces of the list are skipped and are
  // not reported as failed feeds.
  Json out = ok("fetch_news", {{"urls", " ; " + a.url("/rss") + " ;; " + b.url("/rss") + ";" + a.url("/gone")}, {"count", 10}});
  std::vector<std::string> titles;
  for (const auto& i : out["items"]) titles.push_back(i["title"]);
  // The newest story's 08:00 +0200 is 06:00 UTC. The storm appears in both feeds, and the later
  // version, 12:30, is met first and kept. The item without a title is left out, and undated items
  // come after the dated ones.
  EXPECT_EQ(titles, (std::vector<std::string>{"Newest of all things", "Coast towns hit by storm", "Older story here", "Undated first"}));
  EXPECT_EQ(out["items"][0]["formattedDate"], "2024-05-02 06:00");
  EXPECT_EQ(out["items"][0]["headline"], "");
  EXPECT_EQ(out["items"][3]["url"], a.url("/rss"));  // no link: the feed's address; the second undated one shares it
  EXPECT_EQ(out["failed"], Json({a.url("/gone")}));

  // A count of 0 is raised to 1, so one story still comes back.
  EXPECT_EQ(ok("fetch_news", {{"urls", b.url("/rss")}, {"count", 0}})["items"].size(), 1u);
  // A failed feed is only listed as long as another one could be read. When none can, the whole
  // call is an error naming each address.
  EXPECT_EQ(err("fetch_news", {{"urls", a.url("/x") + ";" + b.url("/y")}, {"count", 5}}),
            "no feed could be read: " + a.url("/x") + ", " + b.url("/y"));
  EXPECT_EQ(err("fetch_news", {{"urls", "x"}, {"count", -1}}),
            "invalid args `count` for command `fetch_news`: invalid value: integer `-1`, expected usize");
  // A feed that reads well but holds no items is a success: both lists are empty and no error is
  // raised.
  a.set("/empty", feed_response(rss({})));
  Json empty = ok("fetch_news", {{"urls", a.url("/empty")}, {"count", 5}});
  EXPECT_EQ(empty, (Json{{"items", Json::array()}, {"failed", Json::array()}}));
}

// The digest keeps the first `count` stories that the plain rule admits, going newest first
// through two interleaved feeds full of duplicates by link and by title words, whatever comes
// after the cut.
TEST_F(ContentCommands, FetchNewsKeepsTheFirstStoriesThePlainRuleAdmits) {
  std::mt19937 rng(3);
  std::uniform_int_distribution<int> length(1, 12), word(0, 40), link(0, 400);
  std::vector<std::pair<std::string, std::string>> stories;  // newest first: link, title
  std::vector<std::string> feeds[2];
  for (int i = 0; i < 600; ++i) {
    std::string title;
    for (int w = length(rng); w > 0; --w) title += (title.empty() ? "" : " ") + ("wort" + std::to_string(word(rng)));
    std::string url = "https://x.example/" + std::to_string(link(rng));
    std::string date = feed_parser::format_utc(feed_parser::Timestamp{1714557600 - i * 60, 0}, "%a, %d %b %Y %H:%M:%S GMT");
    // Each story is a minute older than the one before, and they alternate between the feeds. The
    // digest therefore has to merge by date to arrive at the order in which they were generated.
    feeds[i % 2].push_back(item(title, url, date));
    stories.emplace_back(url, title);
  }
  Site site;
  site.set("/a", feed_response(rss(feeds[0])));
  site.set("/b", feed_response(rss(feeds[1])));
  for (int count : {1, 20, 60, 100}) {
    PlainRule plain;
    std::vector<std::string> expected;
    size_t examined = 0;
    // Replays the plain rule until enough stories are admitted. examined ends up as the position
    // of the cut, which the two checks below need.
    for (; examined < stories.size() && expected.size() < static_cast<size_t>(count); ++examined)
      if (plain.admit(stories[examined].first, stories[examined].second))
        expected.push_back(stories[examined].second + " " + stories[examined].first);
    // Goes on with the same rule past the cut. At least one more story must be admissible there,
    // or a digest that ignored the count would look correct.
    size_t admitted_after = 0;
    for (size_t i = examined; i < stories.size(); ++i) admitted_after += plain.admit(stories[i].first, stories[i].second);
    ASSERT_GT(admitted_after, 0u) << "the cut must fall before the last admitted story";
    // The first story is always admitted, so with a count of 1 there can be no duplicate before
    // the cut.
    if (count > 1) ASSERT_GT(examined, expected.size()) << "duplicates must come before the cut";
    Json out = ok("fetch_news", {{"urls", site.url("/a") + ";" + site.url("/b")}, {"count", count}});
    std::vector<std::string> shown;
    for (const auto& i : out["items"]) shown.push_back(i["title"].get<std::string>() + " " + i["url"].get<std::string>());
    EXPECT_EQ(shown, expected) << "count " << count;
  }
}

TEST_F(ContentCommands, FetchNewsSummarisesInChunksOfThree) {
  Site site;
  std::vector<std::string> items;
  // The titles share only "story" and "number", one word fewer than the duplicate rule needs, and
  // the endings of different length keep the word sets apart. The hours rise from 10 to 13, so the
  // digest begins with story 3 and the first chunk holds stories 3, 2 and 1.
  for (int i = 0; i < 4; ++i)
    items.push_back(item("Story number " + std::to_string(i) + " unique" + std::string(i + 1, 'x'), "https://s.example/" + std::to_string(i),
                         "Wed, 01 May 2024 1" + std::to_string(i) + ":00:00 GMT"));
  site.set("/rss", feed_response(rss(items)));
  OllamaPeer peer;
  int calls = 0;
  peer.on_generate([&](const Json&) {
    // The second call carries the second chunk, story 0 alone. Its failure must not cost the
    // digest that story or undo the first chunk.
    if (++calls == 2) return HttpResponse::status_only(500, "Internal Server Error");
    return OllamaPeer::answer("[1]\nTITLE: Rewritten\nLEAD: A lead.\n[3]\nTITLE: Rewritten\n");
  });
  ok("ollama_set_config", {{"host", peer.host()}, {"model", "qwen2.5:1.5b"}});
  Json out = ok("fetch_news", {{"urls", site.url("/rss")}, {"count", 4}, {"targetLang", "fr"}});
  auto reqs = peer.generate_requests();
  ASSERT_EQ(reqs.size(), 2u);
  EXPECT_EQ(reqs[0]["options"]["num_predict"], 300);
  EXPECT_NE(reqs[0]["prompt"].get<std::string>().find("French (Français)"), std::string::npos);
  // Chunk one: items 1 and 3 both became "Rewritten"; the second pass keeps the first of them.
  ASSERT_EQ(out["items"].size(), 3u);
  EXPECT_EQ(out["items"][0]["title"], "Rewritten");
  EXPECT_EQ(out["items"][0]["headline"], "A lead.");
  EXPECT_EQ(out["items"][1]["headline"], out["items"][1]["title"]);  // no summary: the title
  // Chunk two failed: its item keeps its title, with the title as lead.
  EXPECT_EQ(out["items"][2]["title"], "Story number 0 uniquex");
  EXPECT_EQ(out["items"][2]["headline"], "Story number 0 uniquex");
}

// The AI server's answer names stories by their number in the chunk: a number the chunk does not
// have rewrites none of them, and what it rewrites is shown as the AI wrote it.
TEST_F(ContentCommands, FetchNewsRewritesOnlyTheStoriesTheAnswerNames) {
  Site a, b;
  const std::string story = item("Real story from the feed", "https://s.example/real", "Wed, 01 May 2024 10:00:00 GMT") +
                            "<description>The real lead.</description>";
  a.set("/rss", feed_response(rss({story})));
  b.set("/rss", feed_response(rss({story})));  // the same story: one is kept
  OllamaPeer peer;
  ok("ollama_set_config", {{"host", peer.host()}, {"model", "qwen2.5:1.5b"}});
  // The story as the feed gives it, with the description as its lead. This is the expected result
  // whenever the answer names no story of the chunk.
  const Json real = {{"title", "Real story from the feed"}, {"headline", "The real lead."},
                     {"formattedDate", "2024-05-01 10:00"}, {"url", "https://s.example/real"}};
  // Both feeds carry the same story, so after duplicates are dropped the chunk has a single place.
  // Labels 2 and 7 therefore name nothing, and only an answer labelled 1 changes the text.
  struct Case {
    const char* answer;
    Json item;
  } cases[] = {
      {"[2]\nTITLE: Second\n[7] TITLE: Hallucinated seventh\nTITLE: Hallucinated seventh\nLEAD: Nothing like this was in the feed",
       real},
      {"TITLE: Before any label\nLEAD: Nothing like this was in the feed", real},
      {"[1]\nTITLE: Preis < 5 Euro <b>heute</b>\nLEAD: Zinsen > 3 Prozent",
       {{"title", "Preis < 5 Euro <b>heute</b>"}, {"headline", "Zinsen > 3 Prozent"},
        {"formattedDate", "2024-05-01 10:00"}, {"url", "https://s.example/real"}}},
  };
  for (const auto& c : cases) {
    peer.on_generate([answer = std::string(c.answer)](const Json&) { return OllamaPeer::answer(answer); });
    Json out = ok("fetch_news", {{"urls", a.url("/rss") + ";" + b.url("/rss")}, {"count", 5}});
    EXPECT_EQ(out["items"], Json::array({c.item})) << c.answer;
  }
}

// A translation is the AI's plain text, shown as it comes: nothing after a "<" is lost.
TEST_F(ContentCommands, FetchRssKeepsTranslationsAsTheAiWroteThem) {
  Site site;
  site.set("/feed", feed_response(rss({item("Price below 5 euros today", "http://x/1") + "<description>Rates above 3 per cent</description>"})));
  OllamaPeer peer;
  // The control character is removed and the two blanks after "&amp;" become one, but the tags and
  // the reference itself stay. Cleaning this like HTML would cut the title off at its "<".
  peer.on_generate([](const Json&) {
    return OllamaPeer::answer("[1] Preis < 5 Euro heute\n[2] Zinsen > 3 Prozent <b>fett</b>\x07 &amp;  mehr");
  });
  ok("ollama_set_config", {{"host", peer.host()}, {"model", "qwen2.5:1.5b"}});
  Json out = ok("fetch_rss", {{"url", site.url("/feed")}, {"targetLang", "de"}});
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0]["title"], "Preis < 5 Euro heute");
  EXPECT_EQ(out[0]["summary"], "Zinsen > 3 Prozent <b>fett</b> &amp; mehr");
}

// ---- records ----------------------------------------------------------------------------------

// Every record the content commands answer with writes its members in this order.
TEST(Records, KeepTheirMemberOrder) {
  using Keys = std::vector<std::string>;
  // Lists the keys in the order the record gives them when iterated, so comparing the lists checks
  // the order of members as well as their presence.
  auto keys = [](const Json& record) {
    Keys out;
    for (const auto& [key, value] : record.items()) out.push_back(key);
    return out;
  };
  EXPECT_EQ(keys(content_apis::RssItem{}.to_json()), (Keys{"title", "summary", "link", "published", "thumbnail"}));
  content_apis::NewsResponse news;
  // One default entry is added because an empty list would leave no inner record whose keys could
  // be checked.
  news.items.emplace_back();
  Json n = news.to_json();
  EXPECT_EQ(keys(n), (Keys{"items", "failed"}));
  EXPECT_EQ(keys(n["items"][0]), (Keys{"title", "headline", "formattedDate", "url"}));
  content_apis::WeatherResponse weather;
  weather.daily.emplace_back();
  Json w = weather.to_json();
  EXPECT_EQ(keys(w), (Keys{"location", "current", "daily"}));
  EXPECT_EQ(keys(w["current"]), (Keys{"temperature", "humidity", "apparent_temperature", "weather_code", "is_day",
                                      "wind_speed", "wind_direction", "precipitation"}));
  EXPECT_EQ(keys(w["daily"][0]), (Keys{"date", "weather_code", "temp_max", "temp_min", "precipitation_sum",
                                       "precipitation_probability", "wind_speed_max"}));
  EXPECT_EQ(keys(ollama::OllamaStatus{}.to_json()), (Keys{"reachable", "baseUrl", "model", "models", "error", "modelAvailable"}));
}

// ---- weather ----------------------------------------------------------------------------------

class WeatherPeer {
 public:
  // The environment variable directs the weather client to this server, so the server must be
  // running before its address is published. The caches belong to the process and are cleared here
  // and again at the end; otherwise one test could be served another's answer.
  WeatherPeer()
      : server_([this](const HttpRequest& r) { return answer(r); }) {
    setenv("VELMORANT_OPEN_METEO_BASE", server_.base().c_str(), 1);
    content_apis::clear_weather_caches();
  }
  ~WeatherPeer() {
    unsetenv("VELMORANT_OPEN_METEO_BASE");
    content_apis::clear_weather_caches();
  }
  // Two values are unusual on purpose: the current weather code is written as 3.0, and the list of
  // daily maxima is one entry shorter than the list of days. Tests may replace this text and the
  // place search text, but only between commands, since the handler reads them without a lock.
  std::string forecast = R"({"latitude":46.94,"current":{"time":"2024-05-01T14:00","temperature_2m":17.3,
      "relative_humidity_2m":55,"apparent_temperature":16.1,"is_day":1,"precipitation":0,"weather_code":3.0,
      "wind_speed_10m":9.4,"wind_direction_10m":250},
      "daily":{"time":["2024-05-01","2024-05-02","2024-05-03"],"weather_code":[3,61,2],
      "temperature_2m_max":[18.2,15.0],"temperature_2m_min":[7.1,8.4,6],"precipitation_sum":[0,4.2,0.1],
      "precipitation_probability_max":[10,80,20],"wind_speed_10m_max":[12.5,20.1,9]}})";
  std::string geocode = R"({"results":[{"name":"Bern","latitude":46.94809,"longitude":7.44744,"country":"Switzerland"}]})";
  std::vector<HttpRequest> requests() const { return server_.requests(); }
  void stop_answering() { down_ = true; }

 private:
  // Chooses by path without the query, so every city receives the same place. Whether the right
  // query was sent is checked by the tests from the recorded targets.
  HttpResponse answer(const HttpRequest& r) {
    if (down_) return HttpResponse::status_only(503, "Service Unavailable");
    if (r.path == "/v1/search") return HttpResponse::text(geocode, "application/json");
    if (r.path == "/v1/forecast") return HttpResponse::text(forecast, "application/json");
    return HttpResponse::status_only(404, "Not Found");
  }
  std::atomic<bool> down_{false};
  HttpServer server_;
};

TEST_F(ContentCommands, FetchWeatherReadsBothServicesAndCaches) {
  WeatherPeer peer;
  Json w = ok("fetch_weather", {{"city", "Bern"}});
  EXPECT_EQ(w["location"], "Bern");
  // The code 3.0 is not written as an integer and is read as 0, whereas is_day 1 becomes true.
  EXPECT_EQ(w["current"], (Json{{"temperature", 17.3}, {"humidity", 55}, {"apparent_temperature", 16.1},
                                {"weather_code", 0}, {"is_day", true}, {"wind_speed", 9.4},
                                {"wind_direction", 250}, {"precipitation", 0.0}}));
  ASSERT_EQ(w["daily"].size(), 3u);
  // The third day has no maximum in the forecast, so temp_max falls back to 0.0, while the other
  // fields of that day are still read from their own lists.
  EXPECT_EQ(w["daily"][2], (Json{{"date", "2024-05-03"}, {"weather_code", 2}, {"temp_max", 0.0}, {"temp_min", 6.0},
                                 {"precipitation_sum", 0.1}, {"precipitation_probability", 20}, {"wind_speed_max", 9.0}}));
  auto reqs = peer.requests();
  ASSERT_EQ(reqs.size(), 2u);
  // The coordinates in the forecast request are those of the place search, 46.94809, not the
  // rounded 46.94 that the forecast itself reports.
  EXPECT_EQ(reqs[0].target, "/v1/search?name=Bern&count=1&language=en&format=json");
  EXPECT_EQ(reqs[1].target,
            "/v1/forecast?latitude=46.94809&longitude=7.44744&current=temperature_2m,relative_humidity_2m,"
            "apparent_temperature,is_day,precipitation,weather_code,wind_speed_10m,wind_direction_10m&daily=weather_code,"
            "temperature_2m_max,temperature_2m_min,precipitation_sum,precipitation_probability_max,wind_speed_10m_max"
            "&timezone=auto");

  // The cache ignores case and surrounding blanks, so this spelling finds both stored answers and
  // the number of requests stays at two.
  ok("fetch_weather", {{"city", " BERN "}});
  EXPECT_EQ(peer.requests().size(), 2u);  // both answers cached

  // From here on the server answers 503. Bern must still be answered from what was stored, while a
  // city never asked for before has nothing to fall back on and reports the status.
  peer.stop_answering();
  content_apis::GeoLocation stale = content_apis::geocode_city("bern");
  EXPECT_EQ(stale.name, "Bern");
  EXPECT_EQ(ok("fetch_weather", {{"city", "Bern"}})["location"], "Bern");
  std::string never = err("fetch_weather", {{"city", "Zürich"}});
  EXPECT_NE(never.find("503"), std::string::npos) << never;
  EXPECT_EQ(peer.requests().back().target, "/v1/search?name=Z%C3%BCrich&count=1&language=en&format=json");
}

TEST_F(ContentCommands, FetchWeatherErrors) {
  WeatherPeer peer;
  peer.geocode = R"({"results":[]})";
  EXPECT_EQ(err("fetch_weather", {{"city", "Nowhere"}}), "No results found");
  peer.geocode = R"({"generationtime_ms":0.5})";
  EXPECT_EQ(err("fetch_weather", {{"city", "Nowhere2"}}), "No results found");
  // An answer that is not JSON is said in words, without the reader's message.
  int place = 0;
  // Each body is tried with a city name not used before, so no case can be influenced by an answer
  // to an earlier one.
  for (const char* body : {"<html>", "", "{\"results\":[", "\xff\xfe"}) {
    peer.geocode = body;
    EXPECT_EQ(err("fetch_weather", {{"city", "Unread" + std::to_string(++place)}}),
              "The weather service answered something unreadable (place search)")
        << body;
  }
  // The place search now succeeds, so the error has to come from the forecast step and name it.
  // The same city can be used for each body because a failed forecast is not remembered.
  peer.geocode = R"({"results":[{"name":"Garbled","latitude":1,"longitude":2}]})";
  for (const char* body : {"<html>", "[1,", "garbage"}) {
    peer.forecast = body;
    EXPECT_EQ(err("fetch_weather", {{"city", "Garbled"}}), "The weather service answered something unreadable (forecast)")
        << body;
  }
  // A place without coordinates is taken as 0, 0, which shows in the forecast address checked
  // below. The forecast has every daily list except the precipitation probability, and the error
  // names exactly that one.
  peer.geocode = R"({"results":[{"name":"Null Island"}]})";
  peer.forecast = R"({"current":{},"daily":{"time":[],"weather_code":[],"temperature_2m_max":[],"temperature_2m_min":[],
      "precipitation_sum":[],"wind_speed_10m_max":[]}})";
  EXPECT_EQ(err("fetch_weather", {{"city", "Null"}}), "Missing p_prob");
  EXPECT_EQ(peer.requests().back().target.substr(0, 36), "/v1/forecast?latitude=0&longitude=0&");
  // The current block is looked for before the daily one. Here it is missing and is reported
  // first; in the next case it is present, though only as a number, so the missing daily block is
  // reported.
  peer.forecast = R"({"daily":{}})";
  EXPECT_EQ(err("fetch_weather", {{"city", "Null"}}), "Missing current");
  peer.forecast = R"({"current":5})";
  EXPECT_EQ(err("fetch_weather", {{"city", "Null"}}), "Missing daily");
}

TEST(WeatherText, CoordinatesAndNames) {
  // Whole numbers lose their decimal part and fractions keep just the digits they need, so 47.0
  // goes into the address as "47" and 46.94809 is not padded or rounded.
  EXPECT_EQ(content_apis::coordinate_text(47.0), "47");
  EXPECT_EQ(content_apis::coordinate_text(8.0), "8");
  EXPECT_EQ(content_apis::coordinate_text(-0.1), "-0.1");
  EXPECT_EQ(content_apis::coordinate_text(46.94809), "46.94809");
  // A blank becomes "%20" and not "+". Letters outside ASCII are encoded byte by byte from UTF-8,
  // so "ü" gives "%C3%BC", while the hyphen, full stop, underscore and tilde stay as they are.
  EXPECT_EQ(content_apis::percent_encode(" bern "), "%20bern%20");
  EXPECT_EQ(content_apis::percent_encode("Zürich-a.b_c~"), "Z%C3%BCrich-a.b_c~");
}

}  // namespace
}  // namespace velmorant
