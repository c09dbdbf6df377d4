/*
 * Makes short-lived certificate authorities with the openssl command line. trusted_ca() and
 * foreign_ca() each keep their result in a function static, so the first call runs the tool and
 * later calls return the same paths. The files lie below one folder per process, which goes when
 * the statics are destroyed.
 */
#include "support/test_ca.h"

#include <fstream>
#include <stdexcept>

#include "support/tools.h"

namespace velmorant::test {
namespace fs = std::filesystem;

namespace {

// A folder that lives as long as the test process.
class ProcessFolder {
 public:
  ProcessFolder() {
    std::string tmpl = (fs::temp_directory_path() / "velmorant-ca-XXXXXX").string();
    if (!::mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
    path = tmpl;
  }
  ~ProcessFolder() {
    std::error_code ec;
    fs::remove_all(path, ec);
  }
  fs::path path;
};

const fs::path& folder() {
  // Destroyed at a normal exit only: a forked child that leaves through _exit does not delete the
  // folder under its parent.
  static ProcessFolder f;
  return f.path;
}

TestCa make_ca(const std::string& dir_name, const std::string& name) {
  fs::path dir = folder() / dir_name;
  fs::create_directories(dir);
  auto p = [&dir](const char* file) { return (dir / file).string(); };
  // -nodes leaves the keys unencrypted, so that nothing asks for a passphrase when they are
  // loaded.
  std::vector<std::string> ec_key = {"-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"};
  std::vector<std::string> ca = {"openssl", "req", "-x509"};
  ca.insert(ca.end(), ec_key.begin(), ec_key.end());
  ca.insert(ca.end(), {"-keyout", p("ca.key"), "-out", p("ca.pem"), "-days", "3", "-subj", "/CN=" + name,
                       "-addext", "basicConstraints=critical,CA:TRUE", "-addext", "keyUsage=critical,keyCertSign,cRLSign"});
  run_tool_checked(ca);
  std::vector<std::string> csr = {"openssl", "req"};
  csr.insert(csr.end(), ec_key.begin(), ec_key.end());
  csr.insert(csr.end(), {"-keyout", p("server.key"), "-out", p("server.csr"), "-subj", "/CN=127.0.0.1"});
  run_tool_checked(csr);
  // Clients connect by address, and an address is matched against the IP entry of subjectAltName.
  // The stream is a temporary that closes with this statement, so the file is complete before
  // openssl reads it.
  std::ofstream(p("server.ext")) << "subjectAltName=IP:127.0.0.1,DNS:localhost\nbasicConstraints=CA:FALSE\n"
                                    "extendedKeyUsage=serverAuth\n";
  run_tool_checked({"openssl", "x509", "-req", "-in", p("server.csr"), "-CA", p("ca.pem"), "-CAkey", p("ca.key"),
            "-CAcreateserial", "-out", p("server.pem"), "-days", "3", "-extfile", p("server.ext")});
  return TestCa{p("ca.pem"), TlsIdentity{p("server.pem"), p("server.key")}};
}

}  // namespace

const TestCa& trusted_ca() {
  static const TestCa ca = make_ca("trusted", "Velmorant Test Root");
  return ca;
}

const TestCa& foreign_ca() {
  // The same steps with another root key: a client that trusts only the root of trusted_ca()
  // rejects this server certificate.
  static const TestCa ca = make_ca("foreign", "Somebody Else Root");
  return ca;
}

}  // namespace velmorant::test
