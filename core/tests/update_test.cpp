// The update check and install on a loopback HTTPS update server (openssl-made authority),
// with a plain server that must never be reached, a real package from dpkg-deb and the real
// xdg-open handing it to a test desktop entry.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <mutex>

#include "lib/digest.h"
#include "lib/log.h"
#include "support/deployment_file.h"
#include "support/http_server.h"
#include "support/local_files.h"
#include "support/opener.h"
#include "support/program_fixture.h"
#include "support/test_ca.h"
#include "update/fetch.h"
#include "update/version.h"

namespace velmorant {
namespace {
namespace fs = std::filesystem;
using test::HttpResponse;

// The key is first * 10000 + second * 100 + third: 35.10.30 gives 350000 + 1000 + 30 = 351030. The
// two-part form needs exactly four digits after the point, read as two and two, so 35.1030 gives
// the same. Parts are not limited to 99, which is why 1.100.0 and 2.0.0 share 20000.
TEST(VersionKey, BothFormsOfOneReleaseShareAKey) {
  // A version without a key is nullopt, not 0, since 0.0.0 has the key 0. Blanks around the whole
  // text are trimmed, but not those inside it. The long numbers test the edge of 64 bits:
  // 1844674407370955 * 10000 + 1615 is exactly UINT64_MAX, and one more must give no key instead
  // of wrapping round to a small one.
  struct Case {
    const char* version;
    std::optional<uint64_t> key;
  } cases[] = {
      {"35.1030", 351030},
      {"35.10.30", 351030},
      {" 35.10.30\t", 351030},
      {"+35.+10.+30", 351030},
      {"35.10.31", 351031},
      {"35.0000", 350000},
      {"0.0.0", 0},
      {"1.100.0", 20000},
      {"2.0.0", 20000},
      {"35.103", std::nullopt},
      {"35.10300", std::nullopt},
      {"35.+103", std::nullopt},
      {"35.10.", std::nullopt},
      {"35..30", std::nullopt},
      {"35. 10.30", std::nullopt},
      {"35.10.-1", std::nullopt},
      {"35.1a.0", std::nullopt},
      {"35", std::nullopt},
      {"1.2.3.4", std::nullopt},
      {"", std::nullopt},
      {"v35.10.30", std::nullopt},
      {"1844674407370955.16.15", UINT64_MAX},
      {"1844674407370955.16.16", std::nullopt},
      {"1844674407370956.0.0", std::nullopt},
      {"1844674407370955.1615", UINT64_MAX},
      {"1844674407370955.1616", std::nullopt},
      {"0.184467440737095517.0", std::nullopt},
      {"0.0.18446744073709551615", UINT64_MAX},
      {"0.0.18446744073709551616", std::nullopt},
      {"99999999999999999999.0.0", std::nullopt},
  };
  // The brackets make blanks and the empty string visible in a failure message.
  for (const auto& c : cases) EXPECT_EQ(update::version_key(c.version), c.key) << "[" << c.version << "]";
}

// Both servers answer this path with the version file; downloads() counts requests for other
// paths.
constexpr const char* VERSION_PATH = "/updates/dashboard/version.txt";
// What run_update may take by its own bounds: the download's 300-s limit and the 5 s it waits for
// the opener's verdict. The opener itself may still be running after that on a loaded machine.
constexpr int RUN_UPDATE_WAIT_MS = 310'000;
constexpr int OPENER_RECORD_WAIT_MS = 60'000;
// Configured as UPDATE_INSTALLER_URL: the address check_update reports when the version file gives
// none.
constexpr const char* INSTALLER_PATH = "/updates/dashboard/Velmorant_Dashboard_Setup.deb";

// Runs the program's commands against two servers that share one answer(). The plain server would
// serve all that the HTTPS one does, so a forbidden request shows in its counter and is not hidden
// by a failed download. TMPDIR points into the private home, where folders() finds what an update
// left behind.
class UpdateTest : public test::ProgramTest {
 protected:
  UpdateTest()
      : deployment(home.path() / "deployment.cfg"),
        plain([this](const test::HttpRequest& r) { return answer(r); }),
        https([this](const test::HttpRequest& r) { return answer(r); }, test::trusted_ca().server) {
    tmp = home.path() / "tmp";
    fs::create_directories(tmp);
    // TMPDIR belongs to the whole process. An unset one is remembered as nullopt, so that the
    // destructor unsets it again.
    if (const char* t = std::getenv("TMPDIR")) old_tmpdir = t;
    setenv("TMPDIR", tmp.c_str(), 1);
    deb = test::slurp(test::make_deb(home.path()));
    sha = digest::sha256_hex(deb);
    // The servers are members and were built before this body, so the port in the address is known
    // here.
    configure(https.url(VERSION_PATH));
  }
  ~UpdateTest() override {
    if (old_tmpdir) setenv("TMPDIR", old_tmpdir->c_str(), 1); else unsetenv("TMPDIR");
  }

  // Replaces the deployment file as a whole. Passing another authority's root makes the same HTTPS
  // server one that the program does not trust.
  void configure(const std::string& version_url, const std::string& ca_file = test::trusted_ca().ca_file) {
    deployment.write({{"UPDATE_VERSION_URL", version_url}, {"UPDATE_INSTALLER_URL", https.url(INSTALLER_PATH)},
                      {"TLS_CA_FILE", ca_file}});
  }
  void serve_version(HttpResponse r) {
    // Requests are answered while the test runs, and answer() reads version under the same lock.
    std::lock_guard<std::mutex> g(lock);
    version = std::move(r);
  }
  HttpResponse answer(const test::HttpRequest& r) {
    // The first match wins. "/to-http/version.txt" has to come before the general "/to-http/"
    // prefix, which leads to a package instead of a version file. A path that matches nothing gets
    // the real package, so the cases are free to make up installer addresses.
    std::lock_guard<std::mutex> g(lock);
    if (r.path == VERSION_PATH) return version;
    if (r.path.rfind("/missing", 0) == 0) return HttpResponse::status_only(404, "Not Found");
    if (r.path == "/to-http/version.txt") return HttpResponse::redirect(plain.url(VERSION_PATH));
    if (r.path == "/to-https/version.txt") return HttpResponse::redirect(https.url(VERSION_PATH));
    if (r.path.rfind("/to-http/", 0) == 0) return HttpResponse::redirect(plain.url("/pool/update.deb"));
    // One byte over the limit, the smallest body that has to be refused.
    if (r.path.rfind("/big/", 0) == 0) return HttpResponse::text(std::string(update::TEXT_LIMIT + 1, 'x'));
    if (r.path.rfind("/notes/", 0) == 0) return HttpResponse::text("<html>notes</html>", "text/html");
    return HttpResponse::text(deb, "application/vnd.debian.binary-package");
  }
  // {https}, {http}: the servers; {sha}, {SHA}: the package's digest; {bad}: another digest.
  std::string expand(std::string s) const {
    // The cases use placeholders because the ports and the package's digest are known only once
    // the fixture is built.
    std::string upper = sha;
    // toupper is undefined for negative values, hence the cast to unsigned char first.
    for (auto& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    const std::pair<std::string, std::string> names[] = {
        {"{https}", https.base()}, {"{http}", plain.base()}, {"{sha}", sha}, {"{SHA}", upper}, {"{bad}", std::string(64, '0')}};
    // Each name is replaced until none is left. The loop ends because no value contains a
    // placeholder.
    for (const auto& [name, value] : names)
      for (size_t p; (p = s.find(name)) != std::string::npos;) s.replace(p, name.size(), value);
    return s;
  }
  size_t downloads() const {
    size_t n = 0;
    // The comparison adds 1 for each request that is not for the version file, so the check made
    // before an update does not count.
    for (const auto& r : https.requests()) n += r.path != VERSION_PATH;
    return n;
  }
  std::vector<fs::path> folders() const {
    std::vector<fs::path> out;
    for (const auto& e : fs::directory_iterator(tmp)) out.push_back(e.path());
    return out;
  }
  std::vector<int> exits() {
    // Collects the codes of the exit operations the fake shell recorded: {0} means that the
    // program ended once, with success.
    std::vector<int> codes;
    for (const auto& op : fake.ops())
      if (op.op == "exit") codes.push_back(op.detail["code"].get<int>());
    return codes;
  }
  static unsigned mode(const fs::path& p) {
    // lstat looks at the entry itself, so a symbolic link is not taken for its target. The struct
    // starts zeroed, so a missing file gives mode 0. The mask drops the file type and keeps the
    // permission bits with setuid, setgid and sticky.
    struct stat st{};
    ::lstat(p.c_str(), &st);
    return st.st_mode & 07777;
  }

  test::DeploymentFile deployment;
  fs::path tmp;
  std::optional<std::string> old_tmpdir;
  std::string deb, sha;
  // lock and version stand before the servers on purpose: members are built in this order and
  // destroyed in reverse, so both exist for as long as a server object whose handler uses them.
  std::mutex lock;
  // Until a test calls serve_version() the version file is missing.
  HttpResponse version = HttpResponse::status_only(404, "Not Found");
  test::HttpServer plain;
  test::HttpServer https;
};

Json status(bool available, const std::string& latest, const std::string& url, const std::string& sha256,
            bool service = true) {
  // The running version 35.1030 has the same key as 35.10.30. That makes 35.10.31 newer, 35.10.29
  // older, and both spellings of the running release no update.
  return Json{{"available", available}, {"current", "35.1030"}, {"latest", latest}, {"url", url}, {"sha256", sha256},
              {"service", service}};
}

TEST_F(UpdateTest, CheckReadsTheVersionFileIntoTheWholeStatus) {
  std::string installer = https.url(INSTALLER_PATH);
  // 9 is the length of "35.10.31" with its line feed, so the text is exactly 10 MiB and still
  // accepted. The next case adds a single line feed and must be refused.
  std::string ten_mib = "35.10.31\n" + std::string(10 * 1024 * 1024 - 9, '\n');
  struct Case {
    const char* what;
    std::string version_url;  // expanded
    HttpResponse response;
    Json expected;            // strings expanded
  } cases[] = {
      {"newer, CRLF, upper-case digest", "{https}" + std::string(VERSION_PATH),
       HttpResponse::text("35.10.31\r\n{https}/pool/velmorant-dashboard_35.10.31_all.deb\r\n{SHA}\r\nignored\r\n"),
       status(true, "35.10.31", "{https}/pool/velmorant-dashboard_35.10.31_all.deb", "{SHA}")},
      {"the same release, two parts", "{https}" + std::string(VERSION_PATH), HttpResponse::text("35.1030\n"),
       status(false, "35.1030", installer, "")},
      {"the same release, three parts, empty lines", "{https}" + std::string(VERSION_PATH),
       HttpResponse::text("35.10.30\n\n\n"), status(false, "35.10.30", installer, "")},
      {"three digits after the point have no key", "{https}" + std::string(VERSION_PATH),
       HttpResponse::text("35.103\n{https}/x.deb\nabc"), status(false, "35.103", "{https}/x.deb", "abc")},
      {"blanks trimmed, text after the last line feed", "{https}" + std::string(VERSION_PATH),
       HttpResponse::text("  36.0.0 \t\n  {https}/y.deb  \n  abc  "), status(true, "36.0.0", "{https}/y.deb", "abc")},
      {"older", "{https}" + std::string(VERSION_PATH), HttpResponse::text("35.10.29\n{https}/old.deb\n{sha}\n"),
       status(false, "35.10.29", "{https}/old.deb", "{sha}")},
      {"empty file", "{https}" + std::string(VERSION_PATH), HttpResponse::text(""), status(false, "", installer, "")},
      {"404", "{https}" + std::string(VERSION_PATH), HttpResponse::status_only(404, "Not Found"),
       status(false, "", installer, "")},
      {"exactly 10 MiB", "{https}" + std::string(VERSION_PATH), HttpResponse::text(ten_mib),
       status(true, "35.10.31", installer, "")},
      {"over 10 MiB", "{https}" + std::string(VERSION_PATH), HttpResponse::text(ten_mib + "\n"),
       status(false, "", installer, "")},
      {"bad UTF-8", "{https}" + std::string(VERSION_PATH), HttpResponse::text("35.10.31\xff\n{https}/z.deb\n"),
       status(false, "35.10.31\xEF\xBF\xBD", "{https}/z.deb", "")},
      {"plain http", "{http}" + std::string(VERSION_PATH), HttpResponse::text("35.10.31\n"), status(false, "", installer, "")},
      {"redirect to http", "{https}/to-http/version.txt", HttpResponse::text("35.10.31\n"), status(false, "", installer, "")},
      {"redirect within https", "{https}/to-https/version.txt", HttpResponse::text("35.10.31\n"),
       status(true, "35.10.31", installer, "")},
      {"installer at a plain http address", "{https}" + std::string(VERSION_PATH),
       HttpResponse::text("35.10.31\n{http}/pool/a.deb\n{sha}\n"), status(false, "35.10.31", "{http}/pool/a.deb", "{sha}")},
      {"installer at another scheme", "{https}" + std::string(VERSION_PATH),
       HttpResponse::text("35.10.31\nftp://127.0.0.1/a.deb\n{sha}\n"), status(false, "35.10.31", "ftp://127.0.0.1/a.deb", "{sha}")},
  };
  // Gathers the warnings of all cases. Only the last two may log one, since their version is newer
  // and just the address keeps it from being offered; a 404 or an older version stays silent.
  std::vector<std::string> warnings;
  log::set_sink([&](log::Level level, const std::string& target, const std::string& message) {
    if (level == log::Level::Warn && target == update::TARGET) warnings.push_back(message);
  });
  for (auto& c : cases) {
    configure(expand(c.version_url));
    c.response.body = expand(c.response.body);
    serve_version(c.response);
    Json expected = c.expected;
    // Walks over the values of the object. Only the strings can hold placeholders; the booleans
    // stay as they are.
    for (auto& v : expected)
      if (v.is_string()) v = expand(v.get<std::string>());
    // The members in their order: compare the texts.
    EXPECT_EQ(ok("check_update").dump(), expected.dump()) << c.what;
  }
  // The sink writes to a local vector, so it has to be removed before the test ends.
  log::set_sink({});
  // Why an update stays unoffered is logged.
  EXPECT_EQ(warnings, (std::vector<std::string>{
                          "update 35.10.31 not offered: its installer address is not https:// (" + expand("{http}/pool/a.deb") + ")",
                          "update 35.10.31 not offered: its installer address is not https:// (ftp://127.0.0.1/a.deb)"}));
  // Covers the plain version address and the redirect to http as well: both are refused before a
  // request goes out, not after the answer.
  EXPECT_EQ(plain.request_count(), 0u) << "plain http must never be reached";
}

TEST_F(UpdateTest, CheckWithoutAVersionFileAddressSaysThereIsNoService) {
  // A newer version is ready on the server, so an answer without an update can come only from the
  // missing address.
  serve_version(HttpResponse::text("35.10.31\n"));
  std::string installer = https.url(INSTALLER_PATH);
  struct Case {
    const char* what;
    std::optional<std::map<std::string, std::string>> file;  // none: no deployment file
    Json expected;
  } cases[] = {
      {"no deployment file", std::nullopt, status(false, "", "", "", false)},
      {"a file without the version file's address", std::map<std::string, std::string>{{"UPDATE_INSTALLER_URL", installer}},
       status(false, "", installer, "", false)},
      {"an empty address", std::map<std::string, std::string>{{"UPDATE_VERSION_URL", ""}}, status(false, "", "", "", false)},
  };
  for (const auto& c : cases) {
    // The fixture has already written a complete deployment file, which the first case has to
    // delete.
    if (c.file) deployment.write(*c.file); else fs::remove(deployment.path());
    EXPECT_EQ(ok("check_update").dump(), c.expected.dump()) << c.what;
  }
  // Without an address the check must not ask any server, not even the one in
  // UPDATE_INSTALLER_URL.
  EXPECT_EQ(https.request_count(), 0u);
}

TEST_F(UpdateTest, CheckAnswersNoUpdateWhenTheServerIsNotTrusted) {
  serve_version(HttpResponse::text("35.10.31\n"));
  // The server keeps its certificate from trusted_ca(). With another root configured the
  // connection fails, and the check answers as for any failed fetch.
  configure(https.url(VERSION_PATH), test::foreign_ca().ca_file);
  EXPECT_EQ(ok("check_update").dump(), status(false, "", https.url(INSTALLER_PATH), "").dump());
  // The same server and version file with the right root give an update, which proves that the
  // certificate made the difference. It also shows that a changed deployment file counts at the
  // next check.
  configure(https.url(VERSION_PATH));
  EXPECT_EQ(ok("check_update")["available"], true);
}

TEST_F(UpdateTest, RunUpdateTakesOnlyTheOfferedInstallerAndHandsItToTheOpener) {
  // In the saved cases the file name is the last part of the address, taken as written, so "%20"
  // stays. It is used only if it ends in .deb with something before it and has no query. Otherwise
  // the package is saved as Velmorant_Dashboard_Update.deb, so that an address cannot choose
  // another file type or a name such as "..".
  struct Case {
    const char* what;
    std::string file;     // the version file (expanded)
    std::string url;      // run_update's arguments (expanded); "" takes the checked url
    // "-" is needed because an empty digest is a case of its own: it equals the empty one that was
    // offered, so the download goes ahead and then fails on the checksum.
    std::string sha256;   // "" is empty; "-" takes the checked sha256
    std::string result;   // the rejection (expanded), or "saved NAME"
    // 0 shows that the refusal came before any request for the package. A 404 or a redirect counts
    // as 1, since that request did reach the server.
    size_t downloads;
    bool handler = true;  // a desktop entry takes Debian packages
  } cases[] = {
      {"saved and opened", "35.10.31\n{https}/pool/velmorant-dashboard_35.10.31_all.deb\n{sha}\n", "", "-",
       "saved velmorant-dashboard_35.10.31_all.deb", 1},
      {"upper-case digest in the file", "35.10.31\n{https}/pool/a.deb\n{SHA}\n", "", "-", "saved a.deb", 1},
      {"padded digest argument", "35.10.31\n{https}/pool/a.deb\n{SHA}\n", "", "  {SHA}\t", "saved a.deb", 1},
      {"query in the name", "35.10.31\n{https}/download?id=7\n{sha}\n", "", "-", "saved Velmorant_Dashboard_Update.deb", 1},
      {"trailing slash", "35.10.31\n{https}/pool/\n{sha}\n", "", "-", "saved Velmorant_Dashboard_Update.deb", 1},
      {"dot-dot name", "35.10.31\n{https}/pool/..\n{sha}\n", "", "-", "saved Velmorant_Dashboard_Update.deb", 1},
      {"escaped blank kept", "35.10.31\n{https}/pool/Setup%20v2.deb\n{sha}\n", "", "-", "saved Setup%20v2.deb", 1},
      {"a name that is no package", "35.10.31\n{https}/pool/evil.desktop\n{sha}\n", "", "-",
       "saved Velmorant_Dashboard_Update.deb", 1},
      {"a name ending in .deb only as a query", "35.10.31\n{https}/pool/evil.sh?x=.deb\n{sha}\n", "", "-",
       "saved Velmorant_Dashboard_Update.deb", 1},
      {"nothing before .deb", "35.10.31\n{https}/pool/.deb\n{sha}\n", "", "-", "saved Velmorant_Dashboard_Update.deb", 1},
      {"offered upper-case digest given in lower case", "35.10.31\n{https}/pool/a.deb\n{SHA}\n", "", "{sha}",
       "saved a.deb", 1},
      {"capital scheme", "35.10.31\n{https}/a.deb\n{sha}\n", "HTTPS://127.0.0.1/a.deb", "{sha}",
       "update URL must be https://", 0},
      {"ftp", "35.10.31\n{https}/a.deb\n{sha}\n", "ftp://127.0.0.1/a.deb", "{sha}", "update URL must be https://", 0},
      {"plain http even when offered", "35.10.31\n{http}/pool/a.deb\n{sha}\n", "", "-", "update URL must be https://", 0},
      {"address not from the check", "35.10.31\n{https}/pool/a.deb\n{sha}\n", "{https}/pool/b.deb", "{sha}",
       "update URL and checksum are not those the last update check offered", 0},
      {"digest not from the check", "35.10.31\n{https}/pool/a.deb\n{sha}\n", "", "{bad}",
       "update URL and checksum are not those the last update check offered", 0},
      {"no update offered", "35.10.30\n{https}/pool/a.deb\n{sha}\n", "", "-",
       "update URL and checksum are not those the last update check offered", 0},
      {"digest mismatch", "35.10.31\n{https}/pool/a.deb\n{bad}\n", "", "-", "checksum mismatch: expected {bad}, got {sha}", 1},
      {"no digest in the file", "35.10.31\n{https}/pool/a.deb\n", "", "", "checksum mismatch: expected , got {sha}", 1},
      {"download 404", "35.10.31\n{https}/missing/a.deb\n{sha}\n", "", "-",
       "HTTP status 404 Not Found for url ({https}/missing/a.deb)", 1},
      {"redirect to http", "35.10.31\n{https}/to-http/a.deb\n{sha}\n", "", "-",
       "error sending request for url ({https}/to-http/a.deb): redirect to {http}/pool/update.deb refused", 1},
      {"nothing opens packages", "35.10.31\n{https}/pool/a.deb\n{sha}\n", "", "-", "xdg-open could not open", 1, false},
  };
  // Gives each case its own opener folder, so that the record of an earlier case cannot be taken
  // for this one's.
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Removes what the case before saved. TMPDIR still names this path, so it has to be made again
    // at once.
    fs::remove_all(tmp);
    fs::create_directories(tmp);
    https.clear_requests();
    fake.clear_ops();
    test::TestOpener opener(home.path() / ("opener-" + std::to_string(n++)), c.handler);
    serve_version(HttpResponse::text(expand(c.file)));
    // The check has to come first: it sets the offer that run_update compares its arguments with.
    Json checked = ok("check_update");
    std::string url = c.url.empty() ? checked["url"].get<std::string>() : expand(c.url);
    std::string sha256 = c.sha256 == "-" ? checked["sha256"].get<std::string>() : expand(c.sha256);
    auto [good, answer] = fake.invoke("run_update", {{"url", url}, {"sha256", sha256}}, RUN_UPDATE_WAIT_MS);
    fake.pump();
    EXPECT_EQ(downloads(), c.downloads);
    std::string result = expand(c.result);

    // Success answers null, records one exit with code 0 and leaves one folder that only the owner
    // can enter, with the package as its only entry.
    if (result.rfind("saved ", 0) == 0) {
      ASSERT_TRUE(good) << answer.dump();
      EXPECT_EQ(answer, nullptr);
      EXPECT_EQ(exits(), std::vector<int>{0});
      auto dirs = folders();
      ASSERT_EQ(dirs.size(), 1u);
      // rfind from position 0 can match only at the start, so 0 means that the name begins with
      // the prefix.
      EXPECT_EQ(dirs[0].filename().string().rfind("velmorant-update-", 0), 0u);
      EXPECT_EQ(mode(dirs[0]), 0700u);
      // 6 is the length of "saved "; the rest is the expected file name.
      fs::path file = dirs[0] / result.substr(6);
      EXPECT_EQ(mode(file), 0600u);
      EXPECT_EQ(test::slurp(file), deb);
      EXPECT_EQ(std::distance(fs::directory_iterator(dirs[0]), fs::directory_iterator()), 1);
      auto opened = opener.opened(OPENER_RECORD_WAIT_MS);
      ASSERT_TRUE(opened);
      EXPECT_EQ(opened->path, file.string());
      EXPECT_EQ(opened->sha256, sha);
      continue;
    }
    ASSERT_FALSE(good);
    std::string text = answer.get<std::string>();
    // Only the beginning is compared, because the opener's message goes on with a folder name that
    // differs on each run.
    EXPECT_EQ(text.rfind(result, 0), 0u) << text;
    // A rejected update must leave the program running.
    EXPECT_TRUE(exits().empty());
    if (c.handler) {
      EXPECT_TRUE(folders().empty()) << "a failure before the hand-over leaves nothing behind";
    } else {
      // The opener could not take it: the saved package stays for the user.
      auto dirs = folders();
      ASSERT_EQ(dirs.size(), 1u);
      EXPECT_EQ(text, "xdg-open could not open " + (dirs[0] / "a.deb").string() + ": exit status 3");
      EXPECT_EQ(test::slurp(dirs[0] / "a.deb"), deb);
    }
  }
  EXPECT_EQ(plain.request_count(), 0u) << "plain http must never be reached";
}

TEST_F(UpdateTest, ArgumentsAreRequired) {
  // The arguments are examined before the update rules: this address was never offered, yet the
  // complaint is about the missing key.
  EXPECT_EQ(err("run_update", {{"url", "https://x/y.deb"}}),
            "invalid args `sha256` for command `run_update`: command run_update missing required key sha256");
  EXPECT_EQ(err("run_update", {{"url", 7}, {"sha256", ""}}),
            "invalid args `url` for command `run_update`: invalid type: integer `7`, expected a string");
}

// The probe also accepts plain http, unlike the update. Whatever goes wrong with the address or
// the fetch, be it a 404, too large a page or text that is no address, gives false and not an
// error; only a missing argument is rejected.
TEST_F(UpdateTest, ProbeAnswersWhetherThePageCanBeFetched) {
  struct Case {
    const char* what;
    std::string url;
    bool answer;
  } cases[] = {
      {"200 over https", "{https}/notes/history.html", true},
      {"200 over http", "{http}/notes/history.html", true},
      {"404", "{https}/missing/history.html", false},
      {"larger than 10 MiB", "{https}/big/history.html", false},
      {"refused port", "https://127.0.0.1:" + std::to_string(test::free_port()) + "/history.html", false},
      {"not an address", "history.html", false},
  };
  for (const auto& c : cases) EXPECT_EQ(ok("probe_url", {{"url", expand(c.url)}}), c.answer) << c.what;
  EXPECT_EQ(err("probe_url"), "invalid args `url` for command `probe_url`: command probe_url missing required key url");
}

}  // namespace
}  // namespace velmorant
