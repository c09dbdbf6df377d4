// RSS 0.9x/1.0/2.0 and Atom 0.3/1.0 on libxml2 in recover mode.
//
// Safety: the parser never loads anything from the network or disk (no DTD loading, no
// external entities), and entity declarations inside the document are ignored, so neither
// external entities nor entity expansion bombs take effect. References to HTML's named
// entities (&nbsp; and friends, common in feeds that never declare them) resolve through
// libxml2's HTML entity table.
#include <libxml/HTMLparser.h>
#include <libxml/entities.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/uri.h>
#include <openssl/evp.h>

#include <cctype>
#include <map>
#include <memory>
#include <mutex>

#include "content_apis/unicode.h"
#include "feed_parser/formats.h"
#include "lib/text.h"

namespace velmorant::feed_parser::detail {
namespace {

// ---- libxml2 set-up -------------------------------------------------------------------------

// An HTML named entity, handed to libxml2 as if it were predefined: its text is inlined.
struct HtmlEntity {
  std::string name;
  std::string text;
  xmlEntity entity{};
};

xmlEntityPtr html_entity(const xmlChar* name) {
  static std::mutex lock;
  static std::map<std::string, std::unique_ptr<HtmlEntity>> known;
  const htmlEntityDesc* desc = htmlEntityLookup(name);
  if (!desc) return nullptr;
  std::lock_guard<std::mutex> g(lock);
  auto& slot = known[desc->name];
  if (!slot) {
    slot = std::make_unique<HtmlEntity>();
    slot->name = desc->name;
    content_apis::unicode::append(slot->text, desc->value);
    xmlEntity& e = slot->entity;
    e.type = XML_ENTITY_DECL;
    e.name = reinterpret_cast<const xmlChar*>(slot->name.c_str());
    e.content = reinterpret_cast<xmlChar*>(slot->text.data());
    e.length = static_cast<int>(slot->text.size());
    e.etype = XML_INTERNAL_PREDEFINED_ENTITY;
  }
  return &slot->entity;
}

xmlEntityPtr get_entity(void*, const xmlChar* name) {
  if (xmlEntityPtr e = xmlGetPredefinedEntity(name)) return e;
  return html_entity(name);
}

void ignore_entity_decl(void*, const xmlChar*, int, const xmlChar*, const xmlChar*, xmlChar*) {}

void init_libxml() {
  static std::once_flag once;
  std::call_once(once, [] { xmlInitParser(); });
}

struct DocDeleter {
  void operator()(xmlDoc* d) const { xmlFreeDoc(d); }
};
using DocPtr = std::unique_ptr<xmlDoc, DocDeleter>;

struct ReadResult {
  DocPtr doc;
  bool well_formed = false;
};

ReadResult read_doc(std::string_view body, const std::string& base_url, const char* force_encoding) {
  init_libxml();
  std::unique_ptr<xmlParserCtxt, decltype(&xmlFreeParserCtxt)> ctxt(xmlNewParserCtxt(), xmlFreeParserCtxt);
  if (!ctxt || body.size() > static_cast<size_t>(INT32_MAX)) return {};
  ctxt->sax->getEntity = get_entity;
  ctxt->sax->entityDecl = ignore_entity_decl;
  int options = XML_PARSE_RECOVER | XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_NOCDATA;
  if (force_encoding) options |= XML_PARSE_IGNORE_ENC;
  xmlDoc* doc = xmlCtxtReadMemory(ctxt.get(), body.data(), static_cast<int>(body.size()),
                                  base_url.empty() ? nullptr : base_url.c_str(), force_encoding, options);
  return {DocPtr(doc), ctxt->wellFormed != 0};
}

// ---- markup repair --------------------------------------------------------------------------

bool name_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
         c == '.' || c == ':';
}

// True when the text at s[i] (an "&") is a reference the parser can resolve.
bool resolvable_reference(std::string_view s, size_t i) {
  size_t j = i + 1;
  if (j < s.size() && s[j] == '#') {
    ++j;
    bool hex = j < s.size() && (s[j] == 'x' || s[j] == 'X');
    if (hex) ++j;
    size_t start = j;
    while (j < s.size() && (hex ? std::isxdigit(static_cast<unsigned char>(s[j])) : std::isdigit(static_cast<unsigned char>(s[j]))))
      ++j;
    return j > start && j < s.size() && s[j] == ';';
  }
  size_t start = j;
  while (j < s.size() && j - start < 32 && name_char(s[j])) ++j;
  if (j == start || j >= s.size() || s[j] != ';') return false;
  std::string name(s.substr(start, j - start));
  auto* xml_name = reinterpret_cast<const xmlChar*>(name.c_str());
  return xmlGetPredefinedEntity(xml_name) != nullptr || htmlEntityLookup(xml_name) != nullptr;
}

bool starts_markup(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '/' || c == '!' || c == '?' || c == '_' ||
         c == ':' || static_cast<unsigned char>(c) >= 0x80;
}

// Feeds in the wild carry bare ampersands ("AT&T", unescaped query strings), references to
// entities nobody declared, and lone "<" in text. Each breaks the rest of the document for an
// XML parser; this escapes them, leaving CDATA sections and comments as they are.
std::string repair_markup(std::string_view s) {
  std::string out;
  out.reserve(s.size() + s.size() / 16);
  size_t i = 0;
  while (i < s.size()) {
    char c = s[i];
    if (c == '<' && s.substr(i, 9) == "<![CDATA[") {
      size_t end = s.find("]]>", i + 9);
      end = end == std::string_view::npos ? s.size() : end + 3;
      out.append(s.substr(i, end - i));
      i = end;
    } else if (c == '<' && s.substr(i, 4) == "<!--") {
      size_t end = s.find("-->", i + 4);
      end = end == std::string_view::npos ? s.size() : end + 3;
      out.append(s.substr(i, end - i));
      i = end;
    } else if (c == '<') {
      out += (i + 1 < s.size() && starts_markup(s[i + 1])) ? "<" : "&lt;";
      ++i;
    } else if (c == '&') {
      out += resolvable_reference(s, i) ? "&" : "&amp;";
      ++i;
    } else {
      out += c;
      ++i;
    }
  }
  return out;
}

// ---- encodings ------------------------------------------------------------------------------

std::string declared_encoding(std::string_view body) {
  std::string_view head = body.substr(0, 256);
  if (head.substr(0, 5) != "<?xml") return "";
  size_t end = head.find("?>");
  size_t pos = head.find("encoding");
  if (pos == std::string_view::npos || (end != std::string_view::npos && pos > end)) return "";
  pos = head.find_first_of("\"'", pos);
  if (pos == std::string_view::npos) return "";
  size_t close = head.find(head[pos], pos + 1);
  if (close == std::string_view::npos) return "";
  return content_apis::unicode::to_lower(head.substr(pos + 1, close - pos - 1));
}

bool single_byte(const std::string& enc) {
  return enc == "iso-8859-1" || enc == "latin1" || enc == "latin-1" || enc == "us-ascii" || enc == "ascii" ||
         enc == "windows-1252" || enc == "cp1252" || enc == "iso-8859-15";
}

// Bytes that are no UTF-8 read as Windows-1252 (Latin-1 where that has no character).
std::string repair_utf8(std::string_view body) {
  static const char16_t cp1252[32] = {0x20AC, 0x81,   0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                      0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x8D,   0x017D, 0x8F,
                                      0x90,   0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                      0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x9D,   0x017E, 0x0178};
  std::string out;
  out.reserve(body.size() + body.size() / 8);
  size_t i = 0;
  while (i < body.size()) {
    size_t start = i;
    char32_t cp = content_apis::unicode::next(body, i);
    if (cp != 0xFFFD || body.substr(start, i - start) == "\xEF\xBF\xBD") {
      out.append(body.substr(start, i - start));
      continue;
    }
    for (size_t k = start; k < i; ++k) {
      unsigned char b = static_cast<unsigned char>(body[k]);
      content_apis::unicode::append(out, b >= 0x80 && b < 0xA0 ? cp1252[b - 0x80] : b);
    }
  }
  return out;
}

// Reads the document, mending wrongly declared encodings; a document that is not well-formed
// is read once more after the markup repair.
DocPtr read_lenient(std::string_view body, const std::string& base_url) {
  bool utf16 = body.size() >= 2 && (body[0] == '\0' || body[1] == '\0' || body.substr(0, 2) == "\xFE\xFF" ||
                                    body.substr(0, 2) == "\xFF\xFE");
  if (utf16) return read_doc(body, base_url, nullptr).doc;
  std::string declared = declared_encoding(body);
  std::string mended;
  const char* force = nullptr;
  if (!text::is_valid_utf8(body)) {
    if (declared.empty() || declared == "utf-8" || declared == "utf8") {
      mended = repair_utf8(body);
      body = mended;
      force = "UTF-8";
    }
  } else if (single_byte(declared)) {
    for (char c : body)
      if (static_cast<unsigned char>(c) >= 0x80) {
        force = "UTF-8";
        break;
      }
  }
  ReadResult first = read_doc(body, base_url, force);
  if (first.well_formed) return std::move(first.doc);
  std::string repaired = repair_markup(body);
  if (repaired == body) return std::move(first.doc);
  ReadResult second = read_doc(repaired, base_url, force);
  return second.doc ? std::move(second.doc) : std::move(first.doc);
}

// ---- names ----------------------------------------------------------------------------------

enum class Ns { None, Atom, Atom03, Rss, Content, Dc, Dcterms, Media, Xhtml, Rdf, Other };

Ns ns_from_href(std::string_view href) {
  if (href == "http://www.w3.org/2005/Atom") return Ns::Atom;
  if (href == "http://purl.org/atom/ns#") return Ns::Atom03;
  if (href == "http://purl.org/rss/1.0/" || href == "http://my.netscape.com/rdf/simple/0.9/" ||
      href == "http://backend.userland.com/rss2" || href == "http://backend.userland.com/rss")
    return Ns::Rss;
  if (href == "http://purl.org/rss/1.0/modules/content/") return Ns::Content;
  if (href == "http://purl.org/dc/elements/1.1/") return Ns::Dc;
  if (href == "http://purl.org/dc/terms/") return Ns::Dcterms;
  if (href.find("search.yahoo.com/mrss") != std::string_view::npos) return Ns::Media;
  if (href == "http://www.w3.org/1999/xhtml") return Ns::Xhtml;
  if (href == "http://www.w3.org/1999/02/22-rdf-syntax-ns#") return Ns::Rdf;
  return Ns::Other;
}

Ns ns_from_prefix(std::string_view prefix) {
  if (prefix == "atom") return Ns::Atom;
  if (prefix == "content") return Ns::Content;
  if (prefix == "dc") return Ns::Dc;
  if (prefix == "dcterms") return Ns::Dcterms;
  if (prefix == "media") return Ns::Media;
  if (prefix == "xhtml") return Ns::Xhtml;
  if (prefix == "rdf") return Ns::Rdf;
  return Ns::Other;
}

struct Name {
  Ns ns;
  std::string_view local;
  bool is(Ns n, std::string_view l) const { return ns == n && local == l; }
};

// An element's namespace and local name; an undeclared prefix (libxml2 then keeps "p:name" as
// the name) is read by its usual meaning.
Name name_of(const xmlNode* node) {
  std::string_view name(reinterpret_cast<const char*>(node->name));
  if (node->ns && node->ns->href) return {ns_from_href(reinterpret_cast<const char*>(node->ns->href)), name};
  size_t colon = name.find(':');
  if (colon == std::string_view::npos) return {Ns::None, name};
  return {ns_from_prefix(name.substr(0, colon)), name.substr(colon + 1)};
}

// ---- text -----------------------------------------------------------------------------------

std::string take(xmlChar* s) {
  if (!s) return "";
  std::string out(reinterpret_cast<const char*>(s));
  xmlFree(s);
  return out;
}

std::string text_of(const xmlNode* node) { return take(xmlNodeGetContent(node)); }

std::optional<std::string> attr(const xmlNode* node, const char* name) {
  xmlChar* v = xmlGetProp(node, reinterpret_cast<const xmlChar*>(name));
  if (!v) return std::nullopt;
  return take(v);
}

bool has_element_child(const xmlNode* node) {
  for (const xmlNode* c = node->children; c; c = c->next)
    if (c->type == XML_ELEMENT_NODE) return true;
  return false;
}

std::string markup_of_children(const xmlNode* node) {
  std::unique_ptr<xmlBuffer, decltype(&xmlBufferFree)> buf(xmlBufferCreate(), xmlBufferFree);
  if (!buf) return "";
  for (xmlNode* c = node->children; c; c = c->next) xmlNodeDump(buf.get(), node->doc, c, 0, 0);
  return std::string(reinterpret_cast<const char*>(xmlBufferContent(buf.get())),
                     static_cast<size_t>(xmlBufferLength(buf.get())));
}

// XHTML content: the markup inside the wrapping xhtml div, or of all children.
std::string xhtml_of(const xmlNode* node) {
  const xmlNode* only = nullptr;
  for (const xmlNode* c = node->children; c; c = c->next) {
    if (c->type == XML_ELEMENT_NODE) {
      if (only) return markup_of_children(node);
      only = c;
    } else if (c->type == XML_TEXT_NODE && !text::trim(text_of(c)).empty()) {
      return markup_of_children(node);
    }
  }
  if (only && name_of(only).is(Ns::Xhtml, "div")) return markup_of_children(only);
  return markup_of_children(node);
}

std::string base64_decode(std::string_view in) {
  std::string clean;
  for (char c : in)
    if (c != ' ' && c != '\t' && c != '\r' && c != '\n') clean += c;
  std::string out(clean.size() + 80, '\0');
  std::unique_ptr<EVP_ENCODE_CTX, decltype(&EVP_ENCODE_CTX_free)> ctx(EVP_ENCODE_CTX_new(), EVP_ENCODE_CTX_free);
  if (!ctx || clean.size() > static_cast<size_t>(INT32_MAX)) return "";
  EVP_DecodeInit(ctx.get());
  int n = 0, tail = 0;
  if (EVP_DecodeUpdate(ctx.get(), reinterpret_cast<unsigned char*>(out.data()), &n,
                       reinterpret_cast<const unsigned char*>(clean.data()), static_cast<int>(clean.size())) < 0)
    return "";
  if (EVP_DecodeFinal(ctx.get(), reinterpret_cast<unsigned char*>(out.data()) + n, &tail) < 0) return "";
  out.resize(static_cast<size_t>(n + tail));
  return out;
}

// RSS text elements hold HTML: as escaped text, in CDATA, or as naked markup.
std::string rss_text(const xmlNode* node) {
  return has_element_child(node) ? markup_of_children(node) : text_of(node);
}

// An Atom text construct (title, summary, content) as HTML.
std::string atom_text(const xmlNode* node) {
  std::string type = content_apis::unicode::to_lower(text::trim(attr(node, "type").value_or("")));
  std::string mode = content_apis::unicode::to_lower(text::trim(attr(node, "mode").value_or("")));
  bool html = type == "html" || type == "text/html";
  bool plain = type.empty() || type == "text" || type == "text/plain";
  bool xml = type == "xhtml" || type == "application/xhtml+xml" ||
             (type.size() > 4 && (type.ends_with("+xml") || type.ends_with("/xml")));
  if (mode == "base64") {
    std::string raw = base64_decode(text_of(node));
    return type == "text/plain" ? escape_html(raw) : raw;
  }
  if (mode == "escaped" || html) return text_of(node);
  if (xml || mode == "xml" || has_element_child(node)) return xhtml_of(node);
  if (plain || type.starts_with("text/")) return escape_html(text_of(node));
  // Any other media type carries its content base64-encoded.
  return base64_decode(text_of(node));
}

std::string resolve(const xmlNode* node, const std::string& href) {
  xmlChar* base = xmlNodeGetBase(node->doc, node);
  if (!base) return href;
  xmlChar* full = xmlBuildURI(reinterpret_cast<const xmlChar*>(href.c_str()), base);
  xmlFree(base);
  if (!full) return href;
  return take(full);
}

std::string clean_url(const xmlNode* node, std::string_view raw) {
  std::string_view t = text::trim(raw);
  if (t.empty()) return "";
  return resolve(node, std::string(t));
}

// ---- shared pieces of an entry --------------------------------------------------------------

struct Builder {
  Entry entry;
  std::vector<std::string> own_links;    // alternate links
  std::vector<std::string> other_links;  // links of other relations
  std::optional<std::string> guid_link;
  std::optional<std::string> media_title;
  std::optional<std::string> media_description;

  void first(std::optional<std::string>& field, std::string value) {
    if (!field) field = std::move(value);
  }

  MediaContent media_content(const xmlNode* node) {
    MediaContent c;
    if (auto u = attr(node, "url")) {
      std::string url = clean_url(node, *u);
      if (!url.empty()) c.url = url;
    }
    if (auto t = attr(node, "type")) c.content_type = std::string(text::trim(*t));
    return c;
  }

  std::optional<std::string> thumbnail(const xmlNode* node) {
    auto u = attr(node, "url");
    if (!u) return std::nullopt;
    std::string url = clean_url(node, *u);
    if (url.empty()) return std::nullopt;
    return url;
  }

  // Media RSS children of an item, group or content; true when the node was one of them.
  bool media(const xmlNode* node, const Name& n) {
    if (n.ns != Ns::Media) return false;
    if (n.local == "group") {
      MediaObject group;
      for (const xmlNode* c = node->children; c; c = c->next) {
        if (c->type != XML_ELEMENT_NODE) continue;
        Name cn = name_of(c);
        if (cn.is(Ns::Media, "content")) {
          group.contents.push_back(media_content(c));
          nested_thumbnails(c, group);
        } else if (cn.is(Ns::Media, "thumbnail")) {
          if (auto t = thumbnail(c)) group.thumbnails.push_back(*t);
        } else if (cn.is(Ns::Media, "title")) {
          first(media_title, media_text(c));
        } else if (cn.is(Ns::Media, "description")) {
          first(media_description, media_text(c));
        }
      }
      entry.media.push_back(std::move(group));
    } else if (n.local == "content") {
      MediaObject object;
      object.contents.push_back(media_content(node));
      nested_thumbnails(node, object);
      entry.media.push_back(std::move(object));
    } else if (n.local == "thumbnail") {
      if (auto t = thumbnail(node)) entry.media.push_back(MediaObject{{*t}, {}});
    } else if (n.local == "title") {
      first(media_title, media_text(node));
    } else if (n.local == "description") {
      first(media_description, media_text(node));
    }
    return true;
  }

  void nested_thumbnails(const xmlNode* node, MediaObject& into) {
    for (const xmlNode* c = node->children; c; c = c->next)
      if (c->type == XML_ELEMENT_NODE && name_of(c).is(Ns::Media, "thumbnail"))
        if (auto t = thumbnail(c)) into.thumbnails.push_back(*t);
  }

  // media:title and media:description are plain text unless their type says html.
  static std::string media_text(const xmlNode* node) {
    auto type = attr(node, "type");
    if (type && text::trim(*type) == "html") return text_of(node);
    return escape_html(text_of(node));
  }

  void atom_link(const xmlNode* node) {
    // Some feeds write the address as the element's text.
    auto href = attr(node, "href");
    if (!href) href = text_of(node);
    std::string url = clean_url(node, *href);
    if (url.empty()) return;
    std::string rel(text::trim(attr(node, "rel").value_or("alternate")));
    if (rel.empty() || rel == "alternate") {
      own_links.push_back(url);
      return;
    }
    if (rel == "enclosure") {
      MediaObject m;
      auto type = attr(node, "type");
      m.contents.push_back({url, type ? std::optional<std::string>(std::string(text::trim(*type))) : std::nullopt});
      entry.media.push_back(std::move(m));
    }
    other_links.push_back(url);
  }

  Entry finish() {
    if (!entry.title && media_title) entry.title = media_title;
    if (!entry.summary && media_description) entry.summary = media_description;
    for (auto* list : {&own_links, &other_links})
      for (auto& l : *list) entry.links.push_back(std::move(l));
    if (entry.links.empty() && guid_link) entry.links.push_back(*guid_link);
    return std::move(entry);
  }
};

// ---- RSS ------------------------------------------------------------------------------------

bool rss_core(Ns ns) { return ns == Ns::None || ns == Ns::Rss; }

Entry read_rss_item(const xmlNode* item) {
  Builder b;
  for (const xmlNode* c = item->children; c; c = c->next) {
    if (c->type != XML_ELEMENT_NODE) continue;
    Name n = name_of(c);
    if (b.media(c, n)) continue;
    if (rss_core(n.ns)) {
      if (n.local == "title") b.first(b.entry.title, rss_text(c));
      else if (n.local == "description") b.first(b.entry.summary, rss_text(c));
      else if (n.local == "link") {
        std::string url = clean_url(c, text_of(c));
        if (!url.empty()) b.own_links.push_back(url);
      } else if (n.local == "guid") {
        std::string perma(text::trim(attr(c, "isPermaLink").value_or("true")));
        std::string url(text::trim(text_of(c)));
        if (perma != "false" && (url.starts_with("http://") || url.starts_with("https://"))) b.guid_link = url;
      } else if (n.local == "pubDate") {
        if (auto d = parse_date(text_of(c))) b.entry.published = d;
      } else if (n.local == "enclosure") {
        MediaObject m;
        m.contents.push_back(b.media_content(c));
        b.entry.media.push_back(std::move(m));
      } else if (n.local == "fullitem") {
        b.first(b.entry.content, rss_text(c));
      }
    } else if (n.is(Ns::Content, "encoded")) {
      b.first(b.entry.content, rss_text(c));
    } else if (n.is(Ns::Xhtml, "body")) {
      b.first(b.entry.content, markup_of_children(c));
    } else if (n.is(Ns::Dc, "title")) {
      b.first(b.entry.title, rss_text(c));
    } else if (n.is(Ns::Dc, "description")) {
      b.first(b.entry.summary, rss_text(c));
    } else if (n.is(Ns::Dc, "date") || n.is(Ns::Dcterms, "modified") || n.is(Ns::Atom, "updated")) {
      if (auto d = parse_date(text_of(c))) b.entry.updated = d;
    } else if (n.is(Ns::Dcterms, "issued") || n.is(Ns::Atom, "published")) {
      if (auto d = parse_date(text_of(c))) b.entry.published = d;
    } else if (n.is(Ns::Atom, "link")) {
      b.atom_link(c);
    } else if (n.is(Ns::Atom, "content")) {
      b.first(b.entry.content, atom_text(c));
    }
  }
  return b.finish();
}

void collect_items(const xmlNode* parent, Feed& feed) {
  for (const xmlNode* c = parent->children; c; c = c->next) {
    if (c->type != XML_ELEMENT_NODE) continue;
    Name n = name_of(c);
    if (!rss_core(n.ns)) continue;
    if (n.local == "item") feed.entries.push_back(read_rss_item(c));
    else if (n.local == "channel") collect_items(c, feed);
  }
}

// ---- Atom -----------------------------------------------------------------------------------

bool atom_core(Ns ns) { return ns == Ns::None || ns == Ns::Atom || ns == Ns::Atom03; }

Entry read_atom_entry(const xmlNode* node) {
  Builder b;
  for (const xmlNode* c = node->children; c; c = c->next) {
    if (c->type != XML_ELEMENT_NODE) continue;
    Name n = name_of(c);
    if (b.media(c, n) || !atom_core(n.ns)) continue;
    if (n.local == "title") b.first(b.entry.title, atom_text(c));
    else if (n.local == "summary") b.first(b.entry.summary, atom_text(c));
    else if (n.local == "content") {
      if (!attr(c, "src")) b.first(b.entry.content, atom_text(c));
    } else if (n.local == "link") {
      b.atom_link(c);
    } else if (n.local == "published" || n.local == "issued") {
      if (auto d = parse_date(text_of(c))) b.entry.published = d;
    } else if (n.local == "updated" || n.local == "modified") {
      if (auto d = parse_date(text_of(c))) b.entry.updated = d;
    }
  }
  return b.finish();
}

}  // namespace

std::optional<Feed> parse_xml(std::string_view body, const std::string& base_url) {
  DocPtr doc = read_lenient(body, base_url);
  if (!doc) return std::nullopt;
  const xmlNode* root = xmlDocGetRootElement(doc.get());
  if (!root) return std::nullopt;
  Name n = name_of(root);
  Feed feed;
  if (n.local == "rss" && rss_core(n.ns)) {
    collect_items(root, feed);
  } else if (n.local == "RDF" && (n.ns == Ns::Rdf || n.ns == Ns::None)) {
    collect_items(root, feed);
  } else if (n.local == "feed" && atom_core(n.ns)) {
    for (const xmlNode* c = root->children; c; c = c->next)
      if (c->type == XML_ELEMENT_NODE && name_of(c).local == "entry" && atom_core(name_of(c).ns))
        feed.entries.push_back(read_atom_entry(c));
  } else {
    return std::nullopt;
  }
  return feed;
}

}  // namespace velmorant::feed_parser::detail
