/*
 * Runs a Python mail relay as a child process and reads back what it accepted. The constructor
 * makes a scratch folder, starts the script with pipes on its standard input and output, and waits
 * for the port it prints. The folder is handed to the child as its output, and mails() and raw()
 * read the files found there. The destructor closes the input pipe to end the child, then removes
 * the folder.
 */
#include "support/smtp_peer.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <stdexcept>

#include "lib/json.h"
#include "support/local_files.h"

extern char** environ;

namespace velmorant::test {
namespace fs = std::filesystem;

SmtpPeer::SmtpPeer(const TlsIdentity& identity, std::string user, std::string password, std::string refuse_domain) {
  std::string tmpl = (fs::temp_directory_path() / "velmorant-smtp-XXXXXX").string();
  if (!::mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
  dir_ = tmpl;
  std::string script = (fs::path(VELMORANT_TESTS_DIR) / "support" / "smtp_peer.py").string();
  std::vector<std::string> argv = {"/usr/bin/python3", script,           "--cert",     identity.cert_file,
                                   "--key",            identity.key_file, "--user",     user,
                                   "--password",       password,          "--out",      dir_.string(),
                                   "--refuse",         refuse_domain};
  // posix_spawn takes a null-terminated array of pointers. They point into the strings of argv,
  // which must not change before the spawn.
  std::vector<char*> args;
  for (auto& a : argv) args.push_back(a.data());
  args.push_back(nullptr);
  int in[2], out[2];
  // Close-on-exec keeps the parent's ends out of the child; only the copies on descriptors 0 and 1
  // survive. Without it the child would hold a write end of its own input and never see it close.
  if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_adddup2(&fa, in[0], STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&fa, out[1], STDOUT_FILENO);
  int rc = posix_spawn(&pid_, args[0], &fa, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  ::close(in[0]);
  ::close(out[1]);
  if (rc != 0) throw std::runtime_error("could not start the SMTP peer");
  stdin_fd_ = in[1];
  std::string line;
  // A child that exits without printing closes the pipe, which ends the loop with an empty line
  // and so port 0.
  char c;
  while (::read(out[0], &c, 1) == 1 && c != '\n') line += c;
  ::close(out[0]);
  port_ = line.empty() ? 0 : std::stoi(line);
  if (port_ <= 0) throw std::runtime_error("the SMTP peer did not start");
}

SmtpPeer::~SmtpPeer() {
  if (stdin_fd_ >= 0) ::close(stdin_fd_);  // the peer stops when its input closes
  int status = 0;
  if (pid_ > 0) {
    // 100 polls 50 ms apart give the child about 5 s to leave by itself.
    for (int i = 0; i < 100 && ::waitpid(pid_, &status, WNOHANG) == 0; ++i) ::usleep(50000);
    // If the loop has already reaped the child this returns -1, not 0, so the kill is reached only
    // for a child still running.
    if (::waitpid(pid_, &status, WNOHANG) == 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, &status, 0);
    }
  }
  // With an error_code a failed removal does not throw out of the destructor.
  std::error_code ec;
  fs::remove_all(dir_, ec);
}

std::vector<Json> SmtpPeer::mails() const {
  std::vector<fs::path> files;
  for (const auto& e : fs::directory_iterator(dir_))
    if (e.path().extension() == ".json") files.push_back(e.path());
  // Directory iteration has no defined order.
  std::sort(files.begin(), files.end());
  std::vector<Json> out;
  for (const auto& f : files) {
    out.push_back(json::parse(slurp(f)));
  }
  return out;
}

std::string SmtpPeer::raw(size_t index) const {
  char name[16];
  // Files are numbered from 1 with three digits: index 0 reads 001.eml.
  std::snprintf(name, sizeof name, "%03zu.eml", index + 1);
  return slurp(dir_ / name);
}

std::string base64_decode(const std::string& text) {
  std::string out(text.size() / 4 * 3 + 3, '\0');
  int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                          reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
  if (n < 0) throw std::runtime_error("bad Base64");
  // EVP_DecodeBlock counts padding as zero bytes, so they are cut off here: "QQ==" gives n = 3,
  // pad = 2 and one byte of text.
  size_t pad = 0;
  if (!text.empty() && text.back() == '=') pad = text.size() > 1 && text[text.size() - 2] == '=' ? 2 : 1;
  out.resize(static_cast<size_t>(n) - pad);
  return out;
}

}  // namespace velmorant::test
