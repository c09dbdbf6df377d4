/*
 * Reads, writes and lists files with the standard library alone; contents pass in binary mode,
 * unchanged.
 */
#include "support/local_files.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <vector>

namespace velmorant::test {

// A file that can't be opened gives an empty string, the same as an empty file.
std::string slurp(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void put(const std::filesystem::path& p, const std::string& bytes) {
  std::filesystem::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << bytes;
}

std::string listing(const std::filesystem::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().filename().string());
  // The iterator's order is unspecified, so the sort makes the result repeatable: files b and a
  // give "a b".
  std::sort(names.begin(), names.end());
  std::string out;
  for (const auto& n : names) out += (out.empty() ? "" : " ") + n;
  return out;
}

}  // namespace velmorant::test
