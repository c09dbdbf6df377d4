/*
 * Ties an access token to one host and yields its header only for web addresses there. retarget()
 * stores both in normal form, and headers_for_url() puts each requested address through the same
 * normalisation before comparing. An address that cannot be parsed gives no header rather than an
 * error.
 */
#include "req_headers/header_rule.h"

#include "lib/error.h"
#include "lib/text.h"
#include "lib/url.h"

namespace velmorant::req_headers {
namespace {

bool printable_ascii(std::string_view s) {
  for (unsigned char c : s)
    if (c < 0x20 || c > 0x7E) return false;
  return true;
}

// A host compared for the token header: trailing dots removed, ASCII letters lowered.
std::string normal_host(std::string_view host) {
  while (!host.empty() && host.back() == '.') host.remove_suffix(1);
  return text::ascii_lower(host);
}

// "Example.COM." and "example.com" compare equal; a parse error and a missing host both give none.
std::optional<std::string> host_of(std::string_view address) {
  try {
    auto parsed = url::parse(address);
    if (parsed.host) return normal_host(*parsed.host);
  } catch (const Error&) {
  }
  return std::nullopt;
}

}  // namespace

bool token_usable(std::string_view token) {
  auto t = text::trim(token);
  return !t.empty() && printable_ascii(t);
}

// Not the opposite of token_usable(): a blank token is neither usable nor rejected.
bool token_rejected(std::string_view token) {
  auto t = text::trim(token);
  return !t.empty() && !printable_ascii(t);
}

void HeaderRule::retarget(std::string_view address, std::string_view token_text) {
  host = host_of(address);
  // An unusable token replaces the earlier one with an empty string, which turns the header off.
  token = token_usable(token_text) ? std::string(text::trim(token_text)) : std::string();
}

Headers HeaderRule::headers_for_url(std::string_view address) const {
  if (token.empty() || !host) return {};
  try {
    auto parsed = url::parse(address);
    if (parsed.scheme != "http" && parsed.scheme != "https") return {};
    if (!parsed.host || normal_host(*parsed.host) != *host) return {};
  } catch (const Error&) {
    return {};
  }
  return {{TOKEN_HEADER, token}};
}

std::shared_ptr<SharedRule> shared(std::string_view address, std::string_view token_text) {
  auto rule = std::make_shared<SharedRule>();
  // No lock is taken, as nobody else holds the rule yet.
  rule->rule.retarget(address, token_text);
  return rule;
}

}  // namespace velmorant::req_headers
