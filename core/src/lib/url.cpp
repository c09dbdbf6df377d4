/*
 * Normalises an address in steps whose order matters. prepare cleans the text and percent-encodes
 * what follows the authority, libcurl splits the result, and ascii_host rewrites the host, which
 * is set back on the handle before the full address is read out. Each parse has its own handle, so
 * calls share no state. When libcurl refuses the address or libidn2 the host, the reason is thrown
 * as an Error.
 */
#include "lib/url.h"

#include <curl/curl.h>
#include <idn2.h>

#include <memory>

#include "lib/error.h"
#include "lib/text.h"
#include "lib/unicode.h"

namespace velmorant::url {
namespace {

// Lets unique_ptr release the handle on every way out of parse, the throwing ones included.
struct UrlHandle {
  void operator()(CURLU* h) const { curl_url_cleanup(h); }
};

// Takes ownership of a string libcurl allocated: it is copied, then freed with curl_free. Null
// gives an empty string.
std::string take(char* part) {
  std::string out = part ? part : "";
  curl_free(part);
  return out;
}

bool scheme_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
}

enum class Component { Path, Query, Fragment };

// The URL standard's percent-encode sets: the C0 controls and everything above "~", plus the
// characters each component adds.
bool encoded_in(unsigned char c, Component component, bool special) {
  if (c < 0x21 || c > 0x7E) return true;  // a space included
  // "%" is in none of the sets, so an existing "%20" stays and does not become "%2520".
  switch (component) {
    case Component::Fragment: return c == '"' || c == '<' || c == '>' || c == '`';
    case Component::Query: return c == '"' || c == '#' || c == '<' || c == '>' || (special && c == '\'');
    case Component::Path: return c == '"' || c == '#' || c == '<' || c == '>' || c == '?' || c == '`' || c == '{' || c == '}';
  }
  return false;
}

void encode(std::string& out, std::string_view s, Component component, bool special) {
  static const char* hex = "0123456789ABCDEF";
  for (char ch : s) {
    // Unsigned, so that bytes above 0x7F count as outside ASCII and index the hex table correctly:
    // C3 A9 becomes "%C3%A9".
    auto c = static_cast<unsigned char>(ch);
    if (component == Component::Path && special && c == '\\') {
      out += '/';
    } else if (encoded_in(c, component, special)) {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 0xF];
    } else {
      out += ch;
    }
  }
}

// The typed text as the URL standard hands it to its parser, with the path, query and fragment
// percent-encoded. Text without "scheme://" is left to the parser as it is.
std::string prepare(std::string_view text) {
  while (!text.empty() && static_cast<unsigned char>(text.front()) <= 0x20) text.remove_prefix(1);
  while (!text.empty() && static_cast<unsigned char>(text.back()) <= 0x20) text.remove_suffix(1);
  std::string s;
  s.reserve(text.size());
  for (char c : text)
    if (c != '\t' && c != '\n' && c != '\r') s += c;
  size_t colon = 0;
  while (colon < s.size() && scheme_char(s[colon])) ++colon;
  if (colon == 0 || s.compare(colon, 3, "://") != 0) return s;
  std::string scheme = text::ascii_lower(std::string_view(s).substr(0, colon));
  bool special = scheme == "http" || scheme == "https";
  size_t authority_end = s.find_first_of(special ? "/?#\\" : "/?#", colon + 3);
  if (authority_end == std::string::npos) return s;
  std::string out = s.substr(0, authority_end);
  std::string_view rest = std::string_view(s).substr(authority_end);
  // The fragment is cut off first, because a "?" after the "#" belongs to it: "/a#b?c" has no
  // query.
  size_t hash = rest.find('#');
  std::string_view before_hash = rest.substr(0, hash);
  size_t question = before_hash.find('?');
  encode(out, before_hash.substr(0, question), Component::Path, special);
  // Tested by position, not by content, so an empty query keeps its "?".
  if (question != std::string_view::npos) {
    out += '?';
    encode(out, before_hash.substr(question + 1), Component::Query, special);
  }
  if (hash != std::string_view::npos) {
    out += '#';
    encode(out, rest.substr(hash + 1), Component::Fragment, special);
  }
  return out;
}

// The host in ASCII: IDNA 2008 with the UTS #46 mapping (non-transitional, then transitional, as
// browsers and libcurl do), always from UTF-8.
std::string ascii_host(const std::string& host) {
  // ASCII hosts, IP addresses among them, need no IDNA conversion.
  if (unicode::is_ascii(host)) return text::ascii_lower(host);
  char* ace = nullptr;
  const auto* in = reinterpret_cast<const uint8_t*>(host.c_str());
  int rc = idn2_lookup_u8(in, reinterpret_cast<uint8_t**>(&ace), IDN2_NFC_INPUT | IDN2_NONTRANSITIONAL);
  if (rc != IDN2_OK) rc = idn2_lookup_u8(in, reinterpret_cast<uint8_t**>(&ace), IDN2_TRANSITIONAL);
  if (rc != IDN2_OK) throw Error(std::string("host name ") + idn2_strerror(rc));
  std::string out = text::ascii_lower(ace);
  // The buffer belongs to libidn2 and is released with its own function once copied.
  idn2_free(ace);
  return out;
}

}  // namespace

Url parse(std::string_view text) {
  std::unique_ptr<CURLU, UrlHandle> h(curl_url());
  if (!h) throw Error("out of memory");
  std::string input = prepare(text);
  // The flag admits schemes libcurl cannot transfer, so a caller that wants only http(s) must test
  // url.scheme.
  CURLUcode rc = curl_url_set(h.get(), CURLUPART_URL, input.c_str(), CURLU_NON_SUPPORT_SCHEME);
  if (rc != CURLUE_OK) throw Error(curl_url_strerror(rc));
  Url url;
  char* part = nullptr;
  if (curl_url_get(h.get(), CURLUPART_SCHEME, &part, 0) == CURLUE_OK) url.scheme = text::ascii_lower(take(part));
  part = nullptr;
  if (curl_url_get(h.get(), CURLUPART_HOST, &part, 0) == CURLUE_OK) {
    std::string host = ascii_host(take(part));
    // Without this the address read out below would still carry the host as typed, not its ASCII
    // lower-case form.
    rc = curl_url_set(h.get(), CURLUPART_HOST, host.c_str(), 0);
    if (rc != CURLUE_OK) throw Error(curl_url_strerror(rc));
    if (!host.empty()) url.host = host;
  }
  part = nullptr;
  rc = curl_url_get(h.get(), CURLUPART_URL, &part, CURLU_NO_DEFAULT_PORT);
  if (rc != CURLUE_OK) {
    curl_free(part);
    throw Error(curl_url_strerror(rc));
  }
  url.text = take(part);
  return url;
}

}  // namespace velmorant::url
