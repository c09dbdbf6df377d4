/*
 * Builds one feedback mail as MIME parts and hands it to an SMTP relay over TLS with libcurl,
 * returning once the transfer has succeeded and throwing Error otherwise. Addresses, relay
 * settings and the estimated size are checked first, so bad input fails before the relay is
 * contacted. The bodies are not copied into the MIME tree: libcurl pulls them through callbacks
 * while the transfer runs, so the payload, the settings text and the vector of sources must stay
 * alive and in place until then. The relay's replies are collected on the side to explain a
 * failure.
 */
#include "feedback/feedback.h"

#include <curl/curl.h>

#include <cstring>
#include <ctime>
#include <memory>

#include "config/config.h"
#include "feedback/mail_format.h"
#include "lib/error.h"
#include "lib/text.h"
#include "lib/unicode.h"
#include "platform/curl_handle.h"

namespace velmorant::feedback {
namespace {

namespace curl = platform::curl;

// Used for connecting, for awaiting a reply and for a stalled transfer, each on its own; the whole
// send has no overall limit.
constexpr long NETWORK_TIMEOUT_S = 60;

struct MimeDeleter {
  void operator()(curl_mime* m) const { curl_mime_free(m); }
};
struct UrlDeleter {
  void operator()(CURLU* u) const { curl_url_cleanup(u); }
};

void add(curl::List& list, const std::string& line) {
  if (!list.add(line)) throw Error("could not build the feedback mail");
}

// Streams one part's content from a string that outlives the transfer (no copy of large bodies).
struct Source {
  std::string_view bytes;
  size_t pos = 0;

  // Returning 0 tells libcurl the part has ended. Ten bytes read through a 4-byte buffer come out
  // as 4, 4, 2 and then 0.
  static size_t read(char* buffer, size_t size, size_t count, void* arg) {
    auto* s = static_cast<Source*>(arg);
    size_t n = std::min(size * count, s->bytes.size() - s->pos);
    std::memcpy(buffer, s->bytes.data() + s->pos, n);
    s->pos += n;
    return n;
  }
  // Lets libcurl rewind a part it has to read again. An offset equal to the size is accepted and
  // makes the next read return 0; anything beyond is refused, because `read` subtracts `pos` from
  // the size and would wrap around.
  static int seek(void* arg, curl_off_t offset, int origin) {
    auto* s = static_cast<Source*>(arg);
    if (origin != SEEK_SET || offset < 0 || static_cast<size_t>(offset) > s->bytes.size()) return CURL_SEEKFUNC_FAIL;
    s->pos = static_cast<size_t>(offset);
    return CURL_SEEKFUNC_OK;
  }
};

// The relay's last refusal (a reply of 400 or more), kept from what it said during the transfer:
// the mail client's own error text names the step and the code but not the relay's reason.
class Refusal {
 public:
  // The data is not null-terminated, hence the explicit size. Other kinds of debug data, including
  // what is sent to the relay, are ignored.
  static int on_debug(CURL*, curl_infotype type, char* data, size_t size, void* arg) {
    if (type == CURLINFO_HEADER_IN) static_cast<Refusal*>(arg)->line(std::string_view(data, size));
    return 0;
  }
  const std::string& text() const { return text_; }

 private:
  // A reply is one or more lines "NNN-..." ending with "NNN ...".
  void line(std::string_view raw) {
    std::string_view l = text::trim(raw);
    if (l.size() < 3 || l[0] < '0' || l[0] > '9') return;
    if (!reply_.empty()) reply_ += " ";
    reply_ += unicode::lossy(l);
    // A hyphen after the code means more lines follow, so the text is kept. "550-Blocked" and then
    // "550 see policy" end up as "550-Blocked 550 see policy".
    if (l.size() > 3 && l[3] == '-') return;
    // A later success does not erase a stored refusal; only another refusal replaces it.
    if (l[0] >= '4') text_ = reply_;
    reply_.clear();
  }
  std::string reply_, text_;
};

void check(CURLcode rc) {
  if (rc != CURLE_OK) throw Error(std::string("could not build the feedback mail: ") + curl_easy_strerror(rc));
}

// The part keeps a pointer to `source`, so that object must not move or die before the transfer
// ends. The type and encoder strings are copied by libcurl. A null `disposition` leaves the part
// without that header, as for the mail's body.
void add_part(curl_mime* mime, Source& source, const std::string& type, const char* encoder,
              const std::string* disposition) {
  curl_mimepart* part = curl_mime_addpart(mime);
  if (!part) throw Error("could not build the feedback mail: out of memory");
  check(curl_mime_data_cb(part, static_cast<curl_off_t>(source.bytes.size()), Source::read, Source::seek, nullptr,
                          &source));
  check(curl_mime_type(part, type.c_str()));
  check(curl_mime_encoder(part, encoder));
  if (disposition) {
    curl::List headers;
    add(headers, "Content-Disposition: " + *disposition);
    check(curl_mime_headers(part, headers.release(), 1));  // the part owns the list now
  }
}

constexpr uint64_t PART_OVERHEAD = 1024;  // a part's boundary and headers, generously

// The size of the whole mail as sent, headers and part headers counted generously.
uint64_t mail_size(const FeedbackPayload& payload, std::string_view settings_json) {
  // The four fixed shares cover the mail headers, the HTML part and the settings part, with room
  // to spare. With two attachments the overhead is 6 * 1024 = 6144 bytes on top of the encoded
  // contents.
  uint64_t size = 4 * PART_OVERHEAD + quoted_printable_size(payload.html_body) + base64_size(settings_json.size());
  for (const auto& a : payload.attachments) size += PART_OVERHEAD + base64_size(a.data.size());
  return size;
}

std::string required(const std::string& value, const char* key) {
  if (value.empty()) throw Error(std::string(key) + " is not set in the deployment settings (" + deployment::path() + ")");
  return value;
}

// An empty setting selects the default port. "65535" passes, while "0", "65536" and text that is
// not a number throw.
unsigned relay_port(const std::string& value) {
  if (value.empty()) return DEFAULT_PORT;
  auto port = text::parse_unsigned(value);
  if (!port || *port == 0 || *port > 65535) throw Error("SMTP_RELAY_PORT is not a port number: " + text::quoted(value));
  return static_cast<unsigned>(*port);
}

// Setting the parts one by one makes libcurl check the host as a host, so a value containing a
// slash is rejected instead of altering the rest of the URL. After the first failure the remaining
// steps are skipped and `rc` keeps its reason.
std::string relay_url(const std::string& host, unsigned port) {
  std::unique_ptr<CURLU, UrlDeleter> u(curl_url());
  if (!u) throw Error("could not build the relay address");
  CURLUcode rc = curl_url_set(u.get(), CURLUPART_SCHEME, "smtps", CURLU_NON_SUPPORT_SCHEME);
  if (rc == CURLUE_OK) rc = curl_url_set(u.get(), CURLUPART_HOST, host.c_str(), 0);
  if (rc == CURLUE_OK) rc = curl_url_set(u.get(), CURLUPART_PORT, std::to_string(port).c_str(), 0);
  if (rc != CURLUE_OK) throw Error("SMTP_RELAY_HOST is not a host name: " + text::quoted(host) + ": " + curl_url_strerror(rc));
  char* url = nullptr;
  if (curl_url_get(u.get(), CURLUPART_URL, &url, 0) != CURLUE_OK) throw Error("could not build the relay address");
  // The string belongs to libcurl, so it is copied before being released with `curl_free`.
  std::string out(url);
  curl_free(url);
  return out;
}

}  // namespace

void send_feedback_blocking(const FeedbackPayload& payload, const deployment::Settings& settings) {
  // The user's mailbox, for Reply-To only.
  std::optional<std::string> user;
  std::string from_email(text::trim(payload.from_email));
  // A blank address is allowed and just means no Reply-To; one that is filled in but malformed
  // stops the send.
  if (!from_email.empty()) {
    auto address = parse_address(from_email);
    if (!address) throw Error("Invalid e-mail address: '" + from_email + "'");
    user = mailbox(text::trim(payload.display_name), *address);
  }
  std::string mailbox_text = required(settings.feedback_mailbox, "FEEDBACK_MAILBOX");
  auto product_address = parse_address(mailbox_text);
  if (!product_address)
    throw Error("FEEDBACK_MAILBOX is not a valid e-mail address: '" + mailbox_text + "'");
  std::string product = mailbox(PRODUCT_NAME, *product_address);

  std::string host = required(settings.smtp_relay_host, "SMTP_RELAY_HOST");
  unsigned port = relay_port(settings.smtp_relay_port);
  std::string url = relay_url(host, port);

  std::string settings_json = settings_copy(config::load());
  // The size is rounded up and the limit down, so the message never shows two equal numbers:
  // 25,000,001 bytes reads as 26 MB.
  if (uint64_t size = mail_size(payload, settings_json); size > MAX_MAIL_BYTES)
    throw Error("the feedback mail would be " + std::to_string((size + 999'999) / 1'000'000) + " MB as sent, more than the " +
                std::to_string(MAX_MAIL_BYTES / 1'000'000) + " MB that mail relays accept: send fewer or smaller pictures");

  curl::Easy client = curl::make_easy();
  if (!client) throw Error("could not create a mail client");
  CURL* c = client.get();

  curl::List headers;
  add(headers, "Date: " + date_header(std::time(nullptr)));
  // The product's mailbox is both sender and recipient.
  add(headers, "From: " + product);
  add(headers, "To: " + product);
  add(headers, "Subject: " + header_text(payload.subject));
  if (user) add(headers, "Reply-To: " + *user);
  add(headers, "Message-ID: " + message_id(product_address->domain));

  std::unique_ptr<curl_mime, MimeDeleter> mime(curl_mime_init(c));
  if (!mime) throw Error("could not build the feedback mail: out of memory");
  std::vector<Source> sources;
  // Room for the HTML body, the attachments and the settings, so 5 for three attachments. Without
  // it a `push_back` could reallocate and leave the parts already added pointing at freed memory.
  sources.reserve(payload.attachments.size() + 2);
  std::vector<std::string> dispositions;
  dispositions.reserve(payload.attachments.size() + 1);

  sources.push_back({payload.html_body});
  add_part(mime.get(), sources.back(), "text/html; charset=utf-8", "quoted-printable", nullptr);
  for (const auto& a : payload.attachments) {
    sources.push_back({a.data});
    dispositions.push_back(attachment_disposition(a.name));
    // A type that is not well formed falls back to plain text, which keeps it out of the part's
    // header.
    add_part(mime.get(), sources.back(), is_mime_type(a.mime) ? a.mime : "text/plain; charset=utf-8", "base64",
             &dispositions.back());
  }
  sources.push_back({settings_json});
  dispositions.push_back(attachment_disposition("settings.json"));
  add_part(mime.get(), sources.back(), "application/json; charset=utf-8", "base64", &dispositions.back());

  curl::List recipients;
  // The relay delivers by these envelope addresses, not by the From and To headers, so they are
  // set separately.
  add(recipients, "<" + product_address->text() + ">");
  std::string envelope_from = "<" + product_address->text() + ">";

  char errbuf[CURL_ERROR_SIZE] = {0};
  curl_easy_setopt(c, CURLOPT_URL, url.c_str());
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "smtps");
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, NETWORK_TIMEOUT_S);
  curl_easy_setopt(c, CURLOPT_SERVER_RESPONSE_TIMEOUT, NETWORK_TIMEOUT_S);
  // Aborts when the speed stays below 1 byte per second for the whole timeout, so a slow but
  // moving upload can finish.
  curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, NETWORK_TIMEOUT_S);
  curl::trust_only(c, settings.tls_ca_file);
  // With no user name set, no credentials are given to libcurl.
  if (!settings.smtp_user.empty()) {
    curl_easy_setopt(c, CURLOPT_USERNAME, settings.smtp_user.c_str());
    curl_easy_setopt(c, CURLOPT_PASSWORD, settings.smtp_password.expose().c_str());
  }
  curl_easy_setopt(c, CURLOPT_MAIL_FROM, envelope_from.c_str());
  // Unlike string options, the lists and the MIME tree are not copied; libcurl uses them in place
  // during the transfer.
  curl_easy_setopt(c, CURLOPT_MAIL_RCPT, recipients.get());
  curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());
  curl_easy_setopt(c, CURLOPT_MIMEPOST, mime.get());
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errbuf);
  Refusal refusal;
  curl_easy_setopt(c, CURLOPT_DEBUGFUNCTION, Refusal::on_debug);
  curl_easy_setopt(c, CURLOPT_DEBUGDATA, &refusal);
  curl_easy_setopt(c, CURLOPT_VERBOSE, 1L);  // only to the callback above, which reads replies alone

  CURLcode rc = curl_easy_perform(c);
  if (rc != CURLE_OK) {
    // The error buffer is usually more specific than the generic text for the code, but libcurl
    // may leave it empty, which the zeroed first byte reveals.
    std::string reason = errbuf[0] ? std::string(errbuf) : std::string(curl_easy_strerror(rc));
    if (!refusal.text().empty()) reason += " (the relay said: " + refusal.text() + ")";
    throw Error("mail relay " + host + ":" + std::to_string(port) + ": " + reason);
  }
}

}  // namespace velmorant::feedback
