// Certificate authorities made with the openssl tool for one test process: each has its root
// certificate and a certificate for 127.0.0.1 (and localhost) that it signed.
#pragma once

#include <filesystem>
#include <string>

#include "support/http_server.h"

namespace velmorant::test {

struct TestCa {
  std::string ca_file;  // the root, to trust
  TlsIdentity server;   // the 127.0.0.1 certificate and its key
};

// The authority the tests trust (TLS_CA_FILE), and another one nobody trusts.
const TestCa& trusted_ca();
const TestCa& foreign_ca();

}  // namespace velmorant::test
