// The one argument of send_feedback: a FeedbackPayload record (object or array, every key
// required, unknown keys ignored) with its FeedbackAttachment records.
#pragma once

#include <string>
#include <vector>

#include "lib/json.h"

namespace velmorant::feedback {

struct FeedbackAttachment {
  std::string name;
  std::string mime;
  std::string data;  // the bytes
};

struct FeedbackPayload {
  std::string display_name;
  std::string from_email;
  std::string subject;
  std::string html_body;
  std::vector<FeedbackAttachment> attachments;
};

// Throws the invalid-arguments Error of `key` for `command` when a field is missing or mistyped.
FeedbackPayload read_payload(const Json& value, const std::string& key, const std::string& command);

}  // namespace velmorant::feedback
