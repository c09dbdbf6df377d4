// An SMTP relay on 127.0.0.1 (smtp_peer.py, Debian's aiosmtpd) with implicit TLS and a login.
// Each accepted mail is read back as Python's email package parsed it.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

#include "lib/json.h"
#include "support/test_ca.h"

namespace velmorant::test {

class SmtpPeer {
 public:
  // A mail with this subject is refused at DATA with 554.
  static constexpr const char* REFUSED_SUBJECT = "Refuse at DATA";

  // Recipients at refuse_domain are refused with 550.
  SmtpPeer(const TlsIdentity& identity, std::string user, std::string password, std::string refuse_domain = "");
  ~SmtpPeer();
  SmtpPeer(const SmtpPeer&) = delete;
  SmtpPeer& operator=(const SmtpPeer&) = delete;

  int port() const { return port_; }
  // The accepted mails, in order: mailFrom, rcptTos, headers, from, to, replyTo, type, parts
  // (type, charset, filename, disposition, encoding, data as Base64), longestLine, defects.
  std::vector<Json> mails() const;
  std::string raw(size_t index) const;  // the mail as received

 private:
  std::filesystem::path dir_;
  pid_t pid_ = -1;
  int stdin_fd_ = -1;
  int port_ = 0;
};

std::string base64_decode(const std::string& text);

}  // namespace velmorant::test
