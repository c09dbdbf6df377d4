// Small helpers for tests that work on real files in a private folder.
#pragma once

#include <filesystem>
#include <string>

namespace velmorant::test {

std::string slurp(const std::filesystem::path& p);
// Writes the bytes, creating the folders above.
void put(const std::filesystem::path& p, const std::string& bytes);
// The names in a folder, sorted.
std::string listing(const std::filesystem::path& dir);

}  // namespace velmorant::test
