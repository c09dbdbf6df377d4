// RSS 0.9x/1.0/2.0 and Atom 0.3/1.0 on libxml2 in recover mode.
//
// Safety: the parser never loads anything from the network or disk (no DTD loading, no
// external entities), and the declarations inside the document are not read: a document with an
// internal subset is read without it (see internal_subset.cpp), and entity declarations are
// ignored besides, so neither external entities nor entity expansion bombs take effect.
// References to HTML's named entities (&nbsp; and friends, common in feeds that never declare
// them) resolve through libxml2's HTML entity table.
#include <libxml/HTMLparser.h>
#include <libxml/SAX2.h>
#include <libxml/entities.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/uri.h>
#include <openssl/evp.h>

#include <cctype>
#include <exception>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "feed_parser/formats.h"
#include "lib/text.h"
#include "lib/unicode.h"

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
    unicode::append(slot->text, desc->value);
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

enum class Kind { Rss, Atom, None };  // what the root element makes of a document

// About the bytes each piece of libxml2's tree takes: a node (element, text, comment), an
// attribute with the text node of its value, a namespace declaration; text besides.
constexpr size_t NODE_BYTES = 128;
constexpr size_t ATTRIBUTE_BYTES = 240;
constexpr size_t NAMESPACE_BYTES = 96;

// Entries are read as their end tags arrive and their content and attributes are freed at once,
// so that the tree never holds more than one entry's content: a large feed stays small in memory
// and warm in the caches. A read entry stays in the tree as an empty element marked with
// READ_MARK, so that the text after it is never joined to the text before it. What the tree and
// the entries hold is counted against the budget as it grows; the parse stops where it would
// hold more.
struct Stream {
  Feed feed;
  Budget* budget = nullptr;
  std::string_view text;  // what libxml2 reads
  bool over_budget = false;
  std::optional<size_t> subset_at;  // where the internal subset that stopped the parse begins
  std::exception_ptr failure;
  std::optional<Kind> kind;    // once the first entry-like element closes
  const xmlNode* root = nullptr;
  std::vector<size_t> opened;  // for each open element, what was held before its attributes

  bool hold(xmlParserCtxt* ctxt, size_t bytes) { return !over_budget && within(ctxt, budget->take(bytes)); }
  // Stops the parser when the budget is spent.
  bool within(xmlParserCtxt* ctxt, bool taken) {
    if (!taken) {
      over_budget = true;
      xmlStopParser(ctxt);
    }
    return taken;
  }
  void closed(xmlParserCtxt* ctxt, xmlNode* node, size_t attributes_from);  // below, with the readers of entries
};

int READ_MARK;  // its address is the mark, in the element's _private
thread_local Stream* streaming = nullptr;

void start_element(void* ctx, const xmlChar* localname, const xmlChar* prefix, const xmlChar* uri, int nb_namespaces,
                   const xmlChar** namespaces, int nb_attributes, int nb_defaulted, const xmlChar** attributes) {
  auto* ctxt = static_cast<xmlParserCtxt*>(ctx);
  if (!streaming->hold(ctxt, NODE_BYTES + static_cast<size_t>(nb_namespaces) * NAMESPACE_BYTES)) return;
  streaming->opened.push_back(streaming->budget->held());
  size_t bytes = 0;
  for (int i = 0; i < nb_attributes; ++i)
    bytes += ATTRIBUTE_BYTES + static_cast<size_t>(attributes[i * 5 + 4] - attributes[i * 5 + 3]);
  if (!streaming->hold(ctxt, bytes)) return;
  xmlSAX2StartElementNs(ctx, localname, prefix, uri, nb_namespaces, namespaces, nb_attributes, nb_defaulted, attributes);
}

void end_element(void* ctx, const xmlChar* localname, const xmlChar* prefix, const xmlChar* uri) {
  auto* ctxt = static_cast<xmlParserCtxt*>(ctx);
  if (streaming->over_budget) return;
  size_t attributes_from = streaming->budget->held();
  if (!streaming->opened.empty()) {
    attributes_from = streaming->opened.back();
    streaming->opened.pop_back();
  }
  xmlNode* closing = ctxt->node;
  xmlSAX2EndElementNs(ctx, localname, prefix, uri);
  if (streaming->failure || !closing || closing->type != XML_ELEMENT_NODE) return;
  try {
    streaming->closed(ctxt, closing, attributes_from);
  } catch (...) {  // never through libxml2's frames
    streaming->failure = std::current_exception();
    xmlStopParser(ctxt);
  }
}

// libxml2 reads an internal subset where "[" follows the document type's name and external
// identifier, or follows the one character after them that it skips as a fault. The parse stops
// there, to be read again without the subset.
void document_type(void* ctx, const xmlChar* name, const xmlChar* external_id, const xmlChar* system_id) {
  auto* ctxt = static_cast<xmlParserCtxt*>(ctx);
  const xmlParserInput* in = ctxt->input;
  std::string_view text = streaming->text;
  // Where libxml2 reads, in the text it was given, which its buffer holds from there on; a place
  // that the buffer does not confirm leaves the document unread.
  size_t at = in->consumed + static_cast<size_t>(in->cur - in->base);
  std::string_view held(reinterpret_cast<const char*>(in->cur), static_cast<size_t>(in->end - in->cur));
  if (at > text.size() || !text.substr(at).starts_with(held.substr(0, 8))) return xmlStopParser(ctxt);
  size_t after = at;
  if (after < text.size()) unicode::next(text, after);
  if ((at < text.size() && text[at] == '[') || (after < text.size() && text[after] == '[')) {
    streaming->subset_at = at;
    return xmlStopParser(ctxt);
  }
  xmlSAX2InternalSubset(ctx, name, external_id, system_id);
}

// Text joins the text node before it, where there is one.
void characters(void* ctx, const xmlChar* ch, int len) {
  auto* ctxt = static_cast<xmlParserCtxt*>(ctx);
  const xmlNode* last = ctxt->node ? ctxt->node->last : nullptr;
  bool joins = last && last->type == XML_TEXT_NODE;
  if (streaming->hold(ctxt, (joins ? 0 : NODE_BYTES) + static_cast<size_t>(len))) xmlSAX2Characters(ctx, ch, len);
}

void comment(void* ctx, const xmlChar* value) {
  size_t len = value ? xmlStrlen(value) : 0;
  if (streaming->hold(static_cast<xmlParserCtxt*>(ctx), NODE_BYTES + len)) xmlSAX2Comment(ctx, value);
}

void processing_instruction(void* ctx, const xmlChar* target, const xmlChar* data) {
  size_t len = static_cast<size_t>(xmlStrlen(target) + (data ? xmlStrlen(data) : 0));
  if (streaming->hold(static_cast<xmlParserCtxt*>(ctx), NODE_BYTES + len)) xmlSAX2ProcessingInstruction(ctx, target, data);
}

struct ReadResult {
  DocPtr doc;
  bool well_formed = false;
  bool over_budget = false;
  Feed feed;  // the entries read while parsing
  std::optional<size_t> subset_at;  // where the internal subset begins, when the parse stopped there
};

// Reads UTF-8 text, whatever its declaration says.
ReadResult read_doc(std::string_view text, const std::string& base_url, Budget& budget) {
  if (!markup_bounded(text)) return {};
  init_libxml();
  std::unique_ptr<xmlParserCtxt, decltype(&xmlFreeParserCtxt)> ctxt(xmlNewParserCtxt(), xmlFreeParserCtxt);
  if (!ctxt || text.size() > static_cast<size_t>(INT32_MAX)) return {};
  xmlSAXHandler* sax = ctxt->sax;
  sax->internalSubset = document_type;
  sax->getEntity = get_entity;
  sax->entityDecl = ignore_entity_decl;
  sax->startElementNs = start_element;
  sax->endElementNs = end_element;
  sax->characters = characters;
  sax->ignorableWhitespace = characters;
  sax->comment = comment;
  sax->processingInstruction = processing_instruction;
  const int options = XML_PARSE_RECOVER | XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING |
                      XML_PARSE_NOCDATA | XML_PARSE_IGNORE_ENC;
  Stream stream;
  stream.budget = &budget;
  stream.text = text;
  const size_t held = budget.held();
  streaming = &stream;
  xmlDoc* doc = xmlCtxtReadMemory(ctxt.get(), text.data(), static_cast<int>(text.size()),
                                  base_url.empty() ? nullptr : base_url.c_str(), "UTF-8", options);
  streaming = nullptr;
  DocPtr owned(doc);
  if (stream.failure) std::rethrow_exception(stream.failure);
  if (stream.over_budget) return {nullptr, false, true, {}, std::nullopt};
  if (stream.subset_at) {  // what the parse held up to the subset is freed
    budget.give(budget.held() - held);
    return {nullptr, false, false, {}, stream.subset_at};
  }
  return {std::move(owned), ctxt->wellFormed != 0, false, std::move(stream.feed), std::nullopt};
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

// Reads the document as UTF-8, without its internal subset where it has one; one that is not
// well-formed is read once more after the markup repair. Both reads share the budget, the first
// one's tree and entries counted while the second runs: a document that the first read finds
// over it is no feed, and the first read stands when the second one is.
ReadResult read_lenient(std::string_view body, const std::string& base_url, std::string_view http_charset,
                        Budget& budget) {
  std::string decoded;
  // Without a byte order mark, which libxml2 would skip, so that its places are those of the text.
  std::string_view text = text::strip_bom(utf8_text(body, http_charset, decoded));
  ReadResult first = read_doc(text, base_url, budget);
  if (first.subset_at) {
    decoded = without_internal_subset(text, *first.subset_at);
    text = decoded;
    first = read_doc(text, base_url, budget);
  }
  if (first.over_budget) throw budget.exceeded();
  if (first.well_formed) return first;
  std::string repaired = repair_markup(text);
  if (repaired == text) return first;
  ReadResult second = read_doc(repaired, base_url, budget);
  return second.doc ? std::move(second) : std::move(first);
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

// The text of a node list that is one text node, as most feed elements hold, read in place.
std::optional<std::string_view> single_text(const xmlNode* first) {
  if (!first) return std::string_view();
  if (first->next || (first->type != XML_TEXT_NODE && first->type != XML_CDATA_SECTION_NODE) || !first->content)
    return std::nullopt;
  return std::string_view(reinterpret_cast<const char*>(first->content));
}

// The text of a node, read in place where it is one text node, else gathered into scratch.
std::string_view text_view(const xmlNode* node, std::string& scratch) {
  if (node->type == XML_TEXT_NODE || node->type == XML_CDATA_SECTION_NODE)
    return node->content ? std::string_view(reinterpret_cast<const char*>(node->content)) : std::string_view();
  if (auto t = single_text(node->children)) return *t;
  scratch = take(xmlNodeGetContent(node));
  return scratch;
}

std::string text_of(const xmlNode* node) {
  std::string scratch;
  std::string_view t = text_view(node, scratch);
  return t.data() == scratch.data() ? std::move(scratch) : std::string(t);
}

std::optional<std::string_view> attr_view(const xmlNode* node, const char* name, std::string& scratch) {
  xmlAttr* a = xmlHasProp(node, reinterpret_cast<const xmlChar*>(name));
  if (!a) return std::nullopt;
  if (a->type == XML_ATTRIBUTE_NODE)
    if (auto t = single_text(a->children)) return *t;
  scratch = take(xmlGetProp(node, reinterpret_cast<const xmlChar*>(name)));
  return scratch;
}

std::optional<std::string> attr(const xmlNode* node, const char* name) {
  std::string scratch;
  auto v = attr_view(node, name, scratch);
  if (!v) return std::nullopt;
  return std::string(*v);
}

std::optional<Timestamp> date_of(const xmlNode* node) {
  std::string scratch;
  return parse_date(text_view(node, scratch));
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

bool xml_type(std::string_view type) {
  return type == "xhtml" || type == "application/xhtml+xml" ||
         (type.size() > 4 && (type.ends_with("+xml") || type.ends_with("/xml")));
}

std::string type_of(const xmlNode* node) { return unicode::to_lower(text::trim(attr(node, "type").value_or(""))); }

// An Atom text construct (title, summary) as HTML: text, HTML or XHTML, a type of any other name
// read as text. Atom 0.3 marks Base64 with its mode, on any construct.
std::string atom_text(const xmlNode* node) {
  std::string type = type_of(node);
  std::string mode = unicode::to_lower(text::trim(attr(node, "mode").value_or("")));
  if (mode == "base64") {
    std::string raw = base64_decode(text_of(node));
    return type == "text/plain" ? escape_html(raw) : raw;
  }
  if (mode == "escaped" || type == "html" || type == "text/html") return text_of(node);
  if (xml_type(type) || mode == "xml" || has_element_child(node)) return xhtml_of(node);
  return escape_html(text_of(node));
}

// Atom content as HTML, read as a text construct; none when its type names neither text nor
// markup: such content is Base64 (a picture, a document), no body to show.
std::optional<std::string> atom_content(const xmlNode* node) {
  std::string type = type_of(node);
  if (!type.empty() && type != "text" && type != "html" && !type.starts_with("text/") && !xml_type(type))
    return std::nullopt;
  return atom_text(node);
}

// An address with a scheme resolves to itself.
bool absolute(std::string_view href) {
  size_t i = 0;
  while (i < href.size() && (std::isalnum(static_cast<unsigned char>(href[i])) || href[i] == '+' || href[i] == '-' || href[i] == '.'))
    ++i;
  return i > 0 && i < href.size() && href[i] == ':' && std::isalpha(static_cast<unsigned char>(href[0]));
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
  if (t.empty() || absolute(t)) return std::string(t);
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
    std::string scratch;
    if (auto u = attr_view(node, "url", scratch)) {
      std::string url = clean_url(node, *u);
      if (!url.empty()) c.url = std::move(url);
    }
    if (auto t = attr(node, "type")) c.content_type = std::string(text::trim(*t));
    return c;
  }

  std::optional<std::string> thumbnail(const xmlNode* node) {
    std::string scratch;
    auto u = attr_view(node, "url", scratch);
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
          if (auto t = thumbnail(c)) group.thumbnails.push_back(std::move(*t));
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
      if (auto t = thumbnail(node)) {
        MediaObject object;
        object.thumbnails.push_back(std::move(*t));
        entry.media.push_back(std::move(object));
      }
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
        if (auto t = thumbnail(c)) into.thumbnails.push_back(std::move(*t));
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
    entry.links = std::move(own_links);
    for (auto& l : other_links) entry.links.push_back(std::move(l));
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
        std::string scratch;
        std::string url = clean_url(c, text_view(c, scratch));
        if (!url.empty()) b.own_links.push_back(std::move(url));
      } else if (n.local == "guid") {
        std::string perma(text::trim(attr(c, "isPermaLink").value_or("true")));
        std::string url(text::trim(text_of(c)));
        if (perma != "false" && (url.starts_with("http://") || url.starts_with("https://"))) b.guid_link = url;
      } else if (n.local == "pubDate") {
        if (auto d = date_of(c)) b.entry.published = d;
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
      if (auto d = date_of(c)) b.entry.updated = d;
    } else if (n.is(Ns::Dcterms, "issued") || n.is(Ns::Atom, "published")) {
      if (auto d = date_of(c)) b.entry.published = d;
    } else if (n.is(Ns::Atom, "link")) {
      b.atom_link(c);
    } else if (n.is(Ns::Atom, "content")) {
      if (auto body = atom_content(c)) b.first(b.entry.content, std::move(*body));
    }
  }
  return b.finish();
}

bool read_mark(const xmlNode* node) { return node->_private == &READ_MARK; }

// Items of the root and of channels in it, however deep, that were not read while parsing.
void collect_items(const xmlNode* parent, Feed& feed) {
  for (const xmlNode* c = parent->children; c; c = c->next) {
    if (c->type != XML_ELEMENT_NODE || read_mark(c)) continue;
    Name n = name_of(c);
    if (!rss_core(n.ns)) continue;
    if (n.local == "item") feed.entries.push_back(read_rss_item(c));
    else if (n.local == "channel") collect_items(c, feed);
  }
}

bool is_rss_item(const xmlNode* node, const xmlNode* root) {
  Name n = name_of(node);
  if (!rss_core(n.ns) || n.local != "item") return false;
  for (const xmlNode* p = node->parent; p != root; p = p->parent) {
    if (!p || p->type != XML_ELEMENT_NODE) return false;
    Name pn = name_of(p);
    if (!rss_core(pn.ns) || pn.local != "channel") return false;
  }
  return true;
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
      if (!attr(c, "src"))
        if (auto body = atom_content(c)) b.first(b.entry.content, std::move(*body));
    } else if (n.local == "link") {
      b.atom_link(c);
    } else if (n.local == "published" || n.local == "issued") {
      if (auto d = date_of(c)) b.entry.published = d;
    } else if (n.local == "updated" || n.local == "modified") {
      if (auto d = date_of(c)) b.entry.updated = d;
    }
  }
  return b.finish();
}

Kind kind_of(const xmlNode* root) {
  Name n = name_of(root);
  if ((n.local == "rss" && rss_core(n.ns)) || (n.local == "RDF" && (n.ns == Ns::Rdf || n.ns == Ns::None))) return Kind::Rss;
  if (n.local == "feed" && atom_core(n.ns)) return Kind::Atom;
  return Kind::None;
}

bool is_atom_entry(const xmlNode* node, const xmlNode* root) {
  Name n = name_of(node);
  return node->parent == root && n.local == "entry" && atom_core(n.ns);
}

void Stream::closed(xmlParserCtxt* ctxt, xmlNode* node, size_t attributes_from) {
  std::string_view name(reinterpret_cast<const char*>(node->name));
  if (!name.ends_with("item") && !name.ends_with("entry")) return;
  if (!kind) {
    root = xmlDocGetRootElement(node->doc);
    if (!root || node == root) return;
    kind = kind_of(root);
  }
  Entry entry;
  if (kind == Kind::Rss && is_rss_item(node, root)) entry = read_rss_item(node);
  else if (kind == Kind::Atom && is_atom_entry(node, root)) entry = read_atom_entry(node);
  else return;
  xmlFreeNodeList(node->children);
  node->children = node->last = nullptr;
  xmlFreePropList(node->properties);
  node->properties = nullptr;
  node->_private = &READ_MARK;
  budget->give(budget->held() - attributes_from);
  within(ctxt, keep(*budget, feed.entries, std::move(entry)));
}

}  // namespace

std::optional<Feed> parse_xml(std::string_view body, const std::string& base_url, std::string_view charset,
                              Budget& budget) {
  ReadResult read = read_lenient(body, base_url, charset, budget);
  if (!read.doc) return std::nullopt;
  const xmlNode* root = xmlDocGetRootElement(read.doc.get());
  if (!root) return std::nullopt;
  // Entries whose end tag never came, in a document cut short, are read from the tree.
  switch (kind_of(root)) {
    case Kind::Rss:
      collect_items(root, read.feed);
      break;
    case Kind::Atom:
      for (const xmlNode* c = root->children; c; c = c->next)
        if (c->type == XML_ELEMENT_NODE && !read_mark(c) && is_atom_entry(c, root)) read.feed.entries.push_back(read_atom_entry(c));
      break;
    case Kind::None:
      return std::nullopt;
  }
  return std::move(read.feed);
}

}  // namespace velmorant::feed_parser::detail
