// Web addresses as the whole core reads them, by one rule: an address is first prepared as the
// URL standard prepares typed text (white space and control characters cut from both ends, tabs
// and line breaks dropped, a backslash in an http(s) path read as "/", spaces, quotes, angle
// brackets, backquotes and non-ASCII characters of the path, query and fragment percent-encoded
// as UTF-8), then parsed by libcurl; a host with non-ASCII letters is written in its ASCII
// (punycode) form by libidn2 from UTF-8, whatever the process locale, and every host in lower
// case. The serialised text is the address every request and every record uses.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace velmorant::url {

struct Url {
  std::string text;                 // the serialised address
  std::string scheme;               // lower case
  std::optional<std::string> host;  // as the parser writes it (IPv6 in brackets, no port), ASCII lower case
};

// Throws Error with the parser's reason when the text is not an absolute address with a host.
Url parse(std::string_view text);

}  // namespace velmorant::url
