// The pieces of an Internet mail message that the feedback mail writes itself: addresses,
// mailboxes with quoted or encoded display names, encoded header words (RFC 2047), attachment
// file names (RFC 2231), content types, the Date and Message-ID headers, and the settings copy.
#pragma once

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>

#include "lib/json.h"

namespace velmorant::feedback {

struct Address {
  std::string local;
  std::string domain;
  std::string text() const { return local + "@" + domain; }
};

// An addr-spec: a dot-atom or quoted local part, "@", a dot-atom domain or a domain literal.
// UTF-8 letters count as atom characters. Nothing for anything else (blanks, angle brackets,
// line breaks, a missing part).
std::optional<Address> parse_address(std::string_view text);

// A header text as it is when it is printable ASCII of a sensible length, else as encoded words
// ("=?UTF-8?B?...?=") on folded lines.
std::string header_text(std::string_view value);

// A mailbox for From, To or Reply-To: the bare address without a display name, else the name
// quoted ("Ann, Acme" <a@b.example>) or, when it is not printable ASCII, as encoded words. Control
// characters in the name become blanks.
std::string mailbox(std::string_view display_name, const Address& address);

// The Content-Disposition value of an attachment: the name quoted when it is printable ASCII,
// else written as filename*=UTF-8''... with percent escapes.
std::string attachment_disposition(std::string_view file_name);

// "type/subtype" with optional "; name=value" parameters, all tokens as MIME defines them.
bool is_mime_type(std::string_view text);

// "Tue, 05 Mar 2024 14:03:09 +0100" in the local time zone.
std::string date_header(std::time_t when);
// "<32 random hexadecimal digits@domain>".
std::string message_id(std::string_view domain);

// How many bytes content takes in a mail: as quoted-printable (at most: every byte but printable
// ASCII written as three, a line feed as CRLF, a soft line break every 75), and as Base64 on
// lines of 76.
uint64_t quoted_printable_size(std::string_view content);
uint64_t base64_size(uint64_t bytes);

// The settings document as pretty JSON (two spaces), every member named xToken, at any depth,
// emptied; "{}" when it cannot be written.
std::string settings_copy(Json settings);

}  // namespace velmorant::feedback
