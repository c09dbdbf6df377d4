/*
 * Turns a dotted version text into one integer, so that versions can be compared as numbers. The
 * trimmed text is split at its dots, the number of parts picks the shape, and both shapes end in
 * the same overflow-checked sum. Malformed input gives nothing, not a partial key.
 */
#include "update/version.h"

#include <vector>

#include "lib/text.h"

namespace velmorant::update {
namespace {

std::optional<uint64_t> number(std::string_view s) {
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  if (s.empty()) return std::nullopt;
  uint64_t v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
    uint64_t digit = static_cast<uint64_t>(c - '0');
    // Tests for room before multiplying, since unsigned overflow would wrap silently. The bound is
    // exact: UINT64_MAX itself still passes.
    if (v > (UINT64_MAX - digit) / 10) return std::nullopt;
    v = v * 10 + digit;
  }
  return v;
}

// a*10000 + b*100 + c, or nothing when it overflows.
std::optional<uint64_t> combine(uint64_t a, uint64_t b, uint64_t c) {
  if (a > UINT64_MAX / 10000 || b > UINT64_MAX / 100) return std::nullopt;
  uint64_t key = a * 10000;
  if (b * 100 > UINT64_MAX - key) return std::nullopt;
  key += b * 100;
  if (c > UINT64_MAX - key) return std::nullopt;
  return key + c;
}

bool four_digits(std::string_view d) {
  if (d.size() != 4) return false;
  for (char c : d)
    if (c < '0' || c > '9') return false;
  return true;
}

}  // namespace

std::optional<uint64_t> version_key(std::string_view version) {
  std::string_view v = text::trim(version);
  std::vector<std::string_view> parts;
  for (size_t pos = 0;;) {
    size_t dot = v.find('.', pos);
    // Empty parts are kept, so "35..30" has three parts and fails in number() on the middle one.
    parts.push_back(v.substr(pos, dot == std::string_view::npos ? std::string_view::npos : dot - pos));
    if (dot == std::string_view::npos) break;
    pos = dot + 1;
  }
  if (parts.size() == 3) {
    auto a = number(parts[0]), b = number(parts[1]), c = number(parts[2]);
    if (!a || !b || !c) return std::nullopt;
    return combine(*a, *b, *c);
  }
  if (parts.size() == 2) {
    auto a = number(parts[0]);
    if (!a || !four_digits(parts[1])) return std::nullopt;
    const std::string_view d = parts[1];
    // For "35.1030" the pairs are 10 and 30, giving 350000 + 1000 + 30 = 351030, as "35.10.30"
    // does.
    return combine(*a, static_cast<uint64_t>((d[0] - '0') * 10 + (d[1] - '0')),
                   static_cast<uint64_t>((d[2] - '0') * 10 + (d[3] - '0')));
  }
  return std::nullopt;
}

}  // namespace velmorant::update
