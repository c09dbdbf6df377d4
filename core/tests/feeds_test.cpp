// The feed parser: the public feedparser corpus as a table (fields this program reads), and the
// broken feeds found in the wild.
#include <curl/curl.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <set>

#include "content_apis/rss.h"
#include "content_apis/text_clean.h"
#include "feed_parser/feed.h"
#include "lib/error.h"
#include "lib/unicode.h"
#include "support/encodings.h"
#include "support/local_files.h"

namespace velmorant {
namespace {

namespace fs = std::filesystem;
using feed_parser::Entry;
using feed_parser::Feed;

// Tests the feed parser against a corpus and against documents written in place. The corpus test
// takes the Expect line of an XML file, turns its known clauses into pairs of our text and the
// expected text through checks_for(), and compares them. Files named in differs_on_purpose() have
// to differ and the rest have to match, so both directions are guarded. The FeedParser tests cover
// damaged markup, encodings, limits on attributes and memory, document type subsets, links, JSON
// feeds and dates. The corpus directory comes from an environment variable if set, otherwise from
// a path relative to the tests.
fs::path corpus_dir() {
  // A variable that is set but empty counts as set. It gives an empty path, and the directory
  // check in the corpus test then fails.
  if (const char* env = std::getenv("VELMORANT_FEED_CORPUS")) return env;
  return fs::path(VELMORANT_TESTS_DIR) / "../../../shared/testdata/feeds/feedparser";
}

// A Python string literal ('...', "...", """...""") with its backslash escapes.
std::string python_string(const std::string& lit) {
  std::string body;
  // Triple quotes are tested first, since such a literal also begins with a single quote
  // character. For """a""" the length is 7, so one character is taken from position 3.
  if (lit.rfind("\"\"\"", 0) == 0)
    body = lit.substr(3, lit.size() - 6);
  else
    body = lit.substr(1, lit.size() - 2);
  std::string out;
  for (size_t i = 0; i < body.size(); ++i) {
    // A backslash at the very end has nothing to escape and is kept as it is; reading on would run
    // past the body.
    if (body[i] != '\\' || i + 1 == body.size()) {
      out += body[i];
      continue;
    }
    char e = body[++i];
    switch (e) {
      case 'n': out += '\n'; break;
      case 't': out += '\t'; break;
      case 'r': out += '\r'; break;
      case 'x':
        // In a Python text literal \xe9 names the code point U+00E9, not a byte, so it is appended
        // as UTF-8 and becomes two bytes. Moving i by 2 skips the digits; the loop's own step then
        // leaves the last of them.
        unicode::append(out, static_cast<char32_t>(std::stoul(body.substr(i + 1, 2), nullptr, 16)));
        i += 2;
        break;
      case 'u':
        unicode::append(out, static_cast<char32_t>(std::stoul(body.substr(i + 1, 4), nullptr, 16)));
        i += 4;
        break;
      // Covers escaped quotes and the escaped backslash, by keeping the character and dropping the
      // backslash before it.
      default: out += e;
    }
  }
  return out;
}

// A missing field gets a marker of its own, so that it cannot pass for an empty one.
std::string clean(const std::optional<std::string>& s) { return s ? content_apis::clean_html(*s) : "<none>"; }

// Puts the contents of the media objects into one list in document order, because the corpus
// numbers enclosures across the whole entry.
std::vector<feed_parser::MediaContent> all_contents(const Entry& e) {
  std::vector<feed_parser::MediaContent> out;
  for (const auto& m : e.media)
    for (const auto& c : m.contents) out.push_back(c);
  return out;
}

// Uses the same zero-padded layout that checks_for() builds from the corpus numbers, so that dates
// can be compared as text.
std::string date_tuple(const std::optional<feed_parser::Timestamp>& t) {
  if (!t) return "<none>";
  return feed_parser::format_utc(*t, "%Y,%m,%d,%H,%M,%S");
}

// One checked clause of an Expect line: what we hold and what the corpus expects, both as the
// text a caller sees.
struct Check {
  std::string what, ours, expected;
};

// The triple-quoted form must stay first: otherwise """a""" would match as the empty string "".
// The outer parentheses are the one capturing group, so appending this text adds exactly one
// group, numbered after those of the pattern in front: 3 in text_re, 4 in encl_re, 2 in thumb_re.
const std::string STR = R"(("""(?:[^"\\]|\\.|"(?!""))*"""|'(?:[^'\\]|\\.)*'|"(?:[^"\\]|\\.)*"))";

// Runs one pattern after another over the line, so the checks come out grouped by kind and not in
// the order written. Clauses that fit no pattern are passed over, and a line without a known
// clause gives an empty list, which the caller skips.
std::vector<Check> checks_for(const std::string& expect, const Feed& feed) {
  std::vector<Check> out;
  // An index past the end gives null, which the text and date checks report as "<no entry>", a
  // mismatch instead of a read out of range.
  auto entry = [&](size_t i) -> const Entry* { return i < feed.entries.size() ? &feed.entries[i] : nullptr; };
  // Static, because compiling a regex is slow and this function runs once for each corpus file
  // with an Expect line. Entry numbers are read as one digit.
  static const std::regex text_re(R"(entries\[(\d)\]\['(title|summary|description|title_detail|summary_detail|content|link)'\](?:\[0\])?(?:\['value'\])?\s*==\s*)" + STR);
  static const std::regex date_re(R"(entries\[(\d)\]\['(published_parsed|updated_parsed)'\]\s*==\s*\((\d+), (\d+), (\d+), (\d+), (\d+), (\d+))");
  static const std::regex encl_re(R"(entries\[(\d)\]\['enclosures'\]\[(\d)\]\['(href|url|type)'\]\s*==\s*)" + STR);
  static const std::regex encl_dict_re(R"(entries\[(\d)\]\['enclosures'\]\[(\d)\]\s*==\s*\{([^}]*)\})");
  static const std::regex thumb_re(R"(entries\[(\d)\]\['media_thumbnail'\]\[0\]\['url'\]\s*==\s*)" + STR);

  for (std::sregex_iterator it(expect.begin(), expect.end(), text_re), end; it != end; ++it) {
    const auto& m = *it;
    std::string field = m[2];
    // Only the value forms: the _detail and content checks must name ['value'].
    std::string whole = m[0];
    if ((field.ends_with("_detail") || field == "content") && whole.find("['value']") == std::string::npos) continue;
    const Entry* e = entry(std::stoul(m[1]));
    std::string ours = "<no entry>";
    if (e) {
      if (field == "title" || field == "title_detail") ours = clean(e->title);
      else if (field == "content") ours = clean(e->content);
      else if (field == "link") ours = e->links.empty() ? "<none>" : e->links.front();
      else ours = clean(e->summary ? e->summary : e->content);
    }
    std::string expected = python_string(m[3]);
    // Both sides go through the same cleaner, so texts count as equal when they read alike after
    // cleaning. Links are left alone: they must match exactly.
    if (field != "link") expected = content_apis::clean_html(expected);
    out.push_back({field, ours, expected});
  }
  for (std::sregex_iterator it(expect.begin(), expect.end(), date_re), end; it != end; ++it) {
    const auto& m = *it;
    const Entry* e = entry(std::stoul(m[1]));
    std::string field = m[2];
    char buf[64];
    // Pads the numbers as date_tuple() does: (2004, 1, 5, 0, 0, 0) becomes "2004,01,05,00,00,00".
    // Any change to one layout has to be made in the other.
    std::snprintf(buf, sizeof buf, "%04d,%02d,%02d,%02d,%02d,%02d", std::stoi(m[3]), std::stoi(m[4]), std::stoi(m[5]),
                  std::stoi(m[6]), std::stoi(m[7]), std::stoi(m[8]));
    out.push_back({field, e ? date_tuple(field == "published_parsed" ? e->published : e->updated) : "<no entry>", buf});
  }
  // Shared by the two enclosure patterns, whose groups 1 and 2 are both the entry and the
  // enclosure number. The keys href and url both read the content's URL.
  auto enclosure = [&](const std::smatch& m, const std::string& key) -> std::string {
    const Entry* e = entry(std::stoul(m[1]));
    if (!e) return "<no entry>";
    auto contents = all_contents(*e);
    size_t k = std::stoul(m[2]);
    if (k >= contents.size()) return "<none>";
    const auto& v = key == "type" ? contents[k].content_type : contents[k].url;
    return v.value_or("<none>");
  };
  for (std::sregex_iterator it(expect.begin(), expect.end(), encl_re), end; it != end; ++it)
    out.push_back({"enclosure", enclosure(*it, (*it)[3]), python_string((*it)[4])});
  for (std::sregex_iterator it(expect.begin(), expect.end(), encl_dict_re), end; it != end; ++it) {
    // The copy has to have a name: the iterators below point into this string and would dangle if
    // it were a temporary.
    std::string dict = (*it)[3];
    static const std::regex pair_re(R"('(href|type)':\s*)" + STR);
    // Takes href and type from the dictionary; other keys in it give no check.
    for (std::sregex_iterator p(dict.begin(), dict.end(), pair_re), pend; p != pend; ++p)
      out.push_back({"enclosure", enclosure(*it, (*p)[1]), python_string((*p)[2])});
  }
  // The corpus asks for thumbnail 0 of the entry, so the first media object that has a thumbnail
  // supplies it and the search ends there.
  for (std::sregex_iterator it(expect.begin(), expect.end(), thumb_re), end; it != end; ++it) {
    const Entry* e = entry(std::stoul((*it)[1]));
    std::string ours = "<none>";
    if (e)
      for (const auto& m : e->media)
        if (!m.thumbnails.empty()) {
          ours = m.thumbnails.front();
          break;
        }
    out.push_back({"thumbnail", ours, python_string((*it)[2])});
  }
  return out;
}

// Cases where this parser answers otherwise on purpose, and why.
const std::map<std::string, std::string>& differs_on_purpose() {
  // Keys are paths relative to the corpus directory, as the test computes them. The reasons are
  // printed when a listed file starts to match.
  static const std::map<std::string, std::string> cases = {
      {"atom/entry_title_text_plain_brackets.xml", "plain text keeps its brackets as text: \"<blink>\" is shown"},
      {"atom10/entry_title_text_plain_brackets.xml", "plain text keeps its brackets as text: \"<blink>\" is shown"},
      {"atom10/entry_content_text_plain_brackets.xml", "plain text keeps its brackets as text: \"<blink>\" is shown"},
      {"rss/item_summary_and_description.xml", "RSS has no summary element: description is the summary"},
      {"rss/item_description_and_summary.xml", "RSS has no summary element: it is not taken as content"},
      {"rss/item_description_not_a_doctype.xml", "the cleaner takes \"<!'\" for the start of a tag"},
      {"atom10/entry_title_base64.xml", "a title is a text construct: of another type than text, html or xhtml, it is text"},
      {"atom10/entry_title_base64_2.xml", "a title is a text construct: of another type than text, html or xhtml, it is text"},
      {"atom10/entry_summary_base64.xml", "a summary is a text construct: of another type than text, html or xhtml, it is text"},
      {"atom10/entry_summary_base64_2.xml", "a summary is a text construct: of another type than text, html or xhtml, it is text"},
      {"atom10/entry_content_base64.xml", "content of a type that is neither text nor markup is no body"},
      {"atom10/entry_content_base64_2.xml", "content of a type that is neither text nor markup is no body"},
  };
  return cases;
}

TEST(FeedCorpus, FieldsWeReadMatchTheCorpus) {
  fs::path dir = corpus_dir();
  // Without this stop a missing corpus would surface as an exception from the directory walk and
  // not as a message naming the path.
  ASSERT_TRUE(fs::is_directory(dir)) << "feed corpus missing at " << dir;
  size_t cases = 0, clauses = 0;
  std::set<std::string> differing;
  for (const auto& f : fs::recursive_directory_iterator(dir)) {
    if (!f.is_regular_file() || f.path().extension() != ".xml") continue;
    std::string body = test::slurp(f.path());
    std::smatch m;
    static const std::regex expect_re(R"(Expect:\s*(.*))");
    // The dot does not match a line end, so the capture is the rest of the line after "Expect:".
    // Files without one are passed over.
    if (!std::regex_search(body, m, expect_re)) continue;
    std::string expect = m[1];
    std::string rel = fs::relative(f.path(), dir).string();
    Feed feed;
    try {
      feed = feed_parser::parse(body, "http://www.example.com/");
    } catch (const std::exception& e) {
      // A document the parser refuses is treated as a feed with no entries. Its clauses then fail
      // as mismatches under the file's name, and the walk goes on to the next file.
      feed = Feed{};
    }
    auto checks = checks_for(expect, feed);
    if (checks.empty()) continue;
    ++cases;
    bool ok = true;
    for (const auto& c : checks) {
      ++clauses;
      if (c.ours != c.expected) ok = false;
    }
    bool expected_to_differ = differs_on_purpose().count(rel) > 0;
    // Recorded for listed and unlisted files alike, because the loop after the walk looks up the
    // listed ones here.
    if (!ok) differing.insert(rel);
    if (!ok && !expected_to_differ)
      for (const auto& c : checks)
        EXPECT_EQ(c.ours, c.expected) << rel << " (" << c.what << "): " << expect;
  }
  // Catches entries that have gone stale: a listed file that matches now, or is no longer in the
  // corpus, is missing from the set and fails.
  for (const auto& [rel, why] : differs_on_purpose())
    EXPECT_TRUE(differing.count(rel)) << rel << " is listed as differing (" << why << ") but matches now";
  // If the patterns stopped matching, files would be skipped in silence and the test would pass
  // with nothing compared. This floor makes that visible.
  EXPECT_GT(cases, 150u);
  std::cout << "[ corpus ] " << cases << " cases, " << clauses << " clauses, " << differing.size()
            << " differ on purpose\n";
  for (const auto& rel : differing) std::cout << "[ corpus ] differs: " << rel << "\n";
}

// ---- broken feeds from the wild ----------------------------------------------------------

Entry only_entry(const std::string& body) {
  // The count is checked with EXPECT because a fatal gtest assertion cannot be used in a function
  // that returns a value. The empty Entry lets the caller carry on and report its own mismatches.
  Feed f = feed_parser::parse(body);
  EXPECT_EQ(f.entries.size(), 1u);
  return f.entries.empty() ? Entry{} : f.entries[0];
}

TEST(FeedParser, BrokenMarkupKeepsTheRestOfTheDocument) {
  // The title is the text after cleaning, which can be shorter than what was parsed: the lone "<"
  // row expects "3". In the mislabelled row the bytes are read as windows-1252, so 0xFC becomes
  // "ü" and 0x93 an opening quote.
  struct Case {
    const char* name;
    std::string body;
    std::string title;
    std::string link;
  } cases[] = {
      {"bare ampersands", "<rss><channel><item><title>AT&T &amp; more &eacute;</title><link>http://x/?a=1&b=2</link></item></channel></rss>",
       "AT&T & more \xC3\xA9", "http://x/?a=1&b=2"},
      {"undeclared entity", "<rss><channel><item><title>&bogus; caf&eacute;&nbsp;x</title><link>http://x/</link></item></channel></rss>",
       "&bogus; caf\xC3\xA9 x", "http://x/"},
      {"truncated document", "<rss><channel><item><title>One <b>bold</b></title><link>http://x/1</link></item></chan",
       "One bold", "http://x/1"},
      {"lone lower-than", "<rss><channel><item><title>3 &lt; 4 and 5 < 6</title><link>http://x/</link></item></channel></rss>",
       "3", "http://x/"},
      {"latin-1 declared as utf-8",
       "<?xml version=\"1.0\" encoding=\"utf-8\"?><rss><channel><item><title>Z\xFCrich \x93quoted\x94</title><link>http://x/</link></item></channel></rss>",
       "Z\xC3\xBCrich \xE2\x80\x9Cquoted\xE2\x80\x9D", "http://x/"},
      {"utf-8 declared as latin-1",
       "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><rss><channel><item><title>Z\xC3\xBCrich</title><link>http://x/</link></item></channel></rss>",
       "Z\xC3\xBCrich", "http://x/"},
      {"undeclared media prefix",
       "<rss><channel><item><title>T</title><link>http://x/</link><media:thumbnail url=\"http://x/t.jpg\"/></item></channel></rss>",
       "T", "http://x/"},
      {"empty character references", "<rss><channel><item><title>&#; &#x; &#65;</title><link>http://x/</link></item></channel></rss>",
       "&#; &#x; A", "http://x/"},
  };
  for (const auto& c : cases) {
    Entry e = only_entry(c.body);
    EXPECT_EQ(content_apis::clean_html(e.title.value_or("")), c.title) << c.name;
    ASSERT_FALSE(e.links.empty()) << c.name;
    EXPECT_EQ(e.links[0], c.link) << c.name;
  }
  // Index 6 is the row with the undeclared media prefix, and index 3 below is the lone "<". Both
  // depend on the table's order: a row added above them shifts the numbers.
  EXPECT_EQ(only_entry(cases[6].body).media.at(0).thumbnails.at(0), "http://x/t.jpg");
  // The parser keeps the text; it is the cleaner that reads a lone "<" as the start of a tag.
  EXPECT_EQ(only_entry(cases[3].body).title, "3 < 4 and 5 < 6");
}

// Gives the cleaned titles in feed order, with an empty string for an entry that has none, so that
// the list is as long as the feed.
std::vector<std::string> titles(const Feed& f) {
  std::vector<std::string> out;
  for (const auto& e : f.entries) out.push_back(content_apis::clean_html(e.title.value_or("")));
  return out;
}

// Items are read as the parser closes them; items of nested channels count, items inside items
// do not, and an item whose end never came is read all the same.
TEST(FeedParser, ItemsOfNestedChannelsAndOfADocumentCutShort) {
  Feed f = feed_parser::parse(
      "<rss><channel><item><title>A</title></item>\n<channel><item><title>B</title><item><title>inner</title></item>"
      "</item></channel>\n<item><title>C</title><description>x</description></item>\n<item><title>Cut</title><link>http://x/");
  EXPECT_EQ(titles(f), (std::vector<std::string>{"A", "B", "C", "Cut"}));
  EXPECT_EQ(f.entries.at(3).links, std::vector<std::string>{"http://x/"});
  // An Atom entry inside some other element does not count, unlike an RSS item in a nested
  // channel. The last entry and the feed have no end tag, yet "2" is read.
  Feed atom = feed_parser::parse("<feed xmlns='http://www.w3.org/2005/Atom'><entry><title>1</title></entry><x><entry>"
                                 "<title>nested</title></entry></x><entry><title>2</title>");
  EXPECT_EQ(titles(atom), (std::vector<std::string>{"1", "2"}));
}

// Labels the Encoding Standard reads as windows-1252, in the XML declaration or as the HTTP
// charset (which counts first); text that is valid UTF-8 stays UTF-8 whatever its label.
TEST(FeedParser, LatinLabelsReadAsWindows1252) {
  // The expected UTF-8 for the windows-1252 bytes used below: 0x92 is the apostrophe, 0x93 and
  // 0x94 the quotes, 0xE9 "é" and 0x80 the euro sign. In true ISO-8859-1 0x80 to 0x9F would be
  // control characters.
  const std::string quotes = "don\xE2\x80\x99t \xE2\x80\x9Cx\xE2\x80\x9D \xC3\xA9\xE2\x82\xAC";
  auto body = [](const std::string& label, const std::string& title) {
    std::string decl = label.empty() ? "" : "<?xml version=\"1.0\" encoding=\"" + label + "\"?>";
    return decl + "<rss><channel><item><title>" + title + "</title></item></channel></rss>";
  };
  // The last two rows mark the edges of the rule. Bytes 0x81 and 0x8D, which have no character in
  // windows-1252, become the code points of the same number. And iso-8859-15 keeps its own table:
  // 0xA4 is the euro sign there, but the currency sign in windows-1252.
  struct Case {
    std::string declared, charset, title, expected;
  } cases[] = {
      {"ISO-8859-1", "", "don\x92t \x93x\x94 \xE9\x80", quotes},
      {"latin1", "", "don\x92t \x93x\x94 \xE9\x80", quotes},
      {"us-ascii", "", "don\x92t \x93x\x94 \xE9\x80", quotes},
      {"windows-1252", "", "don\x92t \x93x\x94 \xE9\x80", quotes},
      {"", "iso-8859-1", "don\x92t \x93x\x94 \xE9\x80", quotes},
      {"utf-8", "iso-8859-1", "don\x92t \x93x\x94 \xE9\x80", quotes},
      {"ISO-8859-1", "utf-8", "don\x92t \x93x\x94 \xE9\x80", quotes},
      {"ISO-8859-1", "iso-8859-1", quotes, quotes},
      {"ISO-8859-1", "utf-8", quotes, quotes},
      {"", "", "\x81\x8D", "\xC2\x81\xC2\x8D"},
      {"iso-8859-15", "", "\xA4", "\xE2\x82\xAC"},
  };
  for (const auto& c : cases) {
    Feed f = feed_parser::parse(body(c.declared, c.title), "", c.charset);
    ASSERT_EQ(f.entries.size(), 1u) << c.declared << "/" << c.charset;
    EXPECT_EQ(f.entries[0].title, c.expected) << c.declared << "/" << c.charset;
  }
}

// An element of more attributes, or more namespace declarations in scope, than any feed carries
// would cost the XML parser the square of their number: such a document is no feed, in whatever
// encoding it comes. The bound counts the scopes in force: a self-closing element's ends with it.
TEST(FeedParser, TooManyAttributesOrNamespacesMakeNoFeed) {
  // Numbers the attributes so that their names differ. The values contain ">" and "=", so a count
  // that ended the tag at the first ">" or took an "=" inside quotes for an attribute would come
  // out wrong.
  auto tag = [](const char* name, size_t n, const std::string& attribute) {
    std::string out = std::string("<") + name;
    for (size_t i = 0; i < n; ++i) out += " " + attribute + std::to_string(i) + "=\"v>=" + std::to_string(i) + "\"";
    return out + ">";
  };
  auto with = [&](size_t n, const std::string& attribute) {
    return "<rss><channel>" + tag("item", n, attribute) + "<title>T</title></item></channel></rss>";
  };
  auto defaults = [](size_t n, const std::string& attribute) {
    std::string out;
    for (size_t i = 0; i < n; ++i) out += " " + attribute + std::to_string(i) + " CDATA \"v\"";
    return out;
  };
  // Writes the byte order mark and then a zero byte after every character, which is right for
  // ASCII input alone. The braces matter: they make a string of two characters, where parentheses
  // would mean a repeat count.
  auto utf16le = [](const std::string& ascii) {
    std::string out = "\xFF\xFE";
    for (char c : ascii) out += std::string{c, '\0'};
    return out;
  };
  auto ebcdic = [](const std::string& text) { return test::encoded(text, "IBM037"); };
  // The declaration as it stands, the rest in UTF-7, whose encoder writes "<", "=" and quotes in Base64.
  auto utf7 = [](const std::string& text) {
    return "<?xml version=\"1.0\" encoding=\"UTF-7\"?>" + test::encoded(text, "UTF-7");
  };
  // Passed through ebcdic() together with the document, so the parser has to recognise the
  // encoding before it can read the name in it.
  const std::string ebcdic_declaration = "<?xml version=\"1.0\" encoding=\"IBM037\"?>";
  // With 300 declarations in the document, more than the bound of 256, but one in force at a time,
  // the feed must still be read.
  std::string thumbnails = "<rss><channel>";
  for (int i = 0; i < 300; ++i)
    thumbnails += "<item><title>T</title><media:thumbnail xmlns:media=\"http://search.yahoo.com/mrss/\" url=\"http://x/" +
                  std::to_string(i) + ".jpg\"/></item>";
  thumbnails += "</channel></rss>";
  // Has to agree with the parser's own limit. Rows at 256 and 257 test it from both sides, so a
  // change of the limit shows up here.
  const size_t bound = 256;
  // The two rows with x and y show how scopes add up. Nested, 200 and 200 declarations make 400 in
  // force, beyond 256; one after the other, the number stays at 200 and the item is read.
  struct Case {
    const char* name;
    std::string body;
    size_t entries;  // 0: no feed
    std::string charset = "";
  } cases[] = {
      {"at the bound, quoted '>' and '=' inside the values", with(bound, "a"), 1},
      {"one more", with(bound + 1, "a"), 0},
      {"namespace declarations", with(bound + 1, "xmlns:p"), 0},
      {"UTF-16 at the bound", utf16le(with(bound, "a")), 1},
      {"UTF-16, one more", utf16le(with(bound + 1, "a")), 0},
      {"EBCDIC by the HTTP charset, at the bound", ebcdic(with(bound, "a")), 1, "ibm037"},
      {"EBCDIC by the HTTP charset, one more", ebcdic(with(bound + 1, "a")), 0, "ibm037"},
      {"EBCDIC by its declaration, at the bound", ebcdic(ebcdic_declaration + with(bound, "a")), 1},
      {"EBCDIC by its declaration, one more", ebcdic(ebcdic_declaration + with(bound + 1, "a")), 0},
      {"UTF-7 at the bound", utf7(with(bound, "a")), 1},
      {"UTF-7, one more", utf7(with(bound + 1, "a")), 0},
      {"namespaces in scope beyond the bound",
       "<rss><channel>" + tag("x", 200, "xmlns:p") + tag("y", 200, "xmlns:q") + "</y></x><item><title>T</title></item></channel></rss>",
       0},
      {"as many, one scope after the other",
       "<rss><channel>" + tag("x", 200, "xmlns:p") + "</x>" + tag("y", 200, "xmlns:q") + "</y><item><title>T</title></item></channel></rss>",
       1},
      {"300 items, each declaring a namespace on a self-closing element", thumbnails, 300},
      {"in a comment and in CDATA", "<rss><channel><!--" + tag("x", bound + 1, "a") + "--><item><title><![CDATA[" +
                                         tag("x", bound + 1, "a") + "]]></title></item></channel></rss>", 1},
      // The declarations of the internal subset are not read: their defaults are added to no element.
      {"an internal subset declaring a namespace, an attribute and an entity",
       "<!DOCTYPE rss [<!ATTLIST rss xmlns:dc CDATA \"http://purl.org/dc/elements/1.1/\" version CDATA \"2.0\">"
       "<!ENTITY copy \"(c)\">]>" + with(1, "a"),
       1},
      {"defaults declared for the item beyond the bound, namespaces among them",
       "<!DOCTYPE rss [<!ATTLIST item" + defaults(bound + 1, "a") + defaults(bound + 1, "xmlns:p") + ">]>" + with(1, "a"), 1},
  };
  for (const auto& c : cases) {
    // Stays 0 when the parser throws Error, which is what 0 means in the table. Any other
    // exception type is not caught and fails the test.
    size_t read = 0;
    try {
      read = feed_parser::parse(c.body, "", c.charset).entries.size();
    } catch (const Error&) {
    }
    EXPECT_EQ(read, c.entries) << c.name;
  }
}

// Atom titles and summaries are text constructs: text, HTML or XHTML, a type of any other name read
// as text. Content may be of any media type; one that is neither text nor markup is Base64, a
// picture or a document, and no body for the item.
TEST(FeedParser, AtomTextOfOtherTypesIsTextAndBinaryContentNoBody) {
  const std::string png = "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg==";
  auto atom = [](const std::string& entry) { return "<feed xmlns='http://www.w3.org/2005/Atom'><entry>" + entry + "</entry></feed>"; };
  // Declares the atom prefix on the root so that a row can place an atom:content element inside an
  // RSS item.
  auto rss = [](const std::string& item) {
    return "<rss xmlns:atom='http://www.w3.org/2005/Atom'><channel><item>" + item + "</item></channel></rss>";
  };
  // Fields left out at the end of a row are empty optionals, so the row demands their absence. The
  // summary row expects its text still escaped, "Rates &lt;up&gt;", while HTML content comes out
  // as markup, "<p>Body</p>".
  struct Case {
    const char* name;
    std::string body;
    std::optional<std::string> title, summary, content;
  } cases[] = {
      {"a title of another type", atom("<title type='application/x-custom'>Breaking news</title>"), "Breaking news"},
      {"a summary of another type", atom("<title>T</title><summary type='application/x-custom'>Rates &lt;up&gt;</summary>"), "T",
       "Rates &lt;up&gt;"},
      {"picture content", atom("<title>T</title><content type='image/png'>" + png + "</content>"), "T"},
      {"picture content in an RSS item", rss("<title>T</title><atom:content type='image/png'>" + png + "</atom:content>"), "T"},
      {"content of a text type", atom("<title>T</title><content type='text/csv'>a,b</content>"), "T", std::nullopt, "a,b"},
      {"content of a markup type", atom("<title>T</title><content type='application/rss+xml'><b>x</b></content>"), "T",
       std::nullopt, "<b>x</b>"},
      {"HTML content", atom("<title>T</title><content type='html'>&lt;p&gt;Body&lt;/p&gt;</content>"), "T", std::nullopt,
       "<p>Body</p>"},
  };
  for (const auto& c : cases) {
    Entry e = only_entry(c.body);
    // Whole optionals are compared, so an empty string in place of a missing field would fail.
    EXPECT_EQ(e.title, c.title) << c.name;
    EXPECT_EQ(e.summary, c.summary) << c.name;
    EXPECT_EQ(e.content, c.content) << c.name;
  }
}

// A parse holds at most a multiple of its body, and 48 MiB for any body of a few MiB: a dense
// document whose tree or values would take more is no feed, and says so. Items and their
// attributes are freed as they are read, so that the same markup spread over many items reads
// whole.
TEST(FeedParser, DocumentsThatWouldHoldMoreThanAParseMayAreNoFeed) {
  auto repeat = [](size_t n, const std::string& piece) {
    std::string out;
    out.reserve(n * piece.size());
    for (size_t i = 0; i < n; ++i) out += piece;
    return out;
  };
  // 255 attributes stay just under the bound on attributes per element, so a refusal in these rows
  // must come from the memory limit.
  std::string attributes;
  for (int i = 0; i < 255; ++i) attributes += " a" + std::to_string(i) + "=\"\"";
  const std::string dense = "<x" + attributes + "/>";
  const std::string json_feed = R"({"version":"https://jsonfeed.org/version/1.1","items":[)";
  // Rows with the same elements come in pairs: 1,000 of them inside one item, about 255,000
  // attributes held at once, are refused, but spread over 1,000 items they are read. The JSON rows
  // end with one extra item after the repeated ones, because the last may not carry a comma; that
  // is why 50,000 gives 50,001.
  struct Case {
    const char* name;
    std::string body;
    size_t entries;  // 0: refused
  } cases[] = {
      {"1,000 elements of 255 attributes in one item",
       "<rss><channel><item><title>T</title>" + repeat(1000, dense) + "</item></channel></rss>", 0},
      {"the same elements, each in an item of its own",
       "<rss><channel>" + repeat(1000, "<item><title>T</title>" + dense + "</item>") + "</channel></rss>", 1000},
      {"1,000 items of 255 attributes each",
       "<rss><channel>" + repeat(1000, "<item" + attributes + "><title>T</title></item>") + "</channel></rss>", 1000},
      {"half a million empty elements", "<rss><channel><item><title>T</title>" + repeat(500000, "<a/>") + "</item></channel></rss>", 0},
      {"a JSON Feed of half a million empty items", json_feed + repeat(500000, "{},") + "{}]}", 0},
      {"a JSON Feed of 50,000 items", json_feed + repeat(50000, R"({"title":"t"},)") + R"({"title":"t"}]})", 50001},
  };
  for (const auto& c : cases) {
    if (c.entries) {
      EXPECT_EQ(feed_parser::parse(c.body).entries.size(), c.entries) << c.name;
      continue;
    }
    try {
      feed_parser::parse(c.body);
      // Reached when parse() returned without throwing, which is the failure these rows look for.
      ADD_FAILURE() << c.name << ": read";
    } catch (const Error& e) {
      EXPECT_EQ(std::string(e.what()), "unable to parse feed: reading it would take more than 48 MiB") << c.name;
    }
  }
}

TEST(FeedParser, EntitiesNeverExpandFromTheDocument) {
  // Expanded, a would be 10 letters, b 100 and c 1,000, growing tenfold per level, and x would
  // pull in a local file. The title must keep both references as they were written.
  std::string laughs = "<?xml version=\"1.0\"?><!DOCTYPE rss [<!ENTITY a \"aaaaaaaaaa\">"
                       "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\"><!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">"
                       "<!ENTITY x SYSTEM \"file:///etc/passwd\">]>"
                       "<rss><channel><item><title>&c;&x;ok</title></item></channel></rss>";
  Entry e = only_entry(laughs);
  EXPECT_EQ(content_apis::clean_html(e.title.value_or("")), "&c;&x;ok");
}

// A document with an internal subset is read without it, where libxml2 reads the subset: a "]"
// in its literals, comments and processing instructions does not end it.
TEST(FeedParser, TheInternalSubsetIsNotRead) {
  const std::string feed = "<rss><channel><item><title>Real</title></item></channel></rss>";
  // Follows each "]>" that does not end the subset. A parser that stopped too early would come
  // upon this feed and report "Fake".
  const std::string fake = "<rss><channel><item><title>Fake</title></item></channel></rss>";
  // If this default were applied, item elements would fall into the namespace urn:other.
  const std::string declaration = "<!ATTLIST item xmlns CDATA \"urn:other\">";
  // The byte order mark of GB18030, which libxml2 would skip.
  const std::string gb18030 = "\x84\x31\x95\x33" + test::encoded("<!DOCTYPE rss [" + declaration + "]>" + feed, "GB18030");
  struct Case {
    const char* name;
    std::string body;
    std::optional<std::string> title;  // none: no feed
    std::string charset = "";
  } cases[] = {
      {"a declaration", "<!DOCTYPE rss [" + declaration + "]>" + feed, "Real"},
      {"after a declaration, comments and a processing instruction",
       "<?xml version=\"1.0\"?><!-- a --><?pi x?>\n<!DOCTYPE rss SYSTEM \"rss[.dtd\" [" + declaration + "]>" + feed, "Real"},
      {"\"]>\" in a literal, a comment and a processing instruction",
       "<!DOCTYPE rss [<!ENTITY a \"]>" + fake + "\"><!ENTITY b '\"]>" + fake + "'><!-- ]>" + fake + " --><?pi ]>" + fake +
           "?>" + declaration + "]>" + feed,
       "Real"},
      {"a character libxml2 skips before the subset", "<!DOCTYPE rss x[" + declaration + "]>" + feed, "Real"},
      {"the subset right after the declaration's end", "<!DOCTYPE rss>[" + declaration + "]>" + feed, "Real"},
      {"behind a byte order mark in GB18030", gb18030, "Real", "gb18030"},
      {"a subset never closed", "<!DOCTYPE rss [" + declaration + feed, std::nullopt},
  };
  for (const auto& c : cases) {
    std::optional<std::string> title;
    try {
      Feed f = feed_parser::parse(c.body, "", c.charset);
      // A feed with some other number of entries yields a text such as "0 entries", so the failure
      // shows the count. An empty optional is left to mean that the parser threw.
      title = f.entries.size() == 1 ? f.entries[0].title.value_or("") : std::to_string(f.entries.size()) + " entries";
    } catch (const Error&) {
    }
    EXPECT_EQ(title, c.title) << c.name;
  }
}

TEST(FeedParser, AtomLinksPutTheAlternateFirstAndResolveRelativeOnes) {
  // The enclosure stands first in the document and the plain link second, so the order expected
  // below cannot come from document order. A link without rel counts as the alternate in Atom.
  Feed f = feed_parser::parse(
      "<feed xmlns='http://www.w3.org/2005/Atom' xml:base='http://site.example/news/'><entry>"
      "<link rel='enclosure' type='image/png' href='pic.png'/><link href='story/1'/>"
      "<content type='xhtml'><div xmlns='http://www.w3.org/1999/xhtml'><p>Hi <img src='http://i/x.jpg'/></p></div></content>"
      "<updated>2024-05-01T14:05:09.25Z</updated></entry></feed>");
  ASSERT_EQ(f.entries.size(), 1u);
  const Entry& e = f.entries[0];
  ASSERT_EQ(e.links.size(), 2u);
  EXPECT_EQ(e.links[0], "http://site.example/news/story/1");
  // The enclosure's address is kept among the links and resolved against xml:base as well; its
  // type is found in the entry's media.
  EXPECT_EQ(e.links[1], "http://site.example/news/pic.png");
  EXPECT_EQ(e.media.at(0).contents.at(0).content_type, "image/png");
  // Content does not stand in for a missing summary.
  EXPECT_FALSE(e.summary);
  EXPECT_EQ(content_apis::clean_html(*e.content), "Hi");
  // The fraction .25 is printed with three digits; the Dates test has one of six digits that is
  // printed in full.
  EXPECT_EQ(feed_parser::format_rfc3339(*e.updated), "2024-05-01T14:05:09.250+00:00");
}

TEST(FeedParser, JsonFeedItems) {
  Feed f = feed_parser::parse(R"({"version":"https://jsonfeed.org/version/1.1","items":[
      {"id":"1","url":"https://x/1","title":"A < B","content_html":"<p>Body <img src=\"https://x/p.jpg\"></p>",
       "date_published":"2024-01-02T03:04:05+02:00","image":"https://x/i.jpg",
       "attachments":[{"url":"https://x/a.mp3","mime_type":"audio/mpeg"}]},
      {"id":"2","content_text":"plain & simple"}, 5]})");
  // The bare 5 at the end of the list is no object and is left out without making the feed fail.
  ASSERT_EQ(f.entries.size(), 2u);
  EXPECT_EQ(content_apis::clean_html(*f.entries[0].title), "A < B");
  EXPECT_EQ(f.entries[0].links.at(0), "https://x/1");
  // Times are given in UTC: 03:04:05 at +02:00 is 01:04:05.
  EXPECT_EQ(feed_parser::format_rfc3339(*f.entries[0].published), "2024-01-02T01:04:05+00:00");
  // The item's image comes first in the media as a thumbnail, and its attachments follow as
  // contents.
  EXPECT_EQ(f.entries[0].media.at(0).thumbnails.at(0), "https://x/i.jpg");
  EXPECT_EQ(f.entries[0].media.at(1).contents.at(0).content_type, "audio/mpeg");
  EXPECT_EQ(content_apis::clean_html(*f.entries[1].content), "plain & simple");
  // An items list alone does not make a JSON Feed; without its version the document is refused.
  EXPECT_THROW(feed_parser::parse(R"({"items":[]})"), Error);
}

TEST(FeedParser, NonFeedsFail) {
  for (const char* body : {"", "<html><body>page</body></html>", "just text", "<?xml version='1.0'?><note/>", "{oops"})
    EXPECT_THROW(feed_parser::parse(body), Error) << body;
  // A channel without items is still a feed: it gives no entries and no error.
  EXPECT_EQ(feed_parser::parse("<rss><channel></channel></rss>").entries.size(), 0u);
}

TEST(FeedParser, Dates) {
  // Results are in UTC, so zones can move the day: 19:48 EST is five hours behind and becomes
  // 00:48 on the 2nd. A date without a time counts as midnight, and 30 February in the ISO form is
  // no date.
  struct Case {
    const char* text;
    const char* rfc3339;  // nullptr: no date
  } cases[] = {
      {"Thu, 01 Jan 2004 19:48:21 GMT", "2004-01-01T19:48:21+00:00"},
      {"Thu, 01 Jan 2004 19:48:21 +0200", "2004-01-01T17:48:21+00:00"},
      {"01 Jan 2004 19:48 EST", "2004-01-02T00:48:00+00:00"},
      {"2003-12-31T10:14:55Z", "2003-12-31T10:14:55+00:00"},
      {"2003-12-31T10:14:55.123456-08:00", "2003-12-31T18:14:55.123456+00:00"},
      {"2003-12-31", "2003-12-31T00:00:00+00:00"},
      {"  2003-12-31 10:14 ", "2003-12-31T10:14:00+00:00"},
      {"2003-02-30T10:14:55Z", nullptr},
      {"yesterday-ish", nullptr},
      {"", nullptr},
  };
  for (const auto& c : cases) {
    auto t = feed_parser::parse_date(c.text);
    if (!c.rfc3339) {
      EXPECT_FALSE(t) << c.text;
    } else {
      ASSERT_TRUE(t) << c.text;
      EXPECT_EQ(feed_parser::format_rfc3339(*t), c.rfc3339) << c.text;
    }
  }
  // The usual RFC 822 form is read here, as libcurl reads it.
  for (const char* text : {"Wed, 01 May 2024 14:05:00 GMT", "wed, 1 may 2024 14:05:00 gmt", "01 May 2024 14:05 +0200",
                           "Sat, 31 Feb 2024 23:59:60 -0130", "Mon, 29 Feb 2021 00:00:00 UT", "Tue, 02 Jan 1900 00:00:00 Z",
                           "Fri, 31 Dec 9999 23:59:59 UTC", "Sun, 07 Apr 2024 08:00:00 +1400", "Sun, 07 Apr 2024 08:00:00 +1430",
                           "Sun, 07 Apr 2024 08:00:00 +0060", "Xyz, 07 Apr 2024 08:00:00 GMT", "07 Apr 2024 8:00:00 GMT"}) {
    // libcurl's answer is the expected value, so odd rows such as 31 February, second 60 or the
    // offset +0060 need no figures written here. It returns -1 for a text it cannot read, which
    // must match an empty result from parse_date().
    time_t expected = curl_getdate(text, nullptr);
    auto t = feed_parser::parse_date(text);
    ASSERT_EQ(t.has_value(), expected != -1) << text;
    if (t) EXPECT_EQ(t->seconds, expected) << text;
  }
}

}  // namespace
}  // namespace velmorant
