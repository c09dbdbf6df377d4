/*
 * Reads the JSON argument into a FeedbackPayload, each field by position and key through Record. A
 * new field needs its own index and a higher count in check_length.
 */
#include "feedback/payload.h"

#include "lib/args.h"
#include "lib/record.h"

namespace velmorant::feedback {
namespace {

std::string read_bytes(const Record& r, size_t index, Field f) {
  const Json& list = r.sequence(index, f);
  std::string bytes;
  bytes.reserve(list.size());
  for (const auto& b : list) {
    if (!b.is_number_integer()) r.fail("invalid type: " + Args::describe(b) + ", expected u8");
    // Json keeps unsigned and signed integers apart, and each is compared in its own type: a huge
    // unsigned number read as int64_t could turn negative. 300 fails the first test, -1 the
    // second.
    if (b.is_number_unsigned() ? b.get<uint64_t>() > 255 : (b.get<int64_t>() < 0 || b.get<int64_t>() > 255))
      r.fail("invalid value: " + Args::describe(b) + ", expected u8");
    bytes += static_cast<char>(b.get<int64_t>());
  }
  return bytes;
}

}  // namespace

FeedbackPayload read_payload(const Json& value, const std::string& key, const std::string& command) {
  Record r(value, "FeedbackPayload", key, command);
  r.check_length(5);
  FeedbackPayload p;
  p.display_name = r.string(0, {"displayName", true});
  p.from_email = r.string(1, {"fromEmail", true});
  p.subject = r.string(2, {"subject", true});
  p.html_body = r.string(3, {"htmlBody", true});
  // Attachments are read with the same key and command as the payload, and one bad element fails
  // the whole read.
  for (const auto& item : r.sequence(4, {"attachments", true})) {
    Record a(item, "FeedbackAttachment", key, command);
    a.check_length(3);
    FeedbackAttachment att;
    att.name = a.string(0, {"name", true});
    att.mime = a.string(1, {"mime", true});
    att.data = read_bytes(a, 2, {"data", true});
    p.attachments.push_back(std::move(att));
  }
  return p;
}

}  // namespace velmorant::feedback
