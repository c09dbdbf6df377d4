// The two public broadcasters' news feeds that a news widget reads when it names none of its
// own. The core falls back to the same pair when fetch_news gets no address.
export const builtInNewsFeeds =
  'https://feeds.bbci.co.uk/news/world/rss.xml; https://rss.dw.com/rdf/rss-en-world';
