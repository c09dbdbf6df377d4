#include "req_headers/header_rule.h"

#include "lib/error.h"
#include "lib/text.h"
#include "req_headers/url.h"

namespace velmorant::req_headers {
namespace {

bool printable_ascii(std::string_view s) {
  for (unsigned char c : s)
    if (c < 0x20 || c > 0x7E) return false;
  return true;
}

std::optional<std::string> host_of(std::string_view address) {
  try {
    auto url = parse_url(address);
    if (url.host) return normal_host(*url.host);
  } catch (const Error&) {
  }
  return std::nullopt;
}

}  // namespace

bool token_usable(std::string_view token) {
  auto t = text::trim(token);
  return !t.empty() && printable_ascii(t);
}

bool token_rejected(std::string_view token) {
  auto t = text::trim(token);
  return !t.empty() && !printable_ascii(t);
}

void HeaderRule::retarget(std::string_view address, std::string_view token_text) {
  host = host_of(address);
  token = token_usable(token_text) ? std::string(text::trim(token_text)) : std::string();
}

Headers HeaderRule::headers_for_url(std::string_view address) const {
  if (token.empty() || !host) return {};
  try {
    auto url = parse_url(address);
    if (url.scheme != "http" && url.scheme != "https") return {};
    if (!url.host || normal_host(*url.host) != *host) return {};
  } catch (const Error&) {
    return {};
  }
  return {{TOKEN_HEADER, token}};
}

std::shared_ptr<SharedRule> shared(std::string_view address, std::string_view token_text) {
  auto rule = std::make_shared<SharedRule>();
  rule->rule.retarget(address, token_text);
  return rule;
}

}  // namespace velmorant::req_headers
