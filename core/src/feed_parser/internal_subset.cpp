// The declarations of a document's internal subset are never given to libxml2: the document is
// read again without them where libxml2 meets one (see xml_feed.cpp). libxml2 would add the
// attribute defaults they declare to every element they name, at a cost that grows with the
// square of their number, keep the elements they name in a table that never grows, and build
// each element's content model at some 70 bytes a byte: nothing a feed needs, nor anything the
// parse budget sees. The entities declared there are ignored anyway.
#include "feed_parser/formats.h"

namespace velmorant::feed_parser::detail {
namespace {

// The position just past the first `end` from `from`, or the text's end.
size_t past(std::string_view text, std::string_view end, size_t from) {
  size_t at = text.find(end, from);
  return at == std::string_view::npos ? text.size() : at + end.size();
}

}  // namespace

// The subset ends at the first "]" outside its literals, comments and processing instructions,
// as a well-formed one does; one never closed runs to the end of the text.
std::string without_internal_subset(std::string_view text, size_t from) {
  size_t i = from + 1;
  while (i < text.size() && text[i] != ']') {
    std::string_view rest = text.substr(i);
    if (rest.starts_with("<!--")) i = past(text, "-->", i + 4);
    else if (rest.starts_with("<?")) i = past(text, "?>", i + 2);
    else if (text[i] == '"' || text[i] == '\'') i = past(text, text.substr(i, 1), i + 1);
    else ++i;
  }
  std::string out(text.substr(0, from));
  if (i < text.size()) out.append(text.substr(i + 1));
  return out;
}

}  // namespace velmorant::feed_parser::detail
