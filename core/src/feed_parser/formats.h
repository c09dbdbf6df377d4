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

// Plain text as HTML (& < > escaped).
std::string escape_html(std::string_view text);

}  // namespace velmorant::feed_parser::detail
