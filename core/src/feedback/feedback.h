// The feedback mail: one HTML message to the maker's feedback mailbox through the maker's mail
// relay (implicit TLS, a login), with the payload's attachments and a copy of the settings
// document. From and the envelope sender are the product's mailbox; the user's address, when
// given, stands only in Reply-To.
#pragma once

#include <cstdint>

#include "deployment/deployment.h"
#include "feedback/payload.h"

namespace velmorant::feedback {

inline constexpr const char* PRODUCT_NAME = "Velmorant Dashboard";
inline constexpr unsigned DEFAULT_PORT = 465;
// The largest mail sent, as sent (encoded): what mail relays commonly accept.
inline constexpr uint64_t MAX_MAIL_BYTES = 25'000'000;

// Resolves once the relay has accepted the mail; throws Error with the reason otherwise. A mail
// larger than MAX_MAIL_BYTES as sent is refused before it is built.
void send_feedback_blocking(const FeedbackPayload& payload, const deployment::Settings& settings);

}  // namespace velmorant::feedback
