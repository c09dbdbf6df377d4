// The desktop's opener for tests: the real xdg-open, with XDG folders under a test folder whose
// desktop entry takes Debian packages and records the path and SHA-256 of what it was given.
// Without the entry (and without a display) xdg-open finds nothing to open a package with.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>

namespace velmorant::test {

struct Opened {
  std::string path;
  std::string sha256;
};

class TestOpener {
 public:
  // with_handler false: no desktop entry and no display, so xdg-open exits 3.
  TestOpener(const std::filesystem::path& dir, bool with_handler = true);
  ~TestOpener();  // restores the environment
  TestOpener(const TestOpener&) = delete;
  TestOpener& operator=(const TestOpener&) = delete;

  // What the entry was given, once it has written its record (waits up to timeout_ms).
  std::optional<Opened> opened(int timeout_ms = 10000) const;

 private:
  std::filesystem::path record_;
  std::map<std::string, std::optional<std::string>> saved_env_;
};

// A real Debian package made by dpkg-deb in dir, with a payload of random bytes when asked;
// returns its path.
std::filesystem::path make_deb(const std::filesystem::path& dir, const std::string& version = "35.10.31",
                               size_t payload_bytes = 0);

}  // namespace velmorant::test
