// The two readers behind feed_parser::parse.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "feed_parser/feed.h"

namespace velmorant::feed_parser::detail {

// RSS and Atom; nullopt when the document is no feed.
std::optional<Feed> parse_xml(std::string_view body, const std::string& base_url, std::string_view charset);
// JSON Feed; nullopt when the text is no JSON Feed.
std::optional<Feed> parse_json(std::string_view body);

// The most attributes, namespace declarations included, that one element of a feed may carry, and
// the most namespace declarations in scope at one place.
inline constexpr size_t MAX_ATTRIBUTES = 256;
inline constexpr size_t MAX_NAMESPACES = 256;
// False when an element of the document may carry more than MAX_ATTRIBUTES or see more than
// MAX_NAMESPACES; wide reads the body as UTF-16 or UCS-4 (byte order from its mark or first bytes).
bool markup_bounded(std::string_view body, bool wide);

// Plain text as HTML (& < > escaped).
std::string escape_html(std::string_view text);

}  // namespace velmorant::feed_parser::detail
