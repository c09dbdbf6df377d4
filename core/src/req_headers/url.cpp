/*
 * Parses an address with libcurl's URL API and reads it back in parts. The lower-cased Punycode
 * host goes back into the handle before the whole address is read, so text and host spell it
 * alike.
 */
#include "req_headers/url.h"

#include <curl/curl.h>

#include <memory>

#include "lib/error.h"

namespace velmorant::req_headers {
namespace {

struct UrlHandle {
  void operator()(CURLU* h) const { curl_url_cleanup(h); }
};

// Takes ownership of a string libcurl allocated: copies it, then frees it. Null gives an empty
// string.
std::string take(char* part) {
  std::string out = part ? part : "";
  curl_free(part);
  return out;
}

std::string ascii_lower(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

}  // namespace

Url parse_url(std::string_view text) {
  std::unique_ptr<CURLU, UrlHandle> h(curl_url());
  if (!h) throw Error("out of memory");
  std::string input(text);
  // Schemes libcurl cannot fetch itself are still accepted.
  CURLUcode rc = curl_url_set(h.get(), CURLUPART_URL, input.c_str(), CURLU_NON_SUPPORT_SCHEME | CURLU_URLENCODE);
  if (rc != CURLUE_OK) throw Error(curl_url_strerror(rc));
  Url url;
  char* part = nullptr;
  if (curl_url_get(h.get(), CURLUPART_SCHEME, &part, 0) == CURLUE_OK) url.scheme = ascii_lower(take(part));
  part = nullptr;
  if (curl_url_get(h.get(), CURLUPART_HOST, &part, CURLU_PUNYCODE) == CURLUE_OK) {
    std::string host = ascii_lower(take(part));
    curl_url_set(h.get(), CURLUPART_HOST, host.c_str(), 0);
    if (!host.empty()) url.host = host;
  }
  part = nullptr;
  // A port that is the scheme's default is left out: 443 on https goes, 8443 stays.
  rc = curl_url_get(h.get(), CURLUPART_URL, &part, CURLU_NO_DEFAULT_PORT | CURLU_PUNYCODE);
  if (rc != CURLUE_OK) {
    curl_free(part);
    throw Error(curl_url_strerror(rc));
  }
  url.text = take(part);
  return url;
}

std::string normal_host(std::string_view host) {
  while (!host.empty() && host.back() == '.') host.remove_suffix(1);
  return ascii_lower(host);
}


}  // namespace velmorant::req_headers
