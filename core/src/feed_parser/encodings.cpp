// Every XML body is handed to libxml2 as UTF-8, turned into it here by libxml2's own decoders
// (or the windows-1252 and UTF-8 repairs below), so that the markup bounds and the parser see the
// same text whatever encoding the body names: left to itself, libxml2 would decode EBCDIC, UTF-7,
// UTF-16 and the rest past the bounds.
#include <libxml/encoding.h>
#include <libxml/tree.h>
#include <libxml/xmlerror.h>

#include <algorithm>
#include <memory>

#include "feed_parser/formats.h"
#include "lib/error.h"
#include "lib/text.h"
#include "lib/unicode.h"

namespace velmorant::feed_parser::detail {
namespace {

// The encoding label of an XML declaration at the start of the text, lower case; "" for none.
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
  return unicode::to_lower(head.substr(pos + 1, close - pos - 1));
}

// The labels the Encoding Standard maps to windows-1252: feeds labelled ISO-8859-1 or US-ASCII
// are nearly always windows-1252 in fact (curly quotes in 0x80 … 0x9F), as browsers assume.
bool windows_1252_label(std::string_view label) {
  static constexpr std::string_view labels[] = {
      "ansi_x3.4-1968", "ascii",      "cp1252",     "cp819",      "csisolatin1",     "ibm819",
      "iso-8859-1",     "iso-ir-100", "iso8859-1",  "iso88591",   "iso_8859-1",      "iso_8859-1:1987",
      "l1",             "latin1",     "us-ascii",   "windows-1252", "x-cp1252"};
  for (auto l : labels)
    if (label == l) return true;
  return false;
}

bool utf8_label(std::string_view label) { return label == "utf-8" || label == "utf8" || label == "unicode-1-1-utf-8"; }

bool wide(xmlCharEncoding e) {
  return e == XML_CHAR_ENCODING_UTF16LE || e == XML_CHAR_ENCODING_UTF16BE || e == XML_CHAR_ENCODING_UCS4LE ||
         e == XML_CHAR_ENCODING_UCS4BE || e == XML_CHAR_ENCODING_UCS4_2143 || e == XML_CHAR_ENCODING_UCS4_3412 ||
         e == XML_CHAR_ENCODING_UCS2;
}

// UTF-16 and UCS-4 are told by a body's first bytes alone: a label naming them on bytes that are
// not is wrong, and libxml2 ignores it too.
bool wide_label(const std::string& label) { return wide(xmlParseCharEncoding(label.c_str())); }

void append_windows_1252(std::string& out, unsigned char b) {
  // 0x80 … 0x9F; the five bytes windows-1252 leaves undefined stay the C1 controls of the same value.
  static constexpr char16_t high[32] = {0x20AC, 0x81,   0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                        0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x8D,   0x017D, 0x8F,
                                        0x90,   0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                        0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x9D,   0x017E, 0x0178};
  if (b < 0x80) out += static_cast<char>(b);
  else unicode::append(out, b < 0xA0 ? high[b - 0x80] : b);
}

std::string decode_windows_1252(std::string_view body) {
  std::string out;
  out.reserve(body.size() + body.size() / 8);
  for (char c : body) append_windows_1252(out, static_cast<unsigned char>(c));
  return out;
}

// Bytes that are no UTF-8 read as windows-1252.
std::string repair_utf8(std::string_view body) {
  std::string out;
  out.reserve(body.size() + body.size() / 8);
  size_t i = 0;
  while (i < body.size()) {
    size_t start = i;
    char32_t cp = unicode::next(body, i);
    if (cp != 0xFFFD || body.substr(start, i - start) == "\xEF\xBF\xBD") {
      out.append(body.substr(start, i - start));
      continue;
    }
    for (size_t k = start; k < i; ++k) append_windows_1252(out, static_cast<unsigned char>(body[k]));
  }
  return out;
}

struct HandlerClose {
  void operator()(xmlCharEncodingHandler* h) const { xmlCharEncCloseFunc(h); }
};
using Handler = std::unique_ptr<xmlCharEncodingHandler, HandlerClose>;

struct BufferFree {
  void operator()(xmlBuffer* b) const { xmlBufferFree(b); }
};
using Buffer = std::unique_ptr<xmlBuffer, BufferFree>;

Handler decoder(const std::string& label) {
  Handler h(xmlFindCharEncodingHandler(label.c_str()));
  if (!h) throw Error("unable to parse feed: unknown encoding " + text::quoted(label));
  return h;
}

Handler decoder(xmlCharEncoding encoding) {
  Handler h(xmlGetCharEncodingHandler(encoding));
  if (!h) throw Error(std::string("unable to parse feed: no decoder for ") + xmlGetCharEncodingName(encoding));
  return h;
}

void ignore_error(void*, xmlError*) {}

// libxml2's decoders report bytes they cannot decode through the thread's error handler: while one
// runs here, to none.
class QuietErrors {
 public:
  QuietErrors() : handler_(xmlStructuredError), context_(xmlStructuredErrorContext) {
    xmlSetStructuredErrorFunc(nullptr, ignore_error);
  }
  ~QuietErrors() { xmlSetStructuredErrorFunc(context_, handler_); }
  QuietErrors(const QuietErrors&) = delete;
  QuietErrors& operator=(const QuietErrors&) = delete;

 private:
  xmlStructuredErrorFunc handler_;
  void* context_;
};

// What the decoder makes of the bytes, up to the first it cannot decode, where libxml2's parser
// would stop reading them too. Fed in pieces, so that the body is never copied whole.
std::string decode(xmlCharEncodingHandler* handler, std::string_view bytes) {
  constexpr size_t PIECE = 64 * 1024;
  Buffer in(xmlBufferCreate()), out(xmlBufferCreate());
  if (!in || !out) throw std::bad_alloc();
  QuietErrors quiet;
  std::string text;
  text.reserve(bytes.size());
  size_t fed = 0;
  for (;;) {
    size_t n = std::min(PIECE, bytes.size() - fed);
    if (n && xmlBufferAdd(in.get(), reinterpret_cast<const xmlChar*>(bytes.data() + fed), static_cast<int>(n)) != 0)
      throw std::bad_alloc();
    fed += n;
    int made = xmlCharEncInFunc(handler, out.get(), in.get());
    text.append(reinterpret_cast<const char*>(xmlBufferContent(out.get())), static_cast<size_t>(xmlBufferLength(out.get())));
    xmlBufferEmpty(out.get());
    if (made < 0 || (fed == bytes.size() && (made == 0 || xmlBufferLength(in.get()) == 0))) break;
  }
  return text;
}

}  // namespace

std::string_view utf8_text(std::string_view body, std::string_view http_charset, std::string& owned) {
  auto first = reinterpret_cast<const unsigned char*>(body.data());
  xmlCharEncoding by_bytes = xmlDetectCharEncoding(first, static_cast<int>(std::min<size_t>(body.size(), 4)));
  if (wide(by_bytes)) {
    owned = decode(decoder(by_bytes).get(), body);
    return text::strip_bom(owned);
  }
  if (by_bytes == XML_CHAR_ENCODING_EBCDIC) {
    // The declaration, read in the common EBCDIC page, names the page of the rest.
    Handler page = decoder(by_bytes);
    std::string label = declared_encoding(decode(page.get(), body.substr(0, 200)));
    owned = decode(label.empty() ? page.get() : decoder(label).get(), body);
    return owned;
  }
  body = text::strip_bom(body);
  std::string declared = declared_encoding(body);
  if (text::is_valid_utf8(body)) {
    // Text that is valid UTF-8 and not plain ASCII is UTF-8, whatever its label says. Plain ASCII
    // reads by its declaration, which changes it only where that names no superset of ASCII
    // (UTF-7, an EBCDIC page); the HTTP charset does not count for it.
    if (!unicode::is_ascii(body) || declared.empty() || utf8_label(declared) || windows_1252_label(declared) ||
        wide_label(declared))
      return body;
    owned = decode(decoder(declared).get(), body);
    return owned;
  }
  // The HTTP charset counts before the declaration, unless libxml2 has no decoder for it.
  std::string label(http_charset);
  if (label.empty() || !Handler(xmlFindCharEncodingHandler(label.c_str()))) label = declared;
  if (label.empty() || utf8_label(label) || wide_label(label))
    owned = repair_utf8(body);
  else if (windows_1252_label(label))
    owned = decode_windows_1252(body);
  else
    owned = decode(decoder(label).get(), body);
  return owned;
}

}  // namespace velmorant::feed_parser::detail
