// The access token of a web-page widget: kept exactly as received and never written out. There
// is no stream operator on purpose; code that needs the text asks for it by name.
#pragma once

#include <string>
#include <string_view>

#include "lib/json.h"

namespace velmorant::req_headers {

class Secret {
 public:
  Secret() = default;
  explicit Secret(std::string text) : text_(std::move(text)) {}
  const std::string& expose() const { return text_; }
  bool operator==(const Secret&) const = default;

 private:
  std::string text_;
};

// The same kind of text borrowed from where it arrived (the arguments of a call), for as long as
// that lives.
class SecretView {
 public:
  SecretView() = default;
  explicit SecretView(std::string_view text) : text_(text) {}
  std::string_view expose() const { return text_; }
  Secret owned() const { return Secret(std::string(text_)); }
  bool operator==(const Secret& other) const { return text_ == other.expose(); }

 private:
  std::string_view text_;
};

}  // namespace velmorant::req_headers
