/*
 * Redirects the desktop's opener by changing environment variables of this whole process, which
 * the tools it starts inherit. The constructor saves the old values, then writes a recorder script
 * and the desktop entry and default that lead to it. opened() polls for the file the script
 * leaves, and the destructor puts the variables back. make_deb() stands apart and builds packages
 * of the type that the entry takes.
 */
#include "support/opener.h"

#include <openssl/rand.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "support/test_ca.h"
#include "support/tools.h"

namespace velmorant::test {
namespace fs = std::filesystem;

TestOpener::TestOpener(const fs::path& dir, bool with_handler) : record_(dir / "opened.txt") {
  fs::path data = dir / "xdg-data", config = dir / "xdg-config";
  fs::create_directories(data / "applications");
  fs::create_directories(config);
  std::map<std::string, std::optional<std::string>> env = {
      {"XDG_DATA_HOME", data.string()},
      {"XDG_CONFIG_HOME", config.string()},
      {"XDG_CURRENT_DESKTOP", std::nullopt},
      {"DESKTOP_SESSION", std::nullopt},
      // Never a web browser for a file that the entry does not take.
      {"BROWSER", std::string("false")},
      // xdg-open asks the desktop's file types only with a display; the entry needs none.
      {"DISPLAY", with_handler ? std::optional<std::string>(":velmorant-test") : std::nullopt},
      {"WAYLAND_DISPLAY", std::nullopt},
      {"DBUS_SESSION_BUS_ADDRESS", std::string("disabled:")},
  };
  for (const auto& [name, value] : env) {
    const char* old = std::getenv(name.c_str());
    // Unset is stored as nullopt, distinct from an empty value, so the destructor can unset the
    // variable again.
    saved_env_[name] = old ? std::optional<std::string>(old) : std::nullopt;
    if (value)
      ::setenv(name.c_str(), value->c_str(), 1);
    else
      ::unsetenv(name.c_str());
  }
  // The environment is already changed here; without the handler no recorder exists, so opened()
  // finds no record and runs into its timeout.
  if (!with_handler) return;
  fs::path recorder = dir / "record-opened.sh";
  // The script writes to a .tmp file and then renames it, so a reader polling the record finds
  // either no file or both lines complete.
  std::ofstream(recorder) << "#!/bin/sh\n"
                             "sum=$(sha256sum \"$1\" | cut -d' ' -f1)\n"
                             "printf '%s\\n%s\\n' \"$1\" \"$sum\" > '"
                          << record_.string() << ".tmp' && mv '" << record_.string() << ".tmp' '" << record_.string()
                          << "'\n";
  fs::permissions(recorder, fs::perms::owner_all);
  std::ofstream(data / "applications" / "velmorant-test-installer.desktop")
      << "[Desktop Entry]\nType=Application\nName=Test installer\nExec=" << recorder.string()
      << " %f\nMimeType=application/vnd.debian.binary-package;\nNoDisplay=true\n";
  // The default refers to the entry by its file name under applications, so the two names must
  // stay the same.
  std::ofstream(config / "mimeapps.list")
      << "[Default Applications]\napplication/vnd.debian.binary-package=velmorant-test-installer.desktop\n";
}

TestOpener::~TestOpener() {
  for (const auto& [name, value] : saved_env_) {
    if (value)
      ::setenv(name.c_str(), value->c_str(), 1);
    else
      ::unsetenv(name.c_str());
  }
}

std::optional<Opened> TestOpener::opened(int timeout_ms) const {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  // The record is checked before the clock, so a timeout of 0 still gets one look.
  do {
    std::ifstream in(record_);
    Opened o;
    if (in && std::getline(in, o.path) && std::getline(in, o.sha256)) return o;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  } while (std::chrono::steady_clock::now() < end);
  return std::nullopt;
}

fs::path make_deb(const fs::path& dir, const std::string& version, size_t payload_bytes) {
  fs::path root = dir / "deb-root";
  fs::create_directories(root / "DEBIAN");
  fs::create_directories(root / "usr/share/doc/velmorant-dashboard");
  std::ofstream(root / "DEBIAN/control") << "Package: velmorant-dashboard\nVersion: " << version
                                         << "\nArchitecture: all\nMaintainer: Velmorant Tests <tests@example.invalid>\n"
                                            "Description: Velmorant Dashboard update used by the tests\n";
  std::ofstream(root / "usr/share/doc/velmorant-dashboard/README") << "An update for the tests.\n";
  if (payload_bytes > 0) {
    std::ofstream payload(root / "usr/share/doc/velmorant-dashboard/payload.bin", std::ios::binary);
    std::string block(1 << 20, '\0');
    // Each round writes at most 1 MiB: for 1,500,000 bytes the first writes 1,048,576 and the
    // second the remaining 451,424.
    for (size_t done = 0; done < payload_bytes; done += block.size()) {
      RAND_bytes(reinterpret_cast<unsigned char*>(block.data()), static_cast<int>(block.size()));
      payload.write(block.data(), static_cast<std::streamsize>(std::min(block.size(), payload_bytes - done)));
    }
  }
  fs::path deb = dir / ("velmorant-dashboard_" + version + "_all.deb");
  // --root-owner-group records root as the owner without needing root rights, and -Znone skips
  // compression, so the package is at least as large as its payload.
  run_tool_checked({"dpkg-deb", "--root-owner-group", "-Znone", "--build", root.string(), deb.string()});
  return deb;
}

}  // namespace velmorant::test
