// Whether a widget's access token can be sent, and to which host: the token goes as the
// X-Custom-Auth-Token header, only to the host of the address the rule was last set for.
#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace velmorant::req_headers {

inline constexpr const char* TOKEN_HEADER = "X-Custom-Auth-Token";

using Headers = std::vector<std::pair<std::string, std::string>>;

// Trimmed, not empty, and every byte printable ASCII (0x20 … 0x7E).
bool token_usable(std::string_view token);
// Trimmed, not empty, and at least one byte outside printable ASCII.
bool token_rejected(std::string_view token);

struct HeaderRule {
  std::string token;                // the trimmed token when usable, else empty
  std::optional<std::string> host;  // normal host of the address, none without one

  void retarget(std::string_view address, std::string_view token_text);
  // The one header pair when the token is set and the address is http(s) on the rule's host.
  Headers headers_for_url(std::string_view address) const;
};

// A rule shared between the widget state and a load in progress, with a lock of its own.
struct SharedRule {
  std::mutex lock;
  HeaderRule rule;
};

std::shared_ptr<SharedRule> shared(std::string_view address, std::string_view token_text);

}  // namespace velmorant::req_headers
