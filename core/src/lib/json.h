#pragma once
// The core's JSON value keeps object members in the order they were written, so that records
// leave as their fields are declared. The settings file alone is kept sorted by key (SortedJson).
//
// Every JSON text the core reads (files, the page, peers) goes through json::parse, which refuses
// nesting deeper than MAX_DEPTH before the value is built: deeper values would overflow the
// stack when dumped.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace velmorant {

using Json = nlohmann::ordered_json;
using SortedJson = nlohmann::json;

namespace json {

inline constexpr size_t MAX_DEPTH = 256;

// Throws Json::parse_error for malformed text, for text nested deeper than MAX_DEPTH levels of
// arrays and objects ("nested deeper than 256 levels"), and for text holding a NUL byte; each
// error names the line and column where the text went wrong.
Json parse(std::string_view text);
// The same, `held` told of about the bytes each value takes as it is read (the value with its
// share of its array or object, a string's or a key's text besides); it may throw to stop there.
Json parse(std::string_view text, const std::function<void(size_t bytes)>& held);
// The same, but a key met twice in one object stays twice, in its place, instead of the later
// value replacing the earlier: command arguments are read so, for their records to refuse a
// duplicated field. find() and [] see the first of such members.
Json parse_keeping_duplicates(std::string_view text);

// Numbers of the settings file keep their text: one that the writer would not give back as it
// stands (more digits than a double holds, beyond its range, another spelling such as 1E5) is
// held as a binary value of this subtype carrying its text. No JSON text parses to a binary
// value, so such a value is never anything else. A number beyond a double's range (1E400), which
// the library refuses to read, is read so as well.
inline constexpr std::uint8_t NUMBER_TEXT = 0x4E;
// The same as parse, object members sorted by key, with numbers kept as their text where the
// writer would not give it back.
SortedJson parse_sorted(std::string_view text);
// Gives every number kept as its text the value the library reads from that text; one beyond a
// double's range becomes null, as the library writes an infinite double.
void plain_numbers(SortedJson& value);

// The compact JSON text of a value, as value.dump() writes it with invalid UTF-8 replaced by
// U+FFFD, but copying strings that need no escape in one piece (a picture's data address is
// 11 MB of Base64).
std::string write(const Json& value);
// The text the library's dump(2) gives (two-space indentation), invalid UTF-8 replaced, numbers
// kept as their text written as that text.
std::string write_pretty(const SortedJson& value);

// The deepest nesting of arrays and objects in the text, counted without parsing it; strings are
// skipped. Stops counting once the limit is passed.
size_t nesting_depth(std::string_view text, size_t limit = MAX_DEPTH);

// The same count for a value (a scalar is 0), made without recursion.
template <class J>
size_t value_depth(const J& value, size_t limit = MAX_DEPTH) {
  std::vector<std::pair<const J*, size_t>> todo{{&value, 0}};
  size_t deepest = 0;
  while (!todo.empty()) {
    auto [v, level] = todo.back();
    todo.pop_back();
    if (!v->is_structured()) continue;
    if (++level > deepest && (deepest = level) > limit) return deepest;
    for (const auto& child : *v) todo.emplace_back(&child, level);
  }
  return deepest;
}

}  // namespace json
}  // namespace velmorant
