// Reading a whole local file of limited size, as the viewers and editors of panels do.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace velmorant::platform {

struct LimitedRead {
  enum class Status { Read, Missing, NotFile, TooLarge, Failed };
  Status status = Status::Failed;
  std::string bytes;   // Read: the whole file
  uint64_t size = 0;   // Read and TooLarge: the size found
  std::string reason;  // Missing and Failed: the system's description
};

// Follows links. A path that does not exist (ENOENT) is Missing; any other failure to read its
// status, to open or to read it is Failed; anything but a regular file is NotFile; a size above
// the limit is TooLarge. At most limit + 1 bytes are read, so a file that grows past the limit
// after its size was checked is TooLarge as well.
LimitedRead read_limited(const std::string& path, uint64_t limit);

enum class WhenMissing { Empty, Fails };
// The same for a panel, its refusals as errors: the file read whole, or no bytes (status Missing)
// for a path that does not exist when `missing` is Empty. Throws Error "cannot read <path>:
// <reason>", "<path> is not a file" or "<path> is <N> MB — <too_large>" (N whole MiB).
LimitedRead read_for_panel(const std::string& path, uint64_t limit, WhenMissing missing, std::string_view too_large);

}  // namespace velmorant::platform
