// The two text functions every feed item passes through.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace velmorant::content_apis {

// An HTML fragment as one line of plain text: markup dropped, character references decoded,
// white space collapsed, a trailing "[...]" style marker cut. Never fails.
std::string clean_html(std::string_view html);

// The absolute http(s) address of the first picture in an HTML fragment, if any.
std::optional<std::string> first_img_src(std::string_view html);

}  // namespace velmorant::content_apis
