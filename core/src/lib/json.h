#pragma once
// nlohmann::json keeps objects in a std::map: members come out in ascending byte order of their keys.
#include <nlohmann/json.hpp>

namespace velmorant {
using Json = nlohmann::json;
}
