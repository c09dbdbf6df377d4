// Web addresses as the core reads them: parsed, checked and written back in one normal form.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace velmorant::req_headers {

struct Url {
  std::string text;                 // the serialised address
  std::string scheme;               // lower case
  std::optional<std::string> host;  // as the parser writes it (IPv6 in brackets, no port)
};

// Throws Error with the parser's reason when the text is not an absolute address with a host.
Url parse_url(std::string_view text);

// A host compared for the token header: trailing dots removed, ASCII letters lowered.
std::string normal_host(std::string_view host);


}  // namespace velmorant::req_headers
