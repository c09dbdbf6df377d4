// The machine identity from fixture roots standing in for /proc, /sys and /etc.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <future>
#include <thread>

#include "machine_info/machine_info.h"
#include "support/program_fixture.h"

namespace velmorant {
namespace {
namespace fs = std::filesystem;

// Builds a small tree of system files under a temporary root and checks the identity read from it.
// raw_identity joins three parts with bars: processor model, serial number or machine id, and
// network address; SerialCell turns them into the final id and keeps it after the first call.
// MachineRoot's helpers lay out the files, and a test changes one before asking again. Placeholder
// spellings are checked without files, and the last test asks the running program instead of a
// fixture root. The two processors here differ in model name, so the expected text shows that the
// first one counts.
constexpr const char* CPUINFO =
    "processor\t: 0\nvendor_id\t: GenuineIntel\nmodel name\t: Intel(R) Xeon(R) CPU E5-2690 v4 @ 2.60GHz\n"
    "flags\t\t: fpu vme\n\nprocessor\t: 1\nmodel name\t: Some Other CPU\n";

class MachineRoot : public ::testing::Test {
 protected:
  MachineRoot() {
    // mkdtemp overwrites the six X's in place, so the template has to be a writable string of its
    // own.
    std::string tmpl = (fs::temp_directory_path() / "velmorant-machine-XXXXXX").string();
    root = ::mkdtemp(tmpl.data());
  }
  ~MachineRoot() override {
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    fs::remove_all(root, ec);
  }
  // A file every user may read, as the system's are, unless `mode` says otherwise.
  void write(const std::string& path, const std::string& content, fs::perms mode = fs::perms(0644)) {
    fs::path p = root / path;
    fs::create_directories(p.parent_path());
    // An earlier case may have left the file without write permission (0444 or 0400), and an
    // ordinary user could not open it for writing again; a new file avoids that.
    fs::remove(p);
    // The temporary stream closes at the end of this statement, so the content is on file before
    // the mode changes and before anything reads it.
    std::ofstream(p, std::ios::binary) << content;
    // Set explicitly because the umask would otherwise decide the mode, and the mode decides
    // whether a serial number counts.
    fs::permissions(p, mode);
  }
  // An interface of /sys/class/net; with_device gives it the link that hardware interfaces have.
  void interface(const std::string& name, const std::string& address, bool with_device) {
    write("sys/class/net/" + name + "/address", address + "\n");
    // The link points to sys/devices/pci0000:00/<name> under the root, which nothing creates. It
    // dangles, so an interface counts as hardware by the link itself and not by what it leads to.
    if (with_device) fs::create_directory_symlink("../../../devices/pci0000:00/" + name, root / "sys/class/net" / name / "device");
  }
  // Both a serial number and a machine id are present, so a test can tell from the middle part
  // which of the two was taken.
  void whole_machine() {
    write("proc/cpuinfo", CPUINFO);
    write("sys/class/dmi/id/product_serial", "VMW-56 4d 1a 2b\n");
    write("etc/machine-id", "4f1c9a7e2b3d4e5f8a9b0c1d2e3f4a5b\n");
    interface("lo", "00:00:00:00:00:00", false);
    interface("enp3s0", "52:54:00:ab:cd:01", true);
  }
  fs::path root;
};

TEST_F(MachineRoot, IdentityFromTheMachinesFiles) {
  whole_machine();
  // The address is written in lower case in the fixture and comes out in upper case; the machine
  // id does not appear while the serial number is usable.
  EXPECT_EQ(machine_info::raw_identity(root), "Intel(R) Xeon(R) CPU E5-2690 v4 @ 2.60GHz|VMW-56 4d 1a 2b|52:54:00:AB:CD:01");
  // The literal pins the whole derivation: a change to the parts, their order or the bars would
  // give the same machine another id.
  EXPECT_EQ(machine_info::SerialCell(root).get(), "ZARIf19e1d651655487756b60de1");
}

TEST_F(MachineRoot, WithoutAReadableSerialNumberTheMachineIdStandsIn) {
  whole_machine();
  fs::remove(root / "sys/class/dmi/id/product_serial");
  // A missing, a blank and an unreadable serial number must all lead to this same id, since the
  // machine id replaces each of them.
  EXPECT_EQ(machine_info::SerialCell(root).get(), "ZARI68164c5c51427f6bb94b86d0");
  write("sys/class/dmi/id/product_serial", " \n");  // blank, as on machines without one
  EXPECT_EQ(machine_info::SerialCell(root).get(), "ZARI68164c5c51427f6bb94b86d0");
  if (::geteuid() != 0) {  // root reads it whatever its mode
    write("sys/class/dmi/id/product_serial", "VMW-56 4d 1a 2b\n");
    fs::permissions(root / "sys/class/dmi/id/product_serial", fs::perms::none);
    EXPECT_EQ(machine_info::SerialCell(root).get(), "ZARI68164c5c51427f6bb94b86d0");
  }
}

// Every user of a machine sees one identity: the serial number as the kernel gives it (readable
// by root only) is not used, by root either, and no placeholder is taken for a serial number.
TEST_F(MachineRoot, SerialNumberOnlyFromWhatEveryUserReadsAndNeverAPlaceholder) {
  whole_machine();
  const std::string from_machine_id = "Intel(R) Xeon(R) CPU E5-2690 v4 @ 2.60GHz|4f1c9a7e2b3d4e5f8a9b0c1d2e3f4a5b|52:54:00:AB:CD:01";
  // With neither source usable the middle part is empty but its bars stay, so the address remains
  // the third part.
  const std::string without_serial = "Intel(R) Xeon(R) CPU E5-2690 v4 @ 2.60GHz||52:54:00:AB:CD:01";
  // The test's own user owns these files and can open them even at 0400 or 0440. Those cases still
  // expect the machine id, so the permission for others has to decide, not whether opening
  // succeeds.
  struct Case {
    const char* what;
    std::string serial;
    fs::perms serial_mode;
    std::string machine_id;
    fs::perms machine_id_mode;
    std::string raw;
  } cases[] = {
      {"serial readable by root only", "VMW-56 4d 1a 2b\n", fs::perms(0400), "4f1c9a7e2b3d4e5f8a9b0c1d2e3f4a5b\n",
       fs::perms(0444), from_machine_id},
      {"serial readable by its group only", "VMW-56 4d 1a 2b\n", fs::perms(0440), "4f1c9a7e2b3d4e5f8a9b0c1d2e3f4a5b\n",
       fs::perms(0444), from_machine_id},
      {"To Be Filled By O.E.M.", "To Be Filled By O.E.M.\n", fs::perms(0444), "4f1c9a7e2b3d4e5f8a9b0c1d2e3f4a5b\n",
       fs::perms(0444), from_machine_id},
      {"Default string", "Default string\n", fs::perms(0444), "4f1c9a7e2b3d4e5f8a9b0c1d2e3f4a5b\n", fs::perms(0444),
       from_machine_id},
      {"System Serial Number", "System Serial Number\n", fs::perms(0444), "4f1c9a7e2b3d4e5f8a9b0c1d2e3f4a5b\n",
       fs::perms(0444), from_machine_id},
      {"zeros", "0000000000\n", fs::perms(0444), "4f1c9a7e2b3d4e5f8a9b0c1d2e3f4a5b\n", fs::perms(0444), from_machine_id},
      {"a machine id not yet made", "\n", fs::perms(0444), "uninitialized\n", fs::perms(0444), without_serial},
      {"a machine id readable by root only", "\n", fs::perms(0444), "4f1c9a7e2b3d4e5f8a9b0c1d2e3f4a5b\n",
       fs::perms(0400), without_serial},
      {"a real serial readable by all", "PF2ABCDE\n", fs::perms(0444), "4f1c9a7e2b3d4e5f8a9b0c1d2e3f4a5b\n",
       fs::perms(0444), "Intel(R) Xeon(R) CPU E5-2690 v4 @ 2.60GHz|PF2ABCDE|52:54:00:AB:CD:01"},
  };
  // Both files are rewritten for each case while processor and interfaces stay as they were, so
  // only the middle part can differ.
  for (const auto& c : cases) {
    write("sys/class/dmi/id/product_serial", c.serial, c.serial_mode);
    write("etc/machine-id", c.machine_id, c.machine_id_mode);
    EXPECT_EQ(machine_info::raw_identity(root), c.raw) << c.what;
  }
}

// Firmware writes its placeholders in many spellings; a serial number that merely resembles one
// is still a serial number.
TEST(MachinePlaceholders, KnownFamiliesWhateverTheirSpelling) {
  // The negatives sit close to the positives: 12345678 is a placeholder and 12345679 is not,
  // "Default string 1" is and "Defaultec-0042" is not. Loosening a match to a plain prefix or
  // substring would break one of these pairs.
  struct Case {
    const char* serial;
    bool placeholder;
  } cases[] = {
      {"To Be Filled By O.E.M.", true},
      {"To be filled by O.E.M", true},
      {"TO BE FILLED BY OEM", true},
      {"Not Settable", true},
      {"not-specified", true},
      {"N/A", true},
      {"Base Board Serial Number", true},
      {"Type2 - Board Serial Number", true},
      {"Chassis Serial Number", true},
      {"System Serial Number", true},
      {"Default String", true},
      {"00-00-00-00", true},
      {" . ", true},
      {"Unspecified", true},
      {"Not Present", true},
      {"Default", true},
      {"Default string 1", true},
      {"Empty", true},
      {"NULL", true},
      {"TBD", true},
      {"To Be Filled", true},
      {"12345678", true},
      {"01234567", true},
      {"<BAD INDEX>", true},
      {"PF2ABCDE", false},
      {"VMW-56 4d 1a 2b", false},
      {"Serial-4711", false},
      {"OEM-8842-17", false},
      {"\uFF2E\uFF21", false},  // "ＮＡ" in full-width letters: no placeholder
      {"Defaultec-0042", false},
      {"12345679", false},
      {"2345678", false},
      {"TBD-7781", false},
  };
  for (const auto& c : cases) EXPECT_EQ(machine_info::is_placeholder(c.serial), c.placeholder) << c.serial;
}

// An empty root and a root that does not exist give the same id, and neither is an error.
TEST_F(MachineRoot, NothingReadableGivesTheIdentityOfThreeEmptyParts) {
  EXPECT_EQ(machine_info::raw_identity(root), "||");
  EXPECT_EQ(machine_info::SerialCell(root).get(), "ZARI565d240f5343e625ae579a4d");
  EXPECT_EQ(machine_info::SerialCell(root / "missing").get(), "ZARI565d240f5343e625ae579a4d");
}

// Directory order is not defined, so the choice must rest on the names: enp0s31f6 comes before
// eth1 because 'n' sorts before 't', though the case creates eth1 first.
TEST_F(MachineRoot, TheLowestNamedInterfaceWithADeviceGivesTheAddress) {
  struct Iface {
    const char* name;
    const char* address;
    bool device;
  };
  struct Case {
    const char* what;
    std::vector<Iface> interfaces;
    const char* expected;
  } cases[] = {
      {"loopback, bridge, veth and tun have no device",
       {{"lo", "00:00:00:00:00:00", false}, {"br0", "02:42:aa:00:00:01", false}, {"veth1a2b", "8a:11:22:33:44:55", false},
        {"tun0", "", false}, {"wlp2s0", "3c:a9:f4:10:20:30", true}},
       "3C:A9:F4:10:20:30"},
      {"lowest name first", {{"eth1", "52:54:00:00:00:02", true}, {"enp0s31f6", "52:54:00:00:00:01", true}}, "52:54:00:00:00:01"},
      {"an interface without an address is passed over", {{"eth0", "", true}, {"eth1", "52:54:00:00:00:02", true}}, "52:54:00:00:00:02"},
      {"only virtual interfaces", {{"lo", "00:00:00:00:00:00", false}, {"docker0", "02:42:aa:00:00:01", false}}, ""},
      {"no interfaces", {}, ""},
  };
  for (const auto& c : cases) {
    // Interfaces of the previous case would otherwise remain and could win by name. The empty
    // directory is made again so that "no interfaces" means an empty listing, not a missing one.
    fs::remove_all(root / "sys");
    fs::create_directories(root / "sys/class/net");
    for (const auto& i : c.interfaces) interface(i.name, i.address, i.device);
    EXPECT_EQ(machine_info::network_address(root), c.expected) << c.what;
  }
}

TEST_F(MachineRoot, ComputedOnceDespiteChangedFilesAndConcurrentFirstCalls) {
  whole_machine();
  // The processor file is a pipe: whoever computes the identity waits in it until the test
  // writes, so the eight first calls overlap; a second computation would wait for ever.
  fs::remove(root / "proc/cpuinfo");
  ASSERT_EQ(::mkfifo((root / "proc/cpuinfo").c_str(), 0644), 0);
  // mkfifo's mode is reduced by the umask; this makes it exactly 0644.
  fs::permissions(root / "proc/cpuinfo", fs::perms(0644));
  machine_info::SerialCell cell(root);
  std::vector<std::future<std::string>> calls;
  // Without launch::async a call could be deferred until its get(), and the eight would not
  // overlap.
  for (int i = 0; i < 8; ++i) calls.push_back(std::async(std::launch::async, [&cell] { return cell.get(); }));
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  // A wait of zero only polls: timeout means that the call is still running, so none answered
  // before the processor file had content.
  for (auto& c : calls) EXPECT_EQ(c.wait_for(std::chrono::milliseconds(0)), std::future_status::timeout);
  {
    // Leaving the block closes the stream, which gives the reader its end of file.
    std::ofstream fifo(root / "proc/cpuinfo");  // opens once the computing call reads
    fifo << CPUINFO;
  }
  for (auto& c : calls) {
    ASSERT_EQ(c.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_EQ(c.get(), "ZARIf19e1d651655487756b60de1");
  }
  // Nobody reads the pipe any more: opening it for writing without a reader fails.
  int fd = ::open((root / "proc/cpuinfo").c_str(), O_WRONLY | O_NONBLOCK);
  EXPECT_EQ(fd, -1);
  EXPECT_EQ(errno, ENXIO);
  if (fd >= 0) ::close(fd);

  // A new cell would see this serial number; the one already asked must keep its first answer.
  write("sys/class/dmi/id/product_serial", "ANOTHER-SERIAL\n");
  EXPECT_EQ(cell.get(), "ZARIf19e1d651655487756b60de1");
}

// Adds nothing to the fixture; it gives the command's test a suite name of its own.
class MachineSerialCommand : public test::ProgramTest {};

TEST_F(MachineSerialCommand, AnswersTheSameIdentityEveryTime) {
  Json first = ok("machine_serial");
  ASSERT_TRUE(first.is_string());
  std::string id = first.get<std::string>();
  // Four characters of prefix and 24 hexadecimal digits. The digits depend on the machine running
  // the test, so only their form is checked, and then their agreement with a cell on the default
  // root.
  EXPECT_EQ(id.size(), 28u);
  EXPECT_EQ(id.substr(0, 4), "ZARI");
  EXPECT_EQ(id.find_first_not_of("0123456789abcdef", 4), std::string::npos) << id;
  EXPECT_EQ(ok("machine_serial"), first);
  EXPECT_EQ(id, machine_info::SerialCell().get());
}

}  // namespace
}  // namespace velmorant
