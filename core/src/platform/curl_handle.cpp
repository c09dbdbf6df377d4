/*
 * Wraps libcurl's C calls so that the global set-up runs before the first handle is made and each
 * list keeps one owner.
 */
#include "platform/curl_handle.h"

#include <mutex>

namespace velmorant::platform::curl {

Easy make_easy() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
  return Easy(curl_easy_init());
}

bool List::add(const std::string& line) {
  curl_slist* next = curl_slist_append(list_.get(), line.c_str());
  if (!next) return false;
  // On a non-empty list the append returns the same head, so reset without this release would free
  // the list just extended.
  list_.release();
  list_.reset(next);
  return true;
}

void trust_only(CURL* c, const std::string& ca_file) {
  if (ca_file.empty()) return;
  curl_easy_setopt(c, CURLOPT_CAINFO, ca_file.c_str());
  curl_easy_setopt(c, CURLOPT_CAPATH, nullptr);
}

}  // namespace velmorant::platform::curl
