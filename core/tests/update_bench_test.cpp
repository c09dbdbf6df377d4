// Benchmarks, not tests: run by bench/update.sh with --gtest_also_run_disabled_tests, one per
// process, so that the peak memory belongs to the benchmark alone.
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>

#include "deployment/deployment.h"
#include "feedback/feedback.h"
#include "feedback/payload.h"
#include "lib/digest.h"
#include "shell/fake/fake_shell.h"
#include "support/http_server.h"
#include "support/local_files.h"
#include "support/opener.h"
#include "support/process_status.h"
#include "support/smtp_peer.h"
#include "support/temp_home.h"
#include "support/test_ca.h"
#include "update/update.h"

namespace velmorant {
namespace {
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Resets the peak to the current size and answers that size.
long start_peak_kb() {
  // Writing 5 makes the kernel reset VmHWM. The stream is a temporary that closes with this
  // statement, so the reset is done before the size is read.
  std::ofstream("/proc/self/clear_refs") << "5";
  return test::status_kib("VmRSS");
}

// Needs a start value from start_peak_kb() in the same process; otherwise the peak may come from
// earlier work.
long peak_growth_kb(long start) { return test::status_kib("VmHWM") - start; }

double seconds_since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

std::string random_bytes(size_t n) {
  std::string s(n, '\0');
  // RAND_bytes takes its length as an int, so n has to stay below 2 GiB.
  RAND_bytes(reinterpret_cast<unsigned char*>(s.data()), static_cast<int>(n));
  return s;
}

TEST(UpdateBench, DISABLED_CheckUpdateOnLoopbackHttps) {
  test::HttpServer server([](const test::HttpRequest&) {
    // Version, address and digest, one to a line. The check does not download the installer, so
    // nothing has to exist at that address.
    return test::HttpResponse::text("35.10.31\nhttps://127.0.0.1/pool/update.deb\n" + std::string(64, 'a') + "\n");
  }, test::trusted_ca().server);
  deployment::Settings s;
  s.update_version_url = server.url("/updates/dashboard/version.txt");
  s.tls_ca_file = test::trusted_ca().ca_file;
  update::UpdateOffer offer;
  std::vector<double> ms;
  for (int i = 0; i < 50; ++i) {
    auto start = Clock::now();
    bool available = update::check_update_blocking(s, offer).available;
    ms.push_back(seconds_since(start) * 1000);
    // Stands after the time is taken, so it adds nothing to it, and it stops the run before a
    // quickly failing check could pass for a fast one.
    ASSERT_TRUE(available);
  }
  // 50 values have no single middle one: after sorting, the median is the mean of the 25th and
  // 26th, ms[24] and ms[25].
  std::sort(ms.begin(), ms.end());
  std::printf("check_update on loopback HTTPS, 50 calls: median %.1f ms, worst %.1f ms (goal < 50 ms)\n",
              (ms[24] + ms[25]) / 2, ms.back());
}

// The update server runs in a child process, so that its copy of the image is not counted.
TEST(UpdateBench, DISABLED_RunUpdateOf128MiBImage) {
  test::TempHome home;
  // Made before the fork, so that the server in the child and the client in the parent use the
  // same authority and files.
  const auto& ca = test::trusted_ca();
  // port_pipe brings the child's port and digest to the parent. stop_pipe carries no data: closing
  // its write end is the signal to stop.
  int port_pipe[2], stop_pipe[2];
  ASSERT_EQ(::pipe(port_pipe), 0);
  ASSERT_EQ(::pipe(stop_pipe), 0);
  // A real package just under the limit, so that the desktop entry takes it.
  fs::path deb = test::make_deb(home.path(), "35.10.31", update::BYTES_LIMIT - 256 * 1024);
  const size_t size = fs::file_size(deb);
  pid_t child = ::fork();
  if (child == 0) {
    ::close(port_pipe[0]);
    ::close(stop_pipe[1]);
    // Shared, so that copies of the handler do not copy the image.
    auto image = std::make_shared<std::string>(test::slurp(deb));
    std::string sha = digest::sha256_hex(*image);
    test::HttpServer server([image](const test::HttpRequest&) {
      return test::HttpResponse::text(*image, "application/vnd.debian.binary-package");
    }, ca.server);
    std::string msg = std::to_string(server.port()) + " " + sha + "\n";
    (void)!::write(port_pipe[1], msg.data(), msg.size());
    // The child leaves through _exit, which runs no destructors: the home folder and the
    // certificates it inherited stay in place for the parent.
    char c;
    (void)!::read(stop_pipe[0], &c, 1);  // until the parent closes its end
    ::_exit(0);
  }
  ::close(port_pipe[1]);
  ::close(stop_pipe[0]);
  // The line is "port digest". The parent has closed its own write end, so a child that dies early
  // ends the loop instead of blocking it.
  std::string msg;
  char c;
  while (::read(port_pipe[0], &c, 1) == 1 && c != '\n') msg += c;
  std::string port = msg.substr(0, msg.find(' ')), sha = msg.substr(msg.find(' ') + 1);

  fs::path tmp = home.path() / "tmp";
  fs::create_directories(tmp);
  // The saved package lands below the private home and is removed with it.
  setenv("TMPDIR", tmp.c_str(), 1);
  test::TestOpener opener(home.path());
  deployment::Settings s;
  s.tls_ca_file = ca.ca_file;
  update::UpdateOffer offer;
  // run_update accepts only an address and digest that were offered, so the offer is filled in by
  // hand in place of a check.
  update::UpdateStatus offered;
  offered.available = true;
  offered.url = "https://127.0.0.1:" + port + "/pool/velmorant-dashboard_35.10.31_all.deb";
  offered.sha256 = sha;
  offer.set(offered);
  shell::FakeShell fake;

  // Taken after the set-up, so that only memory used by the update itself counts as growth.
  long before = start_peak_kb();
  auto start = Clock::now();
  update::run_update_blocking(offered.url, sha, s, offer, fake);
  double secs = seconds_since(start);
  long growth = peak_growth_kb(before);
  ::close(stop_pipe[1]);
  ::waitpid(child, nullptr, 0);
  // The opener may still be at work when run_update returns, hence the wait of up to 60 s.
  auto opened = opener.opened(60000);
  ASSERT_TRUE(opened);
  EXPECT_EQ(opened->sha256, sha);
  // growth is in KiB: divided by 1024 it is MiB, multiplied by 1024 it is bytes, to compare with
  // the size.
  std::printf("run_update of a %.1f MiB image on loopback HTTPS (download, SHA-256, save, hand-over): %.2f s, "
              "peak RSS growth %.0f MiB = %.2fx the image (goal <= 1.5x)\n",
              size / (1024.0 * 1024.0), secs, growth / 1024.0, growth * 1024.0 / static_cast<double>(size));
  unsetenv("TMPDIR");
}

TEST(UpdateBench, DISABLED_SendFeedbackWith10MiBPicture) {
  test::TempHome home;
  const auto& ca = test::trusted_ca();
  test::SmtpPeer peer(ca.server, "bench", "bench-password");
  deployment::Settings s;
  s.feedback_mailbox = "feedback@velmorant.example";
  s.smtp_relay_host = "127.0.0.1";
  s.smtp_relay_port = std::to_string(peer.port());
  s.smtp_user = "bench";
  s.smtp_password = req_headers::Secret("bench-password");
  s.tls_ca_file = ca.ca_file;

  // What the drawer sends: the picture inside the HTML body as a data URL.
  const size_t picture = 10 * 1024 * 1024;
  std::string raw = random_bytes(picture);
  // Base64 makes 4 characters of every 3 bytes or part of them: 10485760 bytes are 3495254 groups,
  // so 13981016 characters.
  std::string b64(4 * ((picture + 2) / 3), '\0');
  // EVP_EncodeBlock also writes a closing zero byte, which falls on the string's own terminator.
  EVP_EncodeBlock(reinterpret_cast<unsigned char*>(b64.data()), reinterpret_cast<const unsigned char*>(raw.data()),
                  static_cast<int>(picture));
  // clear() alone keeps the capacity. The buffers are given back before the measurement, because
  // freed memory that stayed resident could be reused and hide part of the growth.
  raw.clear();
  raw.shrink_to_fit();
  // The argument as the bridge hands it over.
  Json payload = {{"displayName", "Bench"}, {"fromEmail", "bench@acme.example"},
                  {"subject", "Velmorant Dashboard: Bug report"},
                  {"htmlBody", "<p>Screenshot:</p><img src=\"data:image/png;base64," + b64 + "\">"},
                  {"attachments", Json::array()}};
  b64.clear();
  b64.shrink_to_fit();
  // get_ref avoids another copy of the body of about 13 MiB.
  double body_mib = payload["htmlBody"].get_ref<const std::string&>().size() / (1024.0 * 1024.0);

  long before = start_peak_kb();
  auto start = Clock::now();
  feedback::send_feedback_blocking(feedback::read_payload(payload, "payload", "send_feedback"), s);
  double secs = seconds_since(start);
  long growth = peak_growth_kb(before);
  // The figures mean something only if the relay accepted the mail.
  ASSERT_EQ(peer.mails().size(), 1u);
  std::printf("send_feedback with a 10 MiB picture (%.1f MiB HTML body) to a loopback relay: %.2f s, "
              "peak RSS growth %.1f MiB\n",
              body_mib, secs, growth / 1024.0);
}

}  // namespace
}  // namespace velmorant
