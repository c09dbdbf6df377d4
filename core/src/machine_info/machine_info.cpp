#include "machine_info/machine_info.h"

#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <vector>

#include "lib/unicode.h"
#include "lib/digest.h"
#include "lib/text.h"

namespace velmorant::machine_info {
namespace fs = std::filesystem;

namespace {

constexpr size_t MAX_FILE = 4 * 1024 * 1024;

fs::path under(const fs::path& root, std::string_view path) {
  while (!path.empty() && path.front() == '/') path.remove_prefix(1);
  return root / path;
}

}  // namespace

SerialCell HARDWARE_SERIAL;

std::string collect_raw(const fs::path& root, std::string_view path) {
  // What only some users may read would give each user another identity.
  struct stat st{};
  if (::stat(under(root, path).c_str(), &st) != 0 || !(st.st_mode & S_IROTH)) return {};
  std::ifstream in(under(root, path), std::ios::binary);
  if (!in) return {};
  std::string data;
  char buf[65536];
  while (data.size() < MAX_FILE && in.read(buf, sizeof buf).gcount() > 0) data.append(buf, static_cast<size_t>(in.gcount()));
  if (in.bad()) return {};
  return std::string(text::trim(unicode::lossy(data)));
}

std::string processor(const fs::path& root) {
  std::string info = collect_raw(root, "/proc/cpuinfo");
  size_t pos = 0;
  while (pos < info.size()) {
    size_t end = info.find('\n', pos);
    if (end == std::string::npos) end = info.size();
    std::string_view line(info.data() + pos, end - pos);
    pos = end + 1;
    size_t colon = line.find(':');
    if (colon != std::string_view::npos && text::trim(line.substr(0, colon)) == "model name")
      return std::string(text::trim(line.substr(colon + 1)));
  }
  return {};
}

namespace {

// 123456, 01234567, 1234567890: digits counting up by one from 0 or 1, six or more of them.
bool counts_up(std::string_view digits) {
  if (digits.size() < 6 || (digits[0] != '0' && digits[0] != '1')) return false;
  for (size_t i = 1; i < digits.size(); ++i)
    if (digits[i] < '0' || digits[i] > '9' || digits[i] - '0' != (digits[i - 1] - '0' + 1) % 10) return false;
  return true;
}

}  // namespace

bool is_placeholder(std::string_view serial) {
  // What firmware and first boots write where there is no serial number, compared on letters and
  // digits alone (any script's), lower-cased: firmware spells them with and without dots, blanks
  // and capitals.
  static const std::string_view WORDS[] = {
      "notsettable", "notspecified", "notapplicable", "notavailable", "notpresent", "unspecified", "none", "na",
      "unknown", "invalid", "oem", "empty", "null", "tbd", "badindex", "uninitialized"};
  std::string letters;
  char32_t first = 0;
  bool one_character = true;
  std::string lower = unicode::to_lower(serial);
  for (size_t i = 0; i < lower.size();) {
    char32_t c = unicode::next(lower, i);
    if (!unicode::is_alnum(c)) continue;
    if (letters.empty()) first = c;
    one_character = one_character && c == first;
    unicode::append(letters, c);
  }
  if (letters.empty()) return true;
  // "To Be Filled By O.E.M.", "To be filled"; "System Serial Number", "Base Board Serial Number",
  // "Type2 - Board Serial Number" and the other names of the field itself.
  if (letters.starts_with("tobefilled") || letters.ends_with("serialnumber")) return true;
  // "Default", "Default string", "Default string 1".
  if (letters.starts_with("default")) {
    std::string_view rest = std::string_view(letters).substr(7);
    if (rest.starts_with("string")) rest.remove_prefix(6);
    if (rest.find_first_not_of("0123456789") == std::string_view::npos) return true;
  }
  for (std::string_view w : WORDS)
    if (letters == w) return true;
  // 00000000, FFFFFFFF, xxxxxxxx and the like.
  return one_character || counts_up(letters);
}

std::string serial_number(const fs::path& root) {
  for (const char* source : {"/sys/class/dmi/id/product_serial", "/etc/machine-id"}) {
    std::string serial = collect_raw(root, source);
    if (!is_placeholder(serial)) return serial;
  }
  return {};
}

std::string network_address(const fs::path& root) {
  std::vector<std::string> names;
  std::error_code ec;
  for (fs::directory_iterator it(under(root, "/sys/class/net"), ec), end; !ec && it != end; it.increment(ec))
    names.push_back(it->path().filename().string());
  std::sort(names.begin(), names.end());
  for (const auto& name : names) {
    if (name == "lo") continue;
    // Virtual interfaces (bridges, veth, ifb, tun) have no device behind them.
    struct stat st{};
    std::string net = "/sys/class/net/" + name;
    if (::lstat(under(root, net + "/device").c_str(), &st) != 0) continue;
    std::string address = collect_raw(root, net + "/address");
    if (address.empty()) continue;
    std::transform(address.begin(), address.end(), address.begin(),
                   [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; });
    return address;
  }
  return {};
}

std::string raw_identity(const fs::path& root) {
  return processor(root) + "|" + serial_number(root) + "|" + network_address(root);
}

std::string identity(std::string_view raw) { return "ZARI" + digest::sha256_hex(raw).substr(0, 24); }

const std::string& SerialCell::get() {
  std::call_once(once_, [this] { value_ = identity(raw_identity(root_)); });
  return value_;
}

std::string machine_serial() { return HARDWARE_SERIAL.get(); }

}  // namespace velmorant::machine_info
