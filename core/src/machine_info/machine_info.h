// The machine identity shown in the About drawer: "ZARI" and the first 24 hexadecimal digits of
// the SHA-256 of "processor|serial number|network address", read from files of the system (no
// process is started). It is computed once per process and never written anywhere.
#pragma once

#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>

namespace velmorant::machine_info {

// The file at `path` under `root`, decoded as UTF-8 (invalid sequences become U+FFFD) and
// trimmed; the empty text when it cannot be read, or when not every user may read it (so that
// every user of the machine sees one identity).
std::string collect_raw(const std::filesystem::path& root, std::string_view path);

// The first "model name" of /proc/cpuinfo.
std::string processor(const std::filesystem::path& root);
// /sys/class/dmi/id/product_serial when readable and no placeholder, else /etc/machine-id on the
// same terms, else empty.
std::string serial_number(const std::filesystem::path& root);
// The address of the lowest-named interface of /sys/class/net that has a device (no loopback,
// bridge, veth, ifb or tun), upper-cased.
std::string network_address(const std::filesystem::path& root);

// True for an empty serial number and for the texts that stand where a machine has none ("To Be
// Filled By O.E.M.", "Default string 1", "Not Present", "Base Board Serial Number", "0000000000",
// "12345678", the machine id "uninitialized", ...), whatever their letter case, blanks and
// punctuation. Letters beyond ASCII count as letters (the full-width "ＮＡ" is no "NA").
bool is_placeholder(std::string_view serial);

// "processor|serial|address"; a part that fails is empty.
std::string raw_identity(const std::filesystem::path& root);
// "ZARI" and the first 24 digits of the lowercase hexadecimal SHA-256 of the raw text.
std::string identity(std::string_view raw);

// A once-only cell: the first get() computes the identity under the root, callers that arrive
// meanwhile wait for it, later ones read the stored text.
class SerialCell {
 public:
  explicit SerialCell(std::filesystem::path root = "/") : root_(std::move(root)) {}
  const std::string& get();

 private:
  std::filesystem::path root_;
  std::once_flag once_;
  std::string value_;
};

extern SerialCell HARDWARE_SERIAL;

// The identity of this machine (HARDWARE_SERIAL).
std::string machine_serial();

}  // namespace velmorant::machine_info
