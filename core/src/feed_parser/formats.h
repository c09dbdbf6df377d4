// The two readers behind feed_parser::parse.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "feed_parser/budget.h"
#include "feed_parser/feed.h"

namespace velmorant::feed_parser::detail {

// RSS and Atom; nullopt when the document is no feed. Throws Error when it would hold more than
// its budget, or names an encoding libxml2 cannot decode.
std::optional<Feed> parse_xml(std::string_view body, const std::string& base_url, std::string_view charset,
                              Budget& budget);
// JSON Feed; nullopt when the text is no JSON Feed. Throws Error when it would hold more than its
// budget.
std::optional<Feed> parse_json(std::string_view body, Budget& budget);

// The body as the UTF-8 text that libxml2 is given to read, decoded here by libxml2's own
// decoders; owned holds it when the body was not UTF-8 as it stands. The encoding is told by the
// first bytes (UTF-16, UCS-4, EBCDIC), else by the HTTP charset (lower case, empty for none), else
// by the XML declaration. Throws Error for an encoding libxml2 cannot decode.
std::string_view utf8_text(std::string_view body, std::string_view http_charset, std::string& owned);

// The most attributes, namespace declarations included, that one element of a feed may carry, and
// the most namespace declarations in scope at one place.
inline constexpr size_t MAX_ATTRIBUTES = 256;
inline constexpr size_t MAX_NAMESPACES = 256;
// False when an element of the UTF-8 text may carry more than MAX_ATTRIBUTES or see more than
// MAX_NAMESPACES.
bool markup_bounded(std::string_view text);

// The text without the internal subset that libxml2 would read, from text[from] (its "[", or the
// one character before it that libxml2 skips) up to the "]" closing it.
std::string without_internal_subset(std::string_view text, size_t from);

// Plain text as HTML (& < > escaped).
std::string escape_html(std::string_view text);

}  // namespace velmorant::feed_parser::detail
