// What the core's libcurl clients (HTTP, the feedback mail) share: the library's one set-up, the
// ownership of a client and of a string list, and the trusted roots.
#pragma once

#include <curl/curl.h>

#include <memory>
#include <string>

namespace velmorant::platform::curl {

struct EasyDeleter {
  void operator()(CURL* c) const { curl_easy_cleanup(c); }
};
using Easy = std::unique_ptr<CURL, EasyDeleter>;

// A fresh client, the library set up first (once a process); empty when none could be made.
Easy make_easy();

// A string list (headers, recipients) that frees itself.
class List {
 public:
  // False when the line could not be added (out of memory); the list is then as it was.
  [[nodiscard]] bool add(const std::string& line);
  curl_slist* get() const { return list_.get(); }
  // For an owner that frees the list itself (a MIME part's headers).
  curl_slist* release() { return list_.release(); }

 private:
  struct Deleter {
    void operator()(curl_slist* l) const { curl_slist_free_all(l); }
  };
  std::unique_ptr<curl_slist, Deleter> list_;
};

// When ca_file is set, the certificates in it are the only trusted roots (the system's are not used).
void trust_only(CURL* c, const std::string& ca_file);

}  // namespace velmorant::platform::curl
