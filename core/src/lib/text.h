// Small text helpers shared by the core modules.
#pragma once

#include <string>
#include <string_view>

namespace velmorant::text {

bool is_valid_utf8(std::string_view s);
std::string_view trim(std::string_view s);  // ASCII white space at both ends
bool starts_with(std::string_view s, std::string_view prefix);
// The system's description of an errno value, as "<description> (os error <n>)".
std::string os_error(int err);

}  // namespace velmorant::text
