// The access token of a web-page widget: kept exactly as received and never written out. There
// is no stream operator on purpose; code that needs the text asks for it by name.
#pragma once

#include <string>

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

}  // namespace velmorant::req_headers
