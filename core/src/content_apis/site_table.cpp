/*
 * Builds the fixed list of news hosts and their feed addresses once and hands out the same list on
 * every call. The main_feed helper fills in the routes of hosts with a single feed, while hosts
 * with section feeds spell theirs out.
 */
#include "content_apis/site_table.h"

namespace velmorant::content_apis {
namespace {

// The three routes hold views of the same characters, not copies, so the argument must outlive the
// table. String literals do; a view of a temporary string would dangle.
std::vector<SiteRoute> main_feed(std::string_view feed) { return {{"", feed}, {"/rss", feed}, {"/news", feed}}; }

}  // namespace

// Public news sites. Most entries map the bare host, "/rss" and "/news" to the site's main feed;
// the Swiss broadcaster also maps "/feed" and has section feeds, the business site a markets feed.
const std::vector<SiteEntry>& site_table() {
  // Built on the first call; the language makes concurrent first callers wait until it is
  // complete. Being const, it can then be read from several threads without a lock.
  static const std::vector<SiteEntry> table = {
      {"bbc.co.uk", main_feed("https://feeds.bbci.co.uk/news/rss.xml")},
      {"bbc.com", main_feed("https://feeds.bbci.co.uk/news/rss.xml")},
      {"tagesschau.de", main_feed("https://www.tagesschau.de/xml/rss2/")},
      {"spiegel.de", main_feed("https://www.spiegel.de/schlagzeilen/index.rss")},
      {"zeit.de", main_feed("https://newsfeed.zeit.de/index")},
      {"orf.at", main_feed("https://rss.orf.at/news.xml")},
      {"theguardian.com", main_feed("https://www.theguardian.com/world/rss")},
      {"nytimes.com", main_feed("https://rss.nytimes.com/services/xml/rss/nyt/HomePage.xml")},
      {"npr.org", main_feed("https://feeds.npr.org/1001/rss.xml")},
      {"aljazeera.com", main_feed("https://www.aljazeera.com/xml/rss/all.xml")},
      {"lemonde.fr", main_feed("https://www.lemonde.fr/rss/une.xml")},
      {"nos.nl", main_feed("https://feeds.nos.nl/nosnieuwsalgemeen")},
      {"cbc.ca", main_feed("https://www.cbc.ca/webfeed/rss/rss-topstories")},
      {"srf.ch",
       {{"", "https://www.srf.ch/news/bnf/rss/1646"},
        {"/rss", "https://www.srf.ch/news/bnf/rss/1646"},
        {"/news", "https://www.srf.ch/news/bnf/rss/1646"},
        {"/feed", "https://www.srf.ch/news/bnf/rss/1646"},
        {"/sport", "https://www.srf.ch/sport/bnf/rss/718"},
        {"/kultur", "https://www.srf.ch/kultur/bnf/rss/454"}}},
      {"cnbc.com",
       {{"", "https://www.cnbc.com/id/100003114/device/rss/rss.html"},
        {"/rss", "https://www.cnbc.com/id/100003114/device/rss/rss.html"},
        {"/news", "https://www.cnbc.com/id/100003114/device/rss/rss.html"},
        {"/markets", "https://www.cnbc.com/id/20910258/device/rss/rss.html"}}},
  };
  // The reference stays valid until the program's static objects are destroyed, so callers may
  // keep pointers to entries.
  return table;
}

}  // namespace velmorant::content_apis
